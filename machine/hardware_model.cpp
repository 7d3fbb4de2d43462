/*
 * Holds the active machine model and converts between models and their names, with Simple for
 * null, blank or unknown text.
 */
#include "machine/hardware_model.h"

#include <strings.h>

#include <string>

HardwareModelKind ActiveHardwareModel = HardwareModelKind::Simple;

HardwareModelKind ParseHardwareModel(const char* text) {
  std::string name = text ? text : "";
  size_t first = name.find_first_not_of(" \t");
  size_t last = name.find_last_not_of(" \t");
  // All-blank text leaves first at npos, which would make substr throw.
  name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
  return strcasecmp(name.c_str(), "Console") == 0 ? HardwareModelKind::Console
                                                  : HardwareModelKind::Simple;
}

const char* HardwareModelName(HardwareModelKind model) {
  return model == HardwareModelKind::Console ? "Console" : "Simple";
}
