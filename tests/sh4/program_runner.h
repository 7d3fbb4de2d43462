// Running the compiled SH-4 test programs and reading what they computed: R0 followed by
// the result words, from the emulator, from the same source built for the host, or from
// the Linux variant under qemu-sh4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/hardware_model.h"

constexpr uint32_t ProgramLoadAddress = 0x8C010000;
constexpr uint32_t ProgramResultAddress = 0x8C800000;

// What the host build computes.
std::vector<uint32_t> HostOutcome(uint32_t (*host)());

// Loads the image at `path` to 0x8C010000 on a fresh test machine of `model`, PC there.
bool LoadProgramImage(const std::string& path, HardwareModelKind model = HardwareModelKind::Simple);
// Loads the image at `path` to 0x8C010000 on a fresh test machine of `model` and runs
// the emulation thread for at most `maxSteps` steps. True when it reached the program
// exit; a missing image or a program that stops elsewhere is a test failure.
bool LoadAndRunProgram(const std::string& path, uint64_t maxSteps,
                       HardwareModelKind model = HardwareModelKind::Simple);

// What the emulated program left: R0 of the active bank and the words at 0x8C800000.
std::vector<uint32_t> EmulatedOutcome();

// What the Linux variant prints when `qemu` runs it; a run that fails is a test failure.
std::vector<uint32_t> QemuOutcome(const std::string& qemu, const std::string& program);

// Every word that differs is a failure of its own.
void ExpectSameOutcome(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual,
                       const char* who);
