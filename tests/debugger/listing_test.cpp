/*
 * Checks the disassembly listing at three levels: from bytes in memory, from a file named as
 * file@address, and from the runner's command line when KESTROVA_RUN is defined. Output goes to
 * memory streams and is compared as text; the in-memory listing, checked line by line first, then
 * serves as the reference for the other two. The global DisassemblyAddress is shared state: a
 * listing leaves it just past its last word, and the tests check that too.
 */
#include "debugger/listing.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "debugger/disassembler.h"

namespace {

// What `write` prints to a stream, and its result.
std::string Capture(const std::function<bool(FILE*)>& write, bool* result = nullptr) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  const bool ok = write(stream);
  // The stream must be closed before the buffer is read: open_memstream brings the pointer and
  // size up to date on a flush or close. The buffer then belongs to the caller, hence the free.
  fclose(stream);
  std::string text(buffer, size);
  free(buffer);
  if (result != nullptr) *result = ok;
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // start gets to the end of the text just when the last line had its newline; otherwise the
  // unfinished rest would be dropped from the result unnoticed.
  EXPECT_EQ(start, text.size()) << "last line without its newline";
  return lines;
}

TEST(Listing, HeadingThenOneLinePerWord) {
  // Words are stored low byte first, so 0A D1 is D10A. Its target is the PC + 4 + 0xA * 4 =
  // 0x8C01002C. The branch 8BFE goes back 4 from PC + 4 and so hits itself. The ninth byte has no
  // partner and is listed as 0034.
  const uint8_t program[] = {0x0A, 0xD1, 0x09, 0x00, 0xFE, 0x8B, 0x0B, 0x00, 0x34};
  DisassemblyAddress = 0;
  bool ok = false;
  const std::string text = Capture(
      [&](FILE* out) { return PrintDisassemblyListing(program, sizeof program, 0x8C010000, out); },
      &ok);
  EXPECT_TRUE(ok);
  const std::vector<std::string> expected = {
      "Address           OpCode(Hex)      Mnemonic",
      "0x8C010000 :  D10A                  MOV.L   @(0xA, PC), R1   ;0x8C01002C",
      "0x8C010002 :  0009                  NOP",
      "0x8C010004 :  8BFE                  BF   0x8C010004",
      "0x8C010006 :  000B                  RTS",
      // An odd last byte is the low half of a word.
      "0x8C010008 :  0034                  MOV.B   R3, @(R0, R0)",
  };
  EXPECT_EQ(Lines(text), expected);
  // Five words of two bytes: the odd last byte counts as a full word.
  EXPECT_EQ(DisassemblyAddress, 0x8C01000Au);
}

TEST(Listing, AddressesWrapAndEmptyListsHeadingOnly) {
  // The first branch goes from 0xFFFFFFFE to that address + 4, which wraps to 2. The second word
  // is at address 0, and two words from 0xFFFFFFFE leave the address at 2.
  const uint8_t words[] = {0x00, 0xA0, 0xFE, 0xAF};
  const std::string text = Capture(
      [&](FILE* out) { return PrintDisassemblyListing(words, sizeof words, 0xFFFFFFFE, out); });
  const std::vector<std::string> expected = {
      "Address           OpCode(Hex)      Mnemonic",
      "0xFFFFFFFE :  A000                  BRA   0x2",
      "0x00000000 :  AFFE                  BRA   0x0",
  };
  EXPECT_EQ(Lines(text), expected);
  EXPECT_EQ(DisassemblyAddress, 2u);

  const std::string empty =
      Capture([&](FILE* out) { return PrintDisassemblyListing(nullptr, 0, 0x8C010000, out); });
  EXPECT_EQ(empty, std::string(DisassemblyHeading) + "\n");
}

TEST(Listing, LineFormatFitsTheLongestText) {
  char line[DisassemblyLineSize];
  FormatDisassemblyLine(0xFFFFF800, 0xDFFF, line);
  EXPECT_STREQ(line, "0xFFFFF800 :  DFFF                  MOV.L   @(0xFF, PC), R15   ;0xFFFFFC00");
  // Formatting one line sets the address to that line's own and does not move past it, unlike a
  // whole listing.
  EXPECT_EQ(DisassemblyAddress, 0xFFFFF800u);
}

// Gives a test its own file in /tmp and removes it afterwards. mkstemp creates the file, so it
// exists, empty, even before Write is called; the descriptor is closed because the tests work with
// the name.
class ListingFile : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kestrova-listing-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { remove(path_.c_str()); }

  void Write(const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }

  std::string path_;
};

