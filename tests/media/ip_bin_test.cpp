// LoadIpBin: header record, identification check and its prompt, per-game profile.
#include <cstring>

#include "services/settings.h"
#include "tests/media/media_test.h"

namespace {

// Uses EXPECT because the ASSERT macros need a function that returns void. If the build fails, the
// error text is recorded and the caller goes on with whatever the image holds.
std::vector<uint8_t> MakeIpBin(IpBinBuildFields fields = {}) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(BuildIpBin(fields, image, error)) << error;
  return image;
}

// Writing the same name again replaces the file, so a test that needs two headers at once passes a
// second name.
std::string WriteIpBin(const std::vector<uint8_t>& image, const std::string& name = "IP.BIN") {
  std::string path = TestFile(name);
  WriteTestFile(path, image);
  return path;
}

// Header fields are filled up with blanks to a fixed width. resize also cuts text longer than the
// width.
std::string Padded(const std::string& text, size_t width) {
  std::string s = text;
  s.resize(width, ' ');
  return s;
}

class IpBinTest : public MediaTest {};

TEST_F(IpBinTest, ValidHeaderIsLoadedWithItsFieldsAndMessages) {
  IpBinBuildFields fields;
  fields.Title = "KESTROVA TEST";
  fields.ProductNumber = "T1234M";
  fields.DiscNumber = "2";
  fields.DiscCount = "3";
  std::vector<uint8_t> image = MakeIpBin(fields);
  std::string path = WriteIpBin(image);

  ASSERT_EQ(LoadIpBin(path.c_str()), 1);
  EXPECT_EQ(IpBinLoaded, 1u);
  EXPECT_EQ(IpBinSize, 32768u);
  EXPECT_EQ(std::memcmp(Ram(0x8C008000), image.data(), image.size()), 0);

  EXPECT_STREQ(IpBinHeader.hardwareId, "SEGA SEGAKATANA ");
  EXPECT_STREQ(IpBinHeader.makerId, "SEGA ENTERPRISES");
  // The test sets no version, so V1.000 is what the builder puts in by itself, and the check value
  // covers it together with the product number.
  EXPECT_EQ(std::string(IpBinHeader.checksum), IpBinCheckValue("T1234M", "V1.000"));
  EXPECT_STREQ(IpBinHeader.discType, " GD-ROM");
  EXPECT_STREQ(IpBinHeader.discNumber, "2");
  EXPECT_STREQ(IpBinHeader.discCount, "3");
  // The record keeps the blanks of the file: six characters and four blanks here, twelve and four
  // in the boot file name below.
  EXPECT_STREQ(IpBinHeader.productNumber, "T1234M    ");
  EXPECT_STREQ(IpBinHeader.bootFileName, "1ST_READ.BIN    ");
  EXPECT_EQ(std::string(IpBinHeader.title), Padded("KESTROVA TEST", 128));

  std::string title = Padded("KESTROVA TEST", 128);
  std::vector<std::string> expected = {
      "Loading IP.BIN into system RAM at 0x8c008000...",
      "Reading IP.BIN header...",
      "!IP.BIN header read",
      "Reading private profile for \" " + title + " \"...",
      "!private profile read",
      "!IP.BIN \"" + path + "\" loaded",
  };
  EXPECT_EQ(DebugLines(), expected);
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Loading IP.BIN into system RAM...",
                                                     "IP.BIN \"" + path + "\" loaded"}));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // No profile: the caption shows the title field without its padding, and the mode
  // is "default".
  EXPECT_EQ(Caption, "Kestrova - KESTROVA TEST");
  // The profile keeps the title with all its padding; the trimming seen in the caption is not
  // stored back.
  EXPECT_EQ(GameProfile.displayTitle, title);
  EXPECT_EQ(GameProfile.scrambleMode, 3);
}

