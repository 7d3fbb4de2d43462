// make-ipbin: writes an IP.BIN whose header holds the given fields and whose
// bootstrap at 0x300 jumps to the boot file at 0x8C010000.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "media/ip_bin.h"

namespace {

// Parses the command line into an IpBinBuildFields, has BuildIpBin turn that into the image bytes,
// and writes them to the output path. The output is opened only after parsing and building have
// both succeeded, so an earlier failure leaves an existing file untouched. Exit status is 2 for a
// bad command line, 1 for a failed build or write, and 0 for success or help.
void Usage() {
  std::fprintf(stderr,
               "usage: make-ipbin [options] OUTPUT\n"
               "  --title TEXT            software title (128)\n"
               "  --boot-file NAME        boot file name (16), default 1ST_READ.BIN\n"
               "  --company TEXT          software maker (16)\n"
               "  --product-number TEXT   (10)\n"
               "  --product-version TEXT  (6)\n"
               "  --release-date TEXT     (16)\n"
               "  --area TEXT             area symbols (8)\n"
               "  --peripherals TEXT      peripheral code (8)\n"
               "  --device-info TEXT      medium name (6), default GD-ROM\n"
               "  --disc N/M              this disc and the number of discs, default 1/1\n"
               "  --checksum TEXT         check value (4), default computed\n"
               "  --hardware-id TEXT      default \"SEGA SEGAKATANA \"\n"
               "  --maker-id TEXT         default \"SEGA ENTERPRISES\"\n"
               "  --size BYTES            file size, default 32768\n");
}

}  // namespace

int main(int argc, char** argv) {
  IpBinBuildFields fields;
  const char* output = nullptr;
  // Each row ties an option to the string in fields that it overwrites, so a new text option needs
  // only a row here and a usage line.
  struct Option {
    const char* name;
    std::string* field;
  } options[] = {
      {"--title", &fields.Title},
      {"--boot-file", &fields.BootFileName},
      {"--company", &fields.Company},
      {"--product-number", &fields.ProductNumber},
      {"--product-version", &fields.ProductVersion},
      {"--release-date", &fields.ReleaseDate},
      {"--area", &fields.AreaSymbols},
      {"--peripherals", &fields.Peripherals},
      {"--device-info", &fields.DeviceInfo},
      {"--checksum", &fields.Checksum},
      {"--hardware-id", &fields.HardwareId},
      {"--maker-id", &fields.MakerId},
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      Usage();
      return 0;
    }
    // A lone "-" is taken as an output file name, not as an option.
    if (arg[0] != '-' || arg[1] == '\0') {
      if (output) {
        std::fprintf(stderr, "make-ipbin: more than one output file given\n");
        return 2;
      }
      output = arg;
      continue;
    }
    // This runs before the name is looked up, so an unknown option in last place is also reported
    // as needing a value.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "make-ipbin: %s needs a value\n", arg);
      return 2;
    }
    // The next argument is consumed even if it starts with a dash: "--title --area" sets the title
    // to "--area". When an option is repeated, the last value wins.
    const char* value = argv[++i];
    bool known = false;
    for (const Option& o : options) {
      if (std::strcmp(arg, o.name) == 0) {
        *o.field = value;
        known = true;
      }
    }
    if (known) continue;
    if (std::strcmp(arg, "--disc") == 0) {
      const char* slash = std::strchr(value, '/');
      if (!slash) {
        std::fprintf(stderr, "make-ipbin: --disc wants N/M, not \"%s\"\n", value);
        return 2;
      }
      // Both halves stay text: "2/3" gives DiscNumber "2" and DiscCount "3".
      fields.DiscNumber.assign(value, slash);
      fields.DiscCount = slash + 1;
    } else if (std::strcmp(arg, "--size") == 0) {
      char* end = nullptr;
      // Base 0 accepts decimal, hex and octal, so 32768, 0x8000 and 0100000 are the same size.
      unsigned long size = std::strtoul(value, &end, 0);
      // Rejects text without digits, trailing characters as in "32k", and sizes above 16 MiB,
      // which also keeps the cast to uint32_t lossless.
      if (end == value || *end != '\0' || size > 0x1000000) {
        std::fprintf(stderr, "make-ipbin: bad size \"%s\"\n", value);
        return 2;
      }
      fields.Size = uint32_t(size);
    } else {
      std::fprintf(stderr, "make-ipbin: unknown option %s\n", arg);
      Usage();
      return 2;
    }
  }
  if (!output) {
    Usage();
    return 2;
  }
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildIpBin(fields, image, error)) {
    std::fprintf(stderr, "make-ipbin: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  // Closing flushes the buffer, so the test below sees late write errors as well as a failed open,
  // whose error state persists.
  out.close();
  if (!out) {
    std::fprintf(stderr, "make-ipbin: could not write %s\n", output);
    return 1;
  }
  return 0;
}
