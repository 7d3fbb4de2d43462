// The bundled demo as a user meets it: kestrova-run boots the demo's IP.BIN, which
// jumps to the descrambled 1ST_READ.BIN, with the demo disc and keys held on the
// keyboard plug-in; the dumped frame is checked where the demo's layout (compiled
// here from demo/) puts the title, the controller indicators and the disc panel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "demo/font.h"
#include "demo/layout.h"
#include "display/display.h"
#include "machine/memory.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "tests/display/png_reader.h"
#include "tests/support/test_machine.h"

namespace {

const std::string kDemoDir = DEMO_DIR;
const std::string kDemoIso = kDemoDir + "/kestrova-demo.iso";
// Enough for the demo to draw both of its buffers and a few frames after them.
constexpr uint64_t kSettledSteps = 8000000;

// A frame in RGB 5-6-5, as the emulator converts it.
struct Frame {
  int Width = 0, Height = 0;
  std::vector<uint16_t> Pixels;
  uint16_t At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
};

struct DemoRun {
  int Status = -1;
  std::string Output;
  Frame Picture;
};

// kestrova-run on the demo's IP.BIN (its boot file named in the header, descrambled
// because it is called 1ST_READ.BIN), with the plug-in and the given options.
DemoRun RunDemo(const std::string& options, uint64_t steps = kSettledSteps) {
  DemoRun run;
  std::string png = TestDirectory() + "/demo.png", log = TestDirectory() + "/demo.log";
  std::remove(png.c_str());
  std::string command = std::string(KESTROVA_RUN) + " --settings /dev/null --ipbin " + kDemoDir +
                        "/IP.BIN --scramble 2 --plugin " + KEYPADIN_PLUGIN " --max-steps " +
                        std::to_string(steps) + " --dump-frame " + png + " " + options + " >" +
                        log + " 2>&1";
  int status = std::system(command.c_str());
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.Output = text.str();
  PngImage image;
  if (ReadPng(png, image).empty()) {
    run.Picture.Width = image.Width;
    run.Picture.Height = image.Height;
    for (int y = 0; y < image.Height; ++y)
      for (int x = 0; x < image.Width; ++x) {
        const uint8_t* p = image.Pixel(x, y);
        run.Picture.Pixels.push_back(uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3));
      }
  }
  return run;
}

// Pixels of `text` drawn in the demo's font at (x, y) that are not as the demo draws
// them: `fg` where the glyph is set, `bg` elsewhere (unless the background is
// transparent, which leaves those pixels out of the count).
int TextMismatches(const Frame& f, int x, int y, const char* text, uint16_t fg, int bg,
                   int scale = 1) {
  int wrong = 0;
  for (int i = 0; text[i]; ++i) {
    const uint8_t* glyph = FontGlyph(text[i]);
    for (int row = 0; row < FONT_HEIGHT * scale; ++row)
      for (int col = 0; col < FONT_WIDTH * scale; ++col) {
        int px = x + (i * FONT_WIDTH) * scale + col, py = y + row;
        if (px >= f.Width || py >= f.Height) return -1;
        bool on = glyph[row / scale] & (0x80 >> (col / scale));
        if (on && f.At(px, py) != fg) ++wrong;
        if (!on && bg >= 0 && f.At(px, py) != uint16_t(bg)) ++wrong;
      }
  }
  return wrong;
}

// The title: its glyph pixels in the title's colours, none of the others.
int TitleMismatches(const Frame& f, const DemoLayout& l) {
  int wrong = 0, scale = l.TitleScale;
  for (int i = 0; TITLE_TEXT[i]; ++i) {
    const uint8_t* glyph = FontGlyph(TITLE_TEXT[i]);
    for (int row = 0; row < FONT_HEIGHT * scale; ++row)
      for (int col = 0; col < FONT_WIDTH * scale; ++col) {
        uint16_t pixel = f.At(l.TitleX + i * FONT_WIDTH * scale + col, l.TitleY + row);
        bool on = glyph[row / scale] & (0x80 >> (col / scale));
        if (on != (pixel == TitleColor(row, FONT_HEIGHT * scale))) ++wrong;
      }
  }
  return wrong;
}