TEST_F(IpBinTest, ProfileGivesTheCaptionAndTheScrambleMode) {
  IpBinBuildFields fields;
  fields.Title = "SPACE FLIGHT";
  // The two settings are written under different spellings of the title and must both be found, so
  // the section name is matched without regard to case.
  WriteSettingText("space flight", "Alttitle", "My Game");
  WriteSettingText("SPACE FLIGHT", "Scrambled", "1");
  std::string path = WriteIpBin(MakeIpBin(fields));

  ASSERT_EQ(LoadIpBin(path.c_str()), 1);
  EXPECT_EQ(Caption, "Kestrova - My Game");
  EXPECT_EQ(GameProfile.displayTitle, "My Game");
  // Set after the load to show that a mode given by the profile wins: the result stays 1, not 2.
  Settings.DefaultScrambleMode = 2;
  EXPECT_EQ(ResolveGameScrambleMode(), 1);
}

TEST_F(IpBinTest, DefaultScrambleModeIsResolvedOnceAndStoredBack) {
  EXPECT_EQ(GameProfile.scrambleMode, 0);  // before any IP.BIN
  ASSERT_EQ(LoadIpBin(WriteIpBin(MakeIpBin()).c_str()), 1);
  // 3 stands for "not decided yet". The first resolve replaces it with the setting's current
  // value, 2, and later changes of the setting have no effect. Loading again puts 3 back, so the
  // next resolve takes the new setting, 0.
  EXPECT_EQ(GameProfile.scrambleMode, 3);
  Settings.DefaultScrambleMode = 2;
  EXPECT_EQ(ResolveGameScrambleMode(), 2);
  Settings.DefaultScrambleMode = 0;
  EXPECT_EQ(ResolveGameScrambleMode(), 2);  // until the IP.BIN is loaded again
  ASSERT_EQ(LoadIpBin(TestFile("IP.BIN").c_str()), 1);
  EXPECT_EQ(ResolveGameScrambleMode(), 0);
}

// One way to spoil a valid header: `length` bytes are copied over the image at `offset`. The
// length is given explicitly because one entry is a zero byte, which strlen would count as
// nothing.
struct InvalidHeader {
  const char* name;
  uint32_t offset;
  const char* bytes;
  size_t length;
};
const InvalidHeader kInvalidHeaders[] = {
    {"zero byte for the last blank", 0x0F, "\0", 1},
    {"lower-case hardware", 0x00, "sega segakatana ", 16},
    {"wrong maker", 0x10, "SEGA ENTERPRISEs", 16},
    {"both wrong", 0x00, "SEGA SEGAKATANA!SEGA ENTERPRISE!", 32},
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const InvalidHeader& header, std::ostream* os) { *os << header.name; }

// Each TEST_P below runs once for each entry of kInvalidHeaders.
class IpBinInvalidTest : public MediaTest, public ::testing::WithParamInterface<InvalidHeader> {};

