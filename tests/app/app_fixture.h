// A fresh program directory for each test, the program's global state put back to
// how a new process has it, and helpers to make media and plug-in folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

class AppTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Start-up in the program directory with this command line.
  void StartUp(const char* commandLine = "");
  // Start-up with a settings file that turns the splash and the unspecified-BIOS and
  // plug-in messages off, and the records cleared afterwards.
  void QuietStartUp(const std::string& extraSettings = "");

  const std::string& Dir() const { return dir_; }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  void WriteSettings(const std::string& text) const { WriteFile("Kestrova.ini", text); }
  std::string SettingsText() const { return ReadFile("Kestrova.ini"); }
  void MakeFolder(const std::string& name) const;

  // A BIOS image: "KABUTO" at 0x7C1 and the version text at 0x7C8.
  static std::string BiosImage(const std::string& version);
  // An IP.BIN from our own builder, whose bootstrap jumps to 0x8C010000.
  static std::string IpBin(const std::string& title = "KESTROVA TEST", bool valid = true);
  // A program that ends at the program-exit address with `code` in R0.
  static std::string ExitProgram(uint8_t code);
  // A program that branches to itself for ever.
  static std::string EndlessProgram();
  // Copies a test plug-in into `folder` under `name`; returns the new path.
  std::string InstallPad(const std::string& folder, const char* source,
                         const std::string& name) const;

  // Everything in the debug list, and the records since the last Clear.
  static std::vector<std::string> Lines();
  static bool HasLine(const std::string& line);
  static std::vector<HeadlessMessageBoxRecord> Boxes();
  static std::vector<std::string> StatusTexts(int pane);
  static void ClearRecords();

 private:
  std::string dir_;
  std::string previousDirectory_;
};

// Words as little-endian bytes.
std::string Words(std::initializer_list<uint16_t> words);