// A file longer than one read chunk, of odd size, lists exactly as the same bytes in memory.
TEST_F(ListingFile, FileListsLikeTheBytesInMemory) {
  std::vector<uint8_t> bytes(0x10003);
  // i * 7 alone would repeat every 256 bytes. Adding i >> 8 makes neighbouring blocks differ, so a
  // chunk read twice or left out would change the listing.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 8));
  Write(bytes);

  const std::string expected = Capture([&](FILE* out) {
    return PrintDisassemblyListing(bytes.data(), bytes.size(), 0x8C010000, out);
  });
  bool ok = false;
  std::string errors;
  const std::string argument = path_ + "@0x8c010000";
  const std::string listed = Capture(
      [&](FILE* out) {
        // Two captures are nested: the outer stream takes the listing and the inner one the
        // errors. The call's result is carried out through both.
        bool result = false;
        errors = Capture([&](FILE* err) {
          result = PrintDisassemblyListingOfFile(argument.c_str(), out, err);
          return result;
        });
        return result;
      },
      &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(listed, expected);
  // 0x10003 bytes make 0x8001 whole words and one odd byte, so 0x8002 lines after the heading.
  EXPECT_EQ(Lines(listed).size(), 1u + 0x8002u);
  EXPECT_EQ(DisassemblyAddress, 0x8C010000u + 0x10004u);
}

TEST(Listing, ParsesFileAtAddress) {
  struct Case {
    const char* argument;
    bool ok;
    const char* file;
    uint32_t address;
  };
  // The last '@' separates the name from the address, so a name may contain one itself. The
  // address is one to eight hex digits with an optional 0x, without a sign, and the name must not
  // be empty.
  const Case cases[] = {
      {"boot.bin@8C010000", true, "boot.bin", 0x8C010000},
      {"boot.bin@0x8c010000", true, "boot.bin", 0x8C010000},
      {"dir/a@b.bin@0", true, "dir/a@b.bin", 0},
      {"x@FFFFFFFF", true, "x", 0xFFFFFFFF},
      {"boot.bin", false, "", 0},
      {"boot.bin@", false, "", 0},
      {"boot.bin@0x", false, "", 0},
      {"boot.bin@123456789", false, "", 0},
      {"boot.bin@8C01G000", false, "", 0},
      {"boot.bin@-1", false, "", 0},
      {"@8C010000", false, "", 0},
  };
  for (const Case& c : cases) {
    const char* file = nullptr;
    size_t length = 0;
    uint32_t address = 0;
    ASSERT_EQ(ParseDisassembleArgument(c.argument, &file, &length, &address), c.ok) << c.argument;
    if (!c.ok) continue;
    // The file name comes back as a pointer and a length, so the '@' and the address may still
    // follow it in memory.
    EXPECT_EQ(std::string(file, length), c.file) << c.argument;
    EXPECT_EQ(address, c.address) << c.argument;
  }
}

// Failures print one line on the error stream and nothing on the listing stream.
TEST_F(ListingFile, FailuresGoToTheErrorStreamOnly) {
  // In order: no '@', an address that is not hex, a file that does not exist, and a directory.
  const std::string arguments[] = {path_, path_ + "@xyz", "/nonexistent/kestrova/boot.bin@0",
                                   "/tmp@0"};
  for (const std::string& argument : arguments) {
    std::string errors;
    // Starts as true, like the inner result, so that the false checked below must come from the
    // call.
    bool ok = true;
    const std::string listed = Capture(
        [&](FILE* out) {
          bool result = true;
          errors = Capture([&](FILE* err) {
            result = PrintDisassemblyListingOfFile(argument.c_str(), out, err);
            return result;
          });
          return result;
        },
        &ok);
    EXPECT_FALSE(ok) << argument;
    EXPECT_EQ(Lines(errors).size(), 1u) << argument << ": " << errors;
    // Not even the heading may appear, so a failure must be found before the first output.
    EXPECT_EQ(listed, "") << argument;
  }
}

#ifdef KESTROVA_RUN

// The runner's listing mode prints the listing alone: no start-up lines, nothing on
// standard error, exit status 0; a bad argument gives status 2 and no listing.
TEST_F(ListingFile, RunnerPrintsOnlyTheListing) {
  const std::vector<uint8_t> bytes = {0x0A, 0xD1, 0x09, 0x00, 0xFE, 0x8B, 0x0B, 0x00};
  Write(bytes);
  const std::string errorFile = path_ + ".err";
  struct Run {
    std::string output, errors;
    int status;
  };
  // popen passes on standard output alone, so standard error is sent to a file and read back after
  // the process has ended. A run that does not exit normally gives status -1, which matches
  // neither expected value.
  auto run = [&](const std::string& argument) {
    Run result;
    const std::string command =
        std::string(KESTROVA_RUN) + " --disassemble '" + argument + "' 2>'" + errorFile + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* errors = fopen(errorFile.c_str(), "r");
    if (errors != nullptr) {
      for (size_t got; (got = fread(buffer, 1, sizeof buffer, errors)) > 0;)
        result.errors.append(buffer, got);
      fclose(errors);
    }
    return result;
  };

  const Run listed = run(path_ + "@8C010000");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.errors, "");
  EXPECT_EQ(listed.output, Capture([&](FILE* out) {
              return PrintDisassemblyListing(bytes.data(), bytes.size(), 0x8C010000, out);
            }));

  const Run bad = run(path_ + "@nothex");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.output, "");
  EXPECT_EQ(Lines(bad.errors).size(), 1u);
  // TearDown removes just path_, so the error file is deleted here.
  remove(errorFile.c_str());
}

#endif  // KESTROVA_RUN

}  // namespace