uint16_t IndicatorPixel(const Frame& f, const DemoLayout& l, int port, int indicator) {
  int x, y;
  IndicatorSamplePoint(&l, port, indicator, &x, &y);
  return f.At(x, y);
}

// Every indicator of both controllers lit exactly when it is in `lit`.
void ExpectIndicators(const Frame& f, const DemoLayout& l,
                      const std::vector<std::pair<int, int>>& lit) {
  for (int port = 0; port < 2; ++port)
    for (int i = 0; i < IND_COUNT; ++i) {
      bool on = std::find(lit.begin(), lit.end(), std::pair{port, i}) != lit.end();
      EXPECT_EQ(IndicatorPixel(f, l, port, i), IndicatorColor(i, on))
          << "port " << port << " indicator " << i << (on ? " should be lit" : " should be off");
    }
}

// The text at the right of a controller panel's heading.
int StatusMismatches(const Frame& f, const DemoLayout& l, int port, const char* text,
                     uint16_t color) {
  const DemoRect& r = l.Controller[port];
  int inset = l.Unit == 2 ? 8 : 4;
  int x = r.X + r.W - inset - int(std::strlen(text)) * FONT_WIDTH;
  return TextMismatches(f, x, r.Y + (l.Unit == 2 ? 6 : 4), text, color, COLOR_PANEL);
}

int DiscFileMismatches(const Frame& f, const DemoLayout& l, int index, const char* name) {
  int x, y;
  DiscFilePosition(&l, index, &x, &y);
  return TextMismatches(f, x, y, name, COLOR_TEXT, COLOR_PANEL);
}

int VolumeMismatches(const Frame& f, const DemoLayout& l, const char* volume) {
  int x, y, scale;
  DiscVolumePosition(&l, &x, &y, &scale);
  return TextMismatches(f, x, y, volume, COLOR_HEADING, COLOR_PANEL, scale);
}

int NoDiscMismatches(const Frame& f, int layout) {
  int wrong = 0;
  for (int line = 0; line < DISC_NO_DISC_LINES; ++line) {
    int x, y, scale;
    DiscNoDiscPosition(&DemoLayouts[layout], line, &x, &y, &scale);
    wrong += TextMismatches(f, x, y, DiscNoDiscText[layout][line],
                            line == 0 ? COLOR_WARNING : COLOR_TEXT, COLOR_PANEL, scale);
  }
  return wrong;
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpTestMachine(); }
};

