// Shared set-up of the media fuzzers: a machine on the headless backend, settings in
// a private temporary folder, no debug list kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Once per process.
void SetUpFuzzMachine();
// The private folder (settings file, scratch files).
const std::string& FuzzDirectory();
// Writes `size` bytes to `path`; aborts when it cannot.
void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);