TEST_P(IpBinInvalidTest, AnsweredNoClearsWhatWasLoadedAndKeepsTheEarlierLoad) {
  // An earlier load that succeeded.
  IpBinBuildFields earlier;
  earlier.Title = "EARLIER";
  ASSERT_EQ(LoadIpBin(WriteIpBin(MakeIpBin(earlier), "earlier.bin").c_str()), 1);
  std::string earlierCaption = Caption;

  IpBinBuildFields fields;
  // Much shorter than the earlier 32768-byte file, so the test can see that clearing covers the
  // new file's length and no more.
  fields.Size = 1000;
  std::vector<uint8_t> image = MakeIpBin(fields);
  std::memcpy(image.data() + GetParam().offset, GetParam().bytes, GetParam().length);
  std::string path = WriteIpBin(image);
  // Marks the 1000 bytes the file will cover and 1000 beyond them. It has to come after the
  // earlier load, which writes the same area.
  std::memset(Ram(0x8C008000), 0x77, 2000);
  HeadlessClearMessageBoxes();
  HeadlessClearStatusHistory();
  // The earlier load printed "!IP.BIN header read"; if it stayed in the list, the check for its
  // absence below would fail.
  PlatformDebugListClear();
  HeadlessScriptMessageBoxAnswers({MessageBoxResultNo});

  EXPECT_EQ(LoadIpBin(path.c_str()), 0);
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "IP.BIN Error");
  EXPECT_EQ(boxes[0].Text, "IP.BIN header is invalid - Continue?");
  // The second button of a Yes/No box is No, so refusing is the default answer.
  EXPECT_EQ(boxes[0].Style, MessageBoxYesNo | MessageBoxDefaultButton2 | MessageBoxIconExclamation);
  EXPECT_TRUE(DebugListContains("@IP.BIN header is invalid"));
  EXPECT_FALSE(DebugListContains("!IP.BIN header read"));
  EXPECT_EQ(StatusTexts().back(), "Ready");
  // The file's length is zero again; beyond it RAM is untouched.
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(Ram(0x8C008000)[i], 0) << i;
  EXPECT_EQ(Ram(0x8C008000)[1000], 0x77);
  for (int f = 0; f < IpBinFieldCount; ++f)
    EXPECT_STREQ(IpBinFieldText(IpBinHeader, f), "") << IpBinFields[f].Label;
  // After a refusal the state is mixed: the loaded flag, profile and caption still belong to the
  // earlier file, while the size is that of the refused one and RAM and header are cleared.
  EXPECT_EQ(IpBinLoaded, 1u);
  EXPECT_EQ(IpBinSize, 1000u);
  EXPECT_EQ(GameProfile.displayTitle, Padded("EARLIER", 128));
  EXPECT_EQ(Caption, earlierCaption);
}

