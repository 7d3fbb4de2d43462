// LoadBiosImage and LoadIsoImage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "machine/run_loop.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "tests/media/media_test.h"

namespace {

// Adds nothing to MediaTest; the name gives these tests a suite of their own, and each one starts
// from the state MediaTest::SetUp leaves.
class ImagesTest : public MediaTest {};

// The whole image as ReadIsoImage gives it.
std::vector<uint8_t> ImageBytes(const IsoImageRecord& image) {
  // The buffer has room for 16 bytes more than the image, so a read that runs past the end shows
  // up as a longer result. An image of 5000 bytes is asked for 5016 and must give 5000.
  std::vector<uint8_t> bytes(size_t(image.Size) + 16);
  bytes.resize(ReadIsoImage(image, 0, bytes.data(), bytes.size()));
  return bytes;
}

// A FIFO without a writer, a device and a folder: every loader refuses them with its
// usual failure, at once (a blocking open would hang the test).
TEST_F(ImagesTest, SpecialFilesAreRefusedWithoutWaiting) {
  std::string fifo = TestFile("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO has no writer, /dev/zero has no end, and the folder cannot be read as a file.
  for (const std::string& path : {fifo, std::string("/dev/zero"), TestDirectory()}) {
    SCOPED_TRACE(path);
    // Boxes pile up until cleared; without this the second path would find the first one's
    // captions in its list.
    HeadlessClearMessageBoxes();
    EXPECT_EQ(LoadBiosImage(path.c_str(), BiosLoadVerbose), 0);
    EXPECT_EQ(LoadIsoImage(path.c_str()), 0);
    EXPECT_EQ(LoadBootFile(path.c_str(), ScramblePlain), 0);
    EXPECT_EQ(LoadIpBin(path.c_str()), 0);
    std::vector<std::string> captions;
    for (const auto& box : HeadlessMessageBoxes()) captions.push_back(box.Caption);
    // One caption for each loader in the order of the calls above. The boot file and IP.BIN
    // loaders share theirs, so the order alone tells those two apart.
    EXPECT_EQ(captions, (std::vector<std::string>{"BIOS Load Error", "ISO Load Error",
                                                  "File I/O Error", "File I/O Error"}));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(PlatformReadWholeFile(path.c_str(), bytes));
  }
  EXPECT_EQ(BiosLoaded, 0u);
  EXPECT_EQ(IsoLoaded, 0u);
  EXPECT_EQ(BootFileLoaded, 0u);
}

// Sectors are read when asked for: an image far larger than memory loads, and its last
// sector reads back, also through the GD-ROM service.
TEST_F(ImagesTest, SparseImageLargerThanMemoryIsReadOnDemand) {
  constexpr uint64_t size = uint64_t(1) << 40;  // 1 TB, 2^29 sectors
  std::string path = TestFile("huge.iso");
  std::vector<uint8_t> last = PatternBytes(2048, 9);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Writing just the last sector sets the file length to 2^40; the rest is a hole that takes
  // almost no disk space. The file system has to support sparse files of that length.
  ASSERT_EQ(pwrite(fd, last.data(), last.size(), off_t(size - 2048)), 2048);
  close(fd);

  ASSERT_EQ(LoadIsoImage(path.c_str()), 1);
  const IsoImageRecord* image = IsoImage.load();
  ASSERT_EQ(image->Size, size);
  // Twice the 2048 bytes that remain in the image, so the read has to stop at the end and report
  // the shorter count.
  std::vector<uint8_t> sector(4096, 0xEE);
  EXPECT_EQ(ReadIsoImage(*image, size - 2048, sector.data(), sector.size()), 2048u);
  EXPECT_TRUE(std::equal(last.begin(), last.end(), sector.begin()));

  // Two sectors from the last one: the second lies past the end and reads as zeros.
  const uint32_t block = 0x8C0F0000;
  // The parameter block holds the disc address at +0, the sector count at +4 and the destination
  // at +8. Disc addresses start at FirstDataSectorAddress, so the last sector is 2^29 - 1 =
  // 536870911 above it, which still fits the 32-bit field.
  WriteLongWord(block, uint32_t(FirstDataSectorAddress + size / 2048 - 1));
  WriteLongWord(block + 4, 2);
  WriteLongWord(block + 8, 0x8C200000);
  // Filled with 0xEE, so the zeros expected in the second sector must have been written by the
  // service and cannot be left over from a fresh RAM.
  std::memset(Ram(0x8C200000), 0xEE, 4096);
  // The command is put in place directly, with no emulated program to request it; the service call
  // below then carries it out.
  PendingDiscCommand = {GdCommandReadSectors, block};
  ServiceBiosCall(0, 2);
  EXPECT_EQ(std::memcmp(Ram(0x8C200000), last.data(), 2048), 0);
  EXPECT_EQ(std::vector<uint8_t>(Ram(0x8C200800), Ram(0x8C201000)), std::vector<uint8_t>(2048, 0));
  EXPECT_TRUE(AnyDebugLineStartsWith("@GD-ROM read from disc address"));
}

// The result 2 sets an empty path apart from a failed load (0) and a successful one (1). The two
// halves cross the flag with the setting: verbose with the setting off is silent, and no flag with
// the setting on is reported. So the setting decides here, and not BiosLoadVerbose.
TEST_F(ImagesTest, EmptyBiosPathIsReportedOnlyWhenAsked) {
  Settings.ShowUnspecifiedBIOSErrors = 0;
  EXPECT_EQ(LoadBiosImage("", BiosLoadVerbose), 2);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_EQ(BiosLoaded, 0u);

  Settings.ShowUnspecifiedBIOSErrors = 1;
  EXPECT_EQ(LoadBiosImage("", 0), 2);
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "BIOS Error");
  EXPECT_EQ(boxes[0].Text, "No BIOS image specified");
  EXPECT_EQ(boxes[0].Style, MessageBoxIconStop | MessageBoxOk);
  EXPECT_EQ(DebugLines(), std::vector<std::string>{"@No BIOS image specified"});
  EXPECT_EQ(BiosLoaded, 0u);
}

TEST_F(ImagesTest, MissingBiosIsReported) {
  std::string path = TestFile("dc_bios.bin");
  EXPECT_EQ(LoadBiosImage(path.c_str(), BiosLoadVerbose), 0);
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "BIOS Load Error");
  EXPECT_EQ(boxes[0].Text, "Kestrova could not locate/load the BIOS image \"" + path + "\"");
  // The debug line has blanks inside the quotes around the path and the box text has none, so the
  // two strings cannot be built from one.
  EXPECT_EQ(DebugLines(), std::vector<std::string>{
                              "*Kestrova could not locate/load the BIOS image \" " + path + " \""});
  EXPECT_EQ(BiosLoaded, 0u);
}

