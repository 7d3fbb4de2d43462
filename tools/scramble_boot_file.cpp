// scramble-boot-file: turns a plain boot file into the scrambled form the boot ROM
// reads (the exact inverse of the descrambler), or back with --unscramble.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/boot_file.h"

// Loads the whole input into memory, converts it into a second buffer of equal size in the chosen
// direction, and writes that out. The input is read completely before the output is truncated.
// Exit status is 2 for bad usage and 1 for a file error.
int main(int argc, char** argv) {
  bool unscramble = false;
  const char* paths[2] = {nullptr, nullptr};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unscramble") == 0) {
      unscramble = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "scramble-boot-file: unknown option %s\n", argv[i]);
      // Any count other than 2 leads to the usage text, so 3 marks a bad command line.
      count = 3;
      break;
    } else if (count < 2) {
      paths[count++] = argv[i];
    } else {
      count = 3;
    }
  }
  if (count != 2) {
    std::fprintf(stderr, "usage: scramble-boot-file [--unscramble] INPUT OUTPUT\n");
    return 2;
  }
  std::ifstream in(paths[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scramble-boot-file: cannot open %s\n", paths[0]);
    return 1;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // ScrambleBootFile gets no output size, so this buffer must be sized before the call.
  std::vector<uint8_t> output(input.size());
  if (unscramble)
    DescrambleBootFile(input.data(), input.size(), output.data(), output.size());
  else
    ScrambleBootFile(input.data(), input.size(), output.data());
  std::ofstream out(paths[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(output.data()), std::streamsize(output.size()));
  // Close first, so that errors from the final flush reach the test.
  out.close();
  if (!out) {
    std::fprintf(stderr, "scramble-boot-file: could not write %s\n", paths[1]);
    return 1;
  }
  return 0;
}