TEST_F(DemoTest, BootsFromItsDiscAndShowsTitleControllersAndFiles) {
  DemoRun run = RunDemo("--iso " + kDemoIso);
  ASSERT_EQ(run.Status, 202) << run.Output;  // still running at the step limit
  EXPECT_EQ(run.Output.find("UMA:"), std::string::npos) << "unmapped accesses";
  EXPECT_NE(run.Output.find("!Boot file \"1ST_READ.BIN    \" loaded"), std::string::npos);
  const Frame& f = run.Picture;
  ASSERT_EQ(f.Width, 640);
  ASSERT_EQ(f.Height, 480);
  const DemoLayout& l = DemoLayouts[LAYOUT_FULL];

  EXPECT_EQ(TitleMismatches(f, l), 0);
  ExpectIndicators(f, l, {});
  EXPECT_EQ(StatusMismatches(f, l, 0, "BUTTONS 0xFFFF", COLOR_TEXT), 0);
  EXPECT_EQ(StatusMismatches(f, l, 1, "BUTTONS 0xFFFF", COLOR_TEXT), 0);

  // The cube, moved and projected by FTRV and lit by FIPR: a solid of a good size in
  // the middle of its panel, showing at least two faces in different shades.
  std::map<uint16_t, int> shades;
  int covered = 0;
  for (int y = l.Shape.Y + 20; y < l.Shape.Y + l.Shape.H - 20; ++y)
    for (int x = l.Shape.X + 2; x < l.Shape.X + l.Shape.W - 2; ++x)
      if (f.At(x, y) != COLOR_PANEL) ++covered, ++shades[f.At(x, y)];
  EXPECT_NE(f.At(l.Shape.X + l.Shape.W / 2, l.Shape.Y + 18 + (l.Shape.H - 37) / 2), COLOR_PANEL);
  EXPECT_GT(covered, 4000);
  EXPECT_LT(covered, 40000);
  int faces = 0;
  for (auto& [color, count] : shades) faces += count > 1000;
  EXPECT_GE(faces, 2);
  // A convex solid, its corners loaded as pairs of floats in the hardware's order: every
  // row and every column crosses the silhouette at most once (swapped pairs draw crossed
  // polygons instead).
  auto runs = [&](int x0, int y0, int dx, int dy, int count) {
    int n = 0;
    bool inside = false;
    for (int i = 0; i < count; ++i) {
      bool on = f.At(x0 + i * dx, y0 + i * dy) != COLOR_PANEL;
      n += on && !inside;
      inside = on;
    }
    return n;
  };
  for (int y = l.Shape.Y + 20; y < l.Shape.Y + l.Shape.H - 20; ++y)
    EXPECT_LE(runs(l.Shape.X + 2, y, 1, 0, l.Shape.W - 4), 1) << "row " << y;
  for (int x = l.Shape.X + 2; x < l.Shape.X + l.Shape.W - 2; ++x)
    EXPECT_LE(runs(x, l.Shape.Y + 20, 0, 1, l.Shape.H - 40), 1) << "column " << x;

  // The disc as the GD-ROM calls and the ISO9660 directory show it.
  EXPECT_EQ(VolumeMismatches(f, l, "KESTROVA_DEMO"), 0);
  const char* files[] = {"1ST_READ.BIN", "CONTROLS.TXT", "README.TXT", "SOURCES.TXT"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DiscFileMismatches(f, l, i, files[i]), 0) << files[i];
  EXPECT_EQ(TextMismatches(f, l.Disc.X + 8, l.Disc.Y + l.Disc.H - 16,
                           "README: Hello from the Kestrova demo disc!", RGB565(180, 230, 180),
                           COLOR_PANEL),
            0);
}

TEST_F(DemoTest, HeldKeysLightTheirIndicatorsOnBothControllers) {
  // Port 0: X = A, F = right trigger, H = up, S = X button.
  // Port 1: J = A, Y = left trigger, left arrow = left, I = Y button.
  DemoRun run = RunDemo("--iso " + kDemoIso + " --keys 0x2D,0x21,0x23,0x1F,0x24,0x15,0xCB,0x17");
  ASSERT_EQ(run.Status, 202) << run.Output;
  ASSERT_EQ(run.Picture.Width, 640);
  const DemoLayout& l = DemoLayouts[LAYOUT_FULL];
  ExpectIndicators(run.Picture, l,
                   {{0, IND_A},
                    {0, IND_RTRIG},
                    {0, IND_UP},
                    {0, IND_X},
                    {1, IND_A},
                    {1, IND_LTRIG},
                    {1, IND_LEFT},
                    {1, IND_Y}});
  EXPECT_EQ(StatusMismatches(run.Picture, l, 0, "BUTTONS 0xFBEB", COLOR_TEXT), 0);
  EXPECT_EQ(StatusMismatches(run.Picture, l, 1, "BUTTONS 0xFDBB", COLOR_TEXT), 0);
}

TEST_F(DemoTest, WithoutADiscItSaysHowToLoadOne) {
  DemoRun run = RunDemo("");
  ASSERT_EQ(run.Status, 202) << run.Output;
  ASSERT_EQ(run.Picture.Width, 640);
  EXPECT_EQ(NoDiscMismatches(run.Picture, LAYOUT_FULL), 0);
  EXPECT_NE(run.Output.find("@Only filesystem from an ISO image is supported"), std::string::npos);
}

