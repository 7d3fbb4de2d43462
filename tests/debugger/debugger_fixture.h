// A headless machine with the debugger's window requests recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "debugger/console.h"
#include "debugger/disassembler.h"
#include "debugger/disassembly_window.h"
#include "debugger/register_views.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/elf_loader.h"
#include "media/ip_bin.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "services/message_output.h"
#include "tests/support/test_machine.h"

// Names of the host requests made, in order ("disassembly", "memory", "registers",
// "close console", "end program", "readme").
inline std::vector<std::string> HostRequests;

class DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    IpBinLoaded = 0;
    BootFileLoaded = 0;
    IpBinSize = 0;
    BootFileSize = 0;
    IpBinHeader = IpBinHeaderRecord{};
    LoadedElfProgram = ElfProgramRecord{};
    ElfLoaded = 0;
    DisassemblyAddress = 0;
    NewestDisassemblyWindow = nullptr;
    CurrentRegisterSheet = nullptr;
    HostRequests.clear();
    static const DebuggerHostRecord host = {
        [] { HostRequests.push_back("disassembly"); },
        [] { HostRequests.push_back("memory"); },
        [] { HostRequests.push_back("registers"); },
        [] { HostRequests.push_back("close console"); },
        [] { HostRequests.push_back("end program"); },
        [] { HostRequests.push_back("readme"); },
        nullptr,
    };
    InstallDebuggerHost(&host);
  }
  void TearDown() override {
    StopEmulation(false);
    InstallDebuggerHost(nullptr);
    LoadedElfProgram = ElfProgramRecord{};
    ElfLoaded = 0;
    NewestDisassemblyWindow = nullptr;
    CurrentRegisterSheet = nullptr;
  }

  static std::vector<std::string> Lines() { return PlatformDebugListLines(); }
  // The lines added since `count` lines were in the list.
  static std::vector<std::string> LinesFrom(size_t count) {
    std::vector<std::string> lines = Lines();
    return {lines.begin() + std::min(count, lines.size()), lines.end()};
  }
  // An ELF program's symbols, as LoadElfProgram keeps them: functions (2), an object
  // (1) under the uncached view, a file symbol (4), two names at one address.
  static void UseSymbols() {
    LoadedElfProgram.Symbols = {{"main", 0x8C000004, 8, 2},
                                {"counter", 0xAC000008, 4, 1},
                                {"crt0.S", 0x8C000000, 0, 4},
                                {"alias", 0x8C000004, 0, 2},
                                {"far", 0x8C100000, 4, 2}};
    ElfLoaded = 1;
  }
};