TEST_P(IpBinInvalidTest, AnsweredYesLoadsAsIfValid) {
  IpBinBuildFields fields;
  fields.Title = "ODD DISC";
  std::vector<uint8_t> image = MakeIpBin(fields);
  std::memcpy(image.data() + GetParam().offset, GetParam().bytes, GetParam().length);
  HeadlessScriptMessageBoxAnswers({MessageBoxResultYes});

  EXPECT_EQ(LoadIpBin(WriteIpBin(image).c_str()), 1);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(IpBinLoaded, 1u);
  EXPECT_TRUE(DebugListContains("!IP.BIN header read"));
  EXPECT_EQ(Caption, "Kestrova - ODD DISC");
  // The spoiled bytes reach RAM as they are in the file; accepting the header does not repair it.
  EXPECT_EQ(std::memcmp(Ram(0x8C008000), image.data(), image.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Headers, IpBinInvalidTest, ::testing::ValuesIn(kInvalidHeaders),
                         [](const auto& info) {
                           // Test names cannot hold blanks or hyphens, so "wrong maker" becomes
                           // "wrong_maker". The cast to unsigned char matters because isalnum is
                           // undefined for negative values.
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST_F(IpBinTest, FortyThousandBytesReachIntoTheBootFileArea) {
  IpBinBuildFields fields;
  fields.Size = 40000;
  std::vector<uint8_t> image = MakeIpBin(fields);
  // Starts at 0x400 to leave the header fields at the front valid, otherwise the load would ask
  // its question.
  for (size_t i = 0x400; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 1);
  ASSERT_EQ(LoadIpBin(WriteIpBin(image).c_str()), 1);
  EXPECT_EQ(IpBinSize, 40000u);
  EXPECT_EQ(std::memcmp(Ram(0x8C008000), image.data(), image.size()), 0);
  // 40000 is 0x9C40, so the file ends just before 0x8C008000 + 0x9C40 = 0x8C011C40. Its last 7232
  // bytes lie above 0x8C010000, where boot files go.
  EXPECT_EQ(*Ram(0x8C011C3F), image[39999]);
  EXPECT_EQ(*Ram(0x8C011C40), 0);

  std::vector<uint8_t> boot = PatternBytes(100, 5);
  WriteTestFile(TestFile("boot.bin"), boot);
  ASSERT_EQ(LoadBootFile(TestFile("boot.bin").c_str(), ScramblePlain), 1);
  EXPECT_EQ(std::memcmp(Ram(0x8C010000), boot.data(), boot.size()), 0);
  // The boot file replaces just its own 100 (0x64) bytes. The next byte is still from IP.BIN, at
  // 0x8C010064 - 0x8C008000 = 0x8064 in the image.
  EXPECT_EQ(*Ram(0x8C010064), image[0x8064]);
  EXPECT_EQ(*Ram(0x8C011C3F), image[39999]);
}

TEST_F(IpBinTest, ShortFileTakesTheRestOfTheHeaderFromRam) {
  std::vector<uint8_t> full = MakeIpBin();
  // The header is read from RAM after the file has been copied there, so what lies beyond a short
  // file counts as header too. The zeros make the boot file name empty, and the text at 0x80
  // becomes the title.
  std::memset(Ram(0x8C008000), 0, 256);
  std::memcpy(Ram(0x8C008080), "TITLE LEFT IN RAM", 17);
  std::vector<uint8_t> image(full.begin(), full.begin() + 0x60);
  ASSERT_EQ(LoadIpBin(WriteIpBin(image).c_str()), 1);
  EXPECT_EQ(IpBinSize, 0x60u);
  EXPECT_STREQ(IpBinHeader.title, "TITLE LEFT IN RAM");  // ends at RAM's zero byte
  EXPECT_STREQ(IpBinHeader.bootFileName, "");
  EXPECT_EQ(Caption, "Kestrova - TITLE LEFT IN RAM");
}

TEST_F(IpBinTest, MissingFileChangesNothing) {
  ASSERT_EQ(LoadIpBin(WriteIpBin(MakeIpBin()).c_str()), 1);
  IpBinHeaderRecord before = IpBinHeader;
  // 0x9000 bytes are 4096 more than the loaded file, so a stray write just behind it would show as
  // well.
  std::vector<uint8_t> ram(Ram(0x8C008000), Ram(0x8C008000) + 0x9000);
  HeadlessClearMessageBoxes();
  PlatformDebugListClear();

  std::string missing = TestFile("no-such-IP.BIN");
  EXPECT_EQ(LoadIpBin(missing.c_str()), 0);
  EXPECT_TRUE(DebugListContains("*IP.BIN '" + missing + "' could not be opened"));
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Style & MessageBoxIconMask, MessageBoxIconStop);
  EXPECT_EQ(std::memcmp(&before, &IpBinHeader, sizeof before), 0);
  EXPECT_TRUE(std::equal(ram.begin(), ram.end(), Ram(0x8C008000)));
  EXPECT_EQ(IpBinSize, 32768u);
}

TEST_F(IpBinTest, NameIsFoundWithoutRegardToLetterCase) {
  WriteIpBin(MakeIpBin(), "ip.bin");
  std::string saved = PlatformGetWorkingDirectory();
  ASSERT_TRUE(PlatformSetWorkingDirectory(TestDirectory().c_str()));
  // The result is kept and checked after the working directory is restored. The directory belongs
  // to the whole process, and later tests must not inherit this one.
  int result = LoadIpBin("IP.BIN");
  PlatformSetWorkingDirectory(saved.c_str());
  EXPECT_EQ(result, 1);
}

TEST_F(IpBinTest, FileLargerThanSystemRamIsCutAtItsEnd) {
  // The load address is 0x8000 into system RAM, so this is the longest file that fits.
  const uint32_t room = SystemRamSize - 0x8000;
  std::vector<uint8_t> image = MakeIpBin();
  image.resize(room + 100, 0x3C);
  // Marks the last byte that fits; the 100 bytes after it must be dropped, not written past the
  // array.
  image[room - 1] = 0x99;
  ASSERT_EQ(LoadIpBin(WriteIpBin(image).c_str()), 1);
  EXPECT_EQ(IpBinSize, room);
  EXPECT_EQ(MachineMemory.SystemRam[SystemRamSize - 1], 0x99);
  EXPECT_TRUE(AnyDebugLineStartsWith("@IP.BIN is larger than system RAM"));
}

}  // namespace