TEST_F(DemoTest, StartSwitchesTo320x240) {
  DemoRun run = RunDemo("--iso " + kDemoIso + " --keys 0x2F");
  ASSERT_EQ(run.Status, 202) << run.Output;
  ASSERT_EQ(run.Picture.Width, 320);
  ASSERT_EQ(run.Picture.Height, 240);
  const DemoLayout& l = DemoLayouts[LAYOUT_SMALL];
  EXPECT_EQ(TitleMismatches(run.Picture, l), 0);
  ExpectIndicators(run.Picture, l, {{0, IND_START}});
  EXPECT_EQ(VolumeMismatches(run.Picture, l, "KESTROVA_DEMO"), 0);
  EXPECT_EQ(DiscFileMismatches(run.Picture, l, 0, "1ST_READ.BIN"), 0);
}

TEST_F(DemoTest, HoldingAPlusBPlusStartEndsTheProgramWithZero) {
  DemoRun run = RunDemo("--iso " + kDemoIso + " --keys 0x2D,0x2E,0x2F");
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("program terminated, return code 0x0"), std::string::npos);
}

// A frame as the run loop would present it now.
Frame CurrentFrame() {
  Frame f;
  f.Pixels.assign(640 * 480, 0);
  FrameSize size = ConvertFrame(f.Pixels.data(), 640 * 2, 640, 480);
  f.Width = 640;
  f.Height = 480;
  EXPECT_EQ(size.Width, 640);
  EXPECT_EQ(size.Height, 480);
  return f;
}

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DemoTest, TheDiscCarriesTheBootSectorInItsSystemArea) {
  std::vector<char> ipBin = ReadFile(kDemoDir + "/IP.BIN"), iso = ReadFile(kDemoIso);
  ASSERT_EQ(ipBin.size(), 32768u);
  ASSERT_GE(iso.size(), ipBin.size());
  EXPECT_TRUE(std::equal(ipBin.begin(), ipBin.end(), iso.begin()));
}

TEST_F(DemoTest, ADiscLoadedWhileItRunsAppearsInThePanel) {
  FreeIsoImage();
  ASSERT_EQ(LoadIpBin((kDemoDir + "/IP.BIN").c_str()), 1);
  EXPECT_EQ(std::string(IpBinHeader.title).substr(0, 14), "KESTROVA DEMO ");
  EXPECT_STREQ(IpBinHeader.areaSymbols, "JUE     ");
  EXPECT_STREQ(IpBinHeader.peripherals, "0199010 ");
  EXPECT_STREQ(IpBinHeader.bootFileName, "1ST_READ.BIN    ");
  ASSERT_EQ(LoadBootFile((kDemoDir + "/1ST_READ.BIN").c_str(), 2), 1);
  CpuState.PC = IpBinStartAddress;
  ASSERT_FALSE(RunUntilProgramExit(kSettledSteps));
  Frame before = CurrentFrame();
  EXPECT_EQ(NoDiscMismatches(before, LAYOUT_FULL), 0);
  // No plug-in is bound here, so the bus reports every button bit 0: no controller.
  const DemoLayout& l = DemoLayouts[LAYOUT_FULL];
  EXPECT_EQ(StatusMismatches(before, l, 0, " NOT CONNECTED", COLOR_WARNING), 0);

  // As "Load ISO Image..." does; then two seconds pass on the demo's clock, TMU2,
  // which counts down once per instruction.
  ASSERT_EQ(LoadIsoImage(kDemoIso.c_str()), 1);
  WriteLongWord(0xFFD80024, ReadLongWord(0xFFD80024) - 400000000u);
  ASSERT_FALSE(RunUntilProgramExit(2000000));
  Frame after = CurrentFrame();
  EXPECT_EQ(VolumeMismatches(after, l, "KESTROVA_DEMO"), 0);
  EXPECT_EQ(DiscFileMismatches(after, l, 0, "1ST_READ.BIN"), 0);
  FreeIsoImage();
}

}  // namespace
