// kestrova-run as users call it: addresses and counts, the statuses of failed dumps
// and unreadable settings, and the README's synopsis against --help.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class RunToolTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kestrova-run-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // mov #7,r0; mov.l @(4,pc),r1; jmp @r1; nop; .long 0xAC00E0B2
    const unsigned char exit7[] = {0x07, 0xE0, 0x01, 0xD1, 0x2B, 0x41,
                                   0x09, 0x00, 0xB2, 0xE0, 0x00, 0xAC};
    std::ofstream(Path("exit7.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(exit7), sizeof exit7);
    std::ofstream(Path("Kestrova.ini")) << "[Settings]\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The exit status of kestrova-run run in the test folder with these arguments.
  int Run(const std::string& arguments, std::string* output = nullptr) const {
    std::string command =
        "cd '" + dir_.string() + "' && " KESTROVA_RUN " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(RunToolTest, AddressesAreHexadecimalAndCountsDecimal) {
  struct Case {
    const char* Arguments;
    int Status;
  };
  const Case cases[] = {
      {"--load exit7.bin@0x8C010000 --pc 0x8C010000", 7},
      {"--load exit7.bin@8C010000 --pc 8c010000", 7},
      // A breakpoint on the second instruction, with and without the prefix.
      {"--load exit7.bin@8C010000 --pc 8C010000 --breakpoint 8C010002", 200},
      {"--load exit7.bin@8C010000 --pc 8C010000 --breakpoint 0x8C010002", 200},
      // 0100 steps are a hundred, not 64 and not 256: enough to finish.
      {"--load exit7.bin@8C010000 --pc 8C010000 --max-steps 0100", 7},
      {"--load exit7.bin@8C010000 --pc 8C010000 --max-steps 2", 202},
      {"--load exit7.bin@8C010000 --pc 8C010000 --max-steps 0x2", 202},
      {"--load exit7.bin@8C010000 --pc 8C010000 --max-steps 1e3", 2},
      {"--load exit7.bin@8C010000 --pc 8C01000G", 2},
      {"--load exit7.bin@8C010000 --pc -8C010000", 2},
      {"--load exit7.bin@8C010000 --pc 0x", 2},
      {"--load exit7.bin@8C010000 --pc 18C010000", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments);
    EXPECT_EQ(Run(std::string("--quiet ") + c.Arguments), c.Status);
  }
}

TEST_F(RunToolTest, DumpsAndSettingsThatFail) {
  const std::string run = "--quiet --load exit7.bin@8C010000 --pc 8C010000 ";
  // The dump length is a count: 12 bytes are the program itself.
  EXPECT_EQ(Run(run + "--dump-memory 8C010000:12:out.bin"), 7);
  EXPECT_EQ(fs::file_size(Path("out.bin")), 12u);
  // A dump that cannot be written has a status of its own, whatever the program returned.
  EXPECT_EQ(Run(run + "--dump-memory 8C010000:12:missing/out.bin"), 205);
  EXPECT_EQ(Run(run + "--dump-frame missing/frame.png"), 205);
  // A settings file that is not there or cannot be read is an unreadable file.
  EXPECT_EQ(Run(run + "--settings nowhere.ini"), 2);
  fs::create_directories(Path("folder.ini"));
  EXPECT_EQ(Run(run + "--settings folder.ini"), 2);
  EXPECT_EQ(Run(run + "--settings Kestrova.ini"), 7);
}

// Every option --help prints is in the README's synopsis, and the other way round.
TEST_F(RunToolTest, ReadmeSynopsisListsEveryOption) {
  std::string help;
  ASSERT_EQ(Run("--help", &help), 0);
  std::ifstream file(README_FILE);
  std::stringstream readme;
  readme << file.rdbuf();
  std::string text = readme.str();
  size_t heading = text.find("## kestrova-run");
  ASSERT_NE(heading, std::string::npos);
  size_t open = text.find("```", heading);
  size_t close = text.find("```", open + 3);
  ASSERT_NE(close, std::string::npos);
  std::string synopsis = text.substr(open, close - open);

  auto options = [](const std::string& s) {
    std::set<std::string> found;
    std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), option); it != std::sregex_iterator();
         ++it)
      found.insert(it->str());
    return found;
  };
  std::set<std::string> helped = options(help);
  EXPECT_GT(helped.size(), 10u);
  EXPECT_EQ(options(synopsis), helped);
}

}  // namespace