TEST_F(ImagesTest, ShortBiosFillsTheStartOfTheBootRom) {
  // A known fill shows which bytes the load leaves alone: 0 to 2999 come from the file, and 3000
  // up to the end of the ROM keep 0x5A.
  std::memset(MachineMemory.BootRom, 0x5A, BootRomSize);
  std::vector<uint8_t> image = PatternBytes(3000, 4);
  std::string path = TestFile("bios.bin");
  WriteTestFile(path, image);

  ASSERT_EQ(LoadBiosImage(path.c_str(), BiosLoadVerbose), 1);
  EXPECT_EQ(BiosLoaded, 1u);
  EXPECT_EQ(std::memcmp(MachineMemory.BootRom, image.data(), image.size()), 0);
  EXPECT_EQ(MachineMemory.BootRom[3000], 0x5A);
  EXPECT_EQ(MachineMemory.BootRom[BootRomSize - 1], 0x5A);
  // Reads through the bus instead of the array. The machine is little-endian, so the first file
  // byte is the low half of the word.
  EXPECT_EQ(ReadWord(0xA0000000), uint16_t(image[0] | image[1] << 8));
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"loading system bios...",
                                                    "!Bios image \"" + path + "\" loaded"}));
  EXPECT_EQ(StatusTexts(),
            (std::vector<std::string>{"Loading BIOS...", "BIOS Image \"" + path + "\" loaded"}));

  // The verbose load above left its lines and texts behind; they must go before the quiet load can
  // be checked for silence.
  PlatformDebugListClear();
  HeadlessClearStatusHistory();
  ASSERT_EQ(LoadBiosImage(path.c_str(), 0), 1);  // quiet
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_TRUE(StatusTexts().empty());
}

TEST_F(ImagesTest, BiosLargerThanTheBootRomIsCut) {
  std::vector<uint8_t> image = PatternBytes(BootRomSize + 4096, 8);
  std::string path = TestFile("big_bios.bin");
  WriteTestFile(path, image);
  ASSERT_EQ(LoadBiosImage(path.c_str(), 0), 1);
  EXPECT_EQ(std::memcmp(MachineMemory.BootRom, image.data(), BootRomSize), 0);
  // The load ran without BiosLoadVerbose, so this warning does not depend on the flag.
  EXPECT_TRUE(AnyDebugLineStartsWith("@BIOS image is larger than the 2 MB boot ROM"));
}

TEST_F(ImagesTest, IsoImagesReplaceOneAnotherAndAFailedLoadKeepsTheLast) {
  // 5000 bytes are two sectors and 904 bytes, and the size must not be rounded up to whole
  // sectors; the second image is exactly three sectors.
  std::vector<uint8_t> first = PatternBytes(5000, 1), second = PatternBytes(3 * 2048, 2);
  WriteTestFile(TestFile("a.iso"), first);
  WriteTestFile(TestFile("b.iso"), second);

  std::string a = TestFile("a.iso");
  ASSERT_EQ(LoadIsoImage(a.c_str()), 1);
  EXPECT_EQ(IsoLoaded, 1u);
  EXPECT_EQ(DebugLines(),
            (std::vector<std::string>{"loading ISO image...", "!ISO image \"" + a + "\" loaded"}));
  EXPECT_EQ(StatusTexts(),
            (std::vector<std::string>{"Loading ISO...", "ISO Image \"" + a + "\" loaded"}));
  const IsoImageRecord* image = IsoImage.load();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->Size, 5000u);
  EXPECT_EQ(ImageBytes(*image), first);

  ASSERT_EQ(LoadIsoImage(TestFile("b.iso").c_str()), 1);
  // The pointer is fetched again after each successful load, since the earlier record has been
  // replaced and must not be used any more.
  image = IsoImage.load();
  ASSERT_EQ(image->Size, second.size());
  EXPECT_EQ(ImageBytes(*image), second);

  HeadlessClearMessageBoxes();
  PlatformDebugListClear();
  std::string missing = TestFile("c.iso");
  EXPECT_EQ(LoadIsoImage(missing.c_str()), 0);
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "ISO Load Error");
  EXPECT_EQ(boxes[0].Text, "Kestrova could not locate/load the ISO image \"" + missing + "\"");
  EXPECT_EQ(boxes[0].Style, MessageBoxIconStop | MessageBoxOk);
  EXPECT_EQ(DebugLines(), std::vector<std::string>{
                              "*Kestrova could not locate/load the ISO image \"" + missing + "\""});
  // The same pointer, not just equal contents: a failed load must leave the current record in
  // place, and IsoLoaded with it.
  EXPECT_EQ(IsoImage.load(), image);
  EXPECT_EQ(IsoLoaded, 1u);

  FreeIsoImage();
  EXPECT_EQ(IsoImage.load(), nullptr);
}

TEST_F(ImagesTest, EmptyFileIsAnImageWithoutSectors) {
  WriteTestFile(TestFile("empty.iso"), {});
  ASSERT_EQ(LoadIsoImage(TestFile("empty.iso").c_str()), 1);
  // An empty image is still a loaded one. A null pointer means no image, so code that divides or
  // indexes by Size has to allow for 0.
  ASSERT_NE(IsoImage.load(), nullptr);
  EXPECT_EQ(IsoImage.load()->Size, 0u);
}

// The emulation thread reads sectors in a loop while the GUI thread swaps images;
// a freed image still in use would show under the sanitizers.
TEST_F(ImagesTest, ImagesSwapWhileTheEmulationThreadReadsThem) {
  // Both images hold 64 sectors, so the 32 sectors read lie inside whichever one is loaded.
  std::vector<uint8_t> a = PatternBytes(64 * 2048, 1), b = PatternBytes(64 * 2048, 2);
  WriteTestFile(TestFile("a.iso"), a);
  WriteTestFile(TestFile("b.iso"), b);
  ASSERT_EQ(LoadIsoImage(TestFile("a.iso").c_str()), 1);

  // Read 32 sectors from disc address 150 to 0x8C200000, again and again.
  const uint32_t block = 0x8C0F0000;
  WriteLongWord(block, 150);
  WriteLongWord(block + 4, 32);
  WriteLongWord(block + 8, 0x8C200000);
  PendingDiscCommand = {GdCommandReadSectors, block};
  //  loop: jsr 0x8C001000 with R6 = 0, R7 = 2 (gdGdcExecServer); count the calls at 0x8C0F0100.
  LoadProgram(0x8C010000, {0xE600, 0xE702, 0xD104, 0xD205, 0x410B, 0x0009, 0x6322, 0x7301, 0x2232,
                           0xAFF9, 0x0009, 0x0009, 0x1000, 0x8C00, 0x0100, 0x8C0F});
  // Each call prints its "$gdGdcExecServer" line: the line count (kept under a lock,
  // unlike emulated RAM) tells how far the thread has come.
  Settings.LimitDebugOutput = 0;
  // Waits until `count` more debug lines have appeared, counted from the moment of the call. It
  // gives up after 10000 sleeps of 500 microseconds, at least 5 seconds, or as soon as emulation
  // ends, and then returns false, so a stuck thread fails the test instead of hanging it.
  auto runOn = [&](int32_t count) {
    int32_t until = DebugLineCount() + count;
    for (int wait = 0; wait < 10000 && DebugLineCount() < until && EmulationRunning; ++wait)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    return DebugLineCount() >= until;
  };
  PlatformDebugListSetOpen(false);  // no need to keep thousands of lines
  StartEmulation(false);
  // a.iso is loaded already, so round 0 takes b.iso and each round swaps to the other image.
  // Waiting for progress before each swap keeps the loads from all happening before the thread has
  // read anything.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(runOn(3));
    ASSERT_EQ(LoadIsoImage(TestFile(i % 2 ? "a.iso" : "b.iso").c_str()), 1);
  }
  // The thread must still make progress after the last swap.
  ASSERT_TRUE(runOn(3));
  // Emulation has to stop before RAM is compared, or the thread could overwrite the sector during
  // the check.
  StopEmulation(false);
  PlatformDebugListSetOpen(true);
  const uint8_t* sector = Ram(0x8C200000);
  // Either image is accepted, but the first sector must come whole from one of them; a mixture of
  // both matches neither.
  EXPECT_TRUE(std::memcmp(sector, a.data(), 2048) == 0 || std::memcmp(sector, b.data(), 2048) == 0);
}

}  // namespace
