/*
 * Keeps one controller plug-in library loaded at a time and routes calls to it through atomic
 * function pointers. Loading frees the previous library, opens the new one, checks the record it
 * fills in, and only then binds the exports, so a refused library is never called through the
 * bindings. The Controller_ functions read their pointer at each call and do nothing, print a line
 * or return 0 when it is null. Neither loading nor unloading calls CreateInputObject or
 * CloseInputObject: the caller does so, after a load and before an unload.
 */
#include "plugins/host/controller_host.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "services/message_output.h"
#include "services/settings.h"

namespace {

// The bindings are read on the emulation thread (GetDeviceState) while the GUI
// thread may poll; each is one pointer, swapped whole.
void* s_library = nullptr;
std::atomic<AboutExport> s_boundAbout{nullptr};
std::atomic<CreateInputObjectExport> s_boundCreateInputObject{nullptr};
std::atomic<PollControllerExport> s_boundPollController{nullptr};
std::atomic<GetDeviceStateExport> s_boundGetDeviceState{nullptr};
std::atomic<GetPeripheralsExport> s_boundGetPeripherals{nullptr};
std::atomic<SetDeviceStateExport> s_boundSetDeviceState{nullptr};
std::atomic<CloseInputObjectExport> s_boundCloseInputObject{nullptr};
std::atomic<ConfigureExport> s_boundConfigure{nullptr};
// The GUI-thread timer that polls a plug-in that asks for it (0: none).
int s_pollTimer = 0;

// Uses the quiet poll because a printed complaint would repeat at the timer's rate, 120 times a
// second.
void PollFromTimer() { ControllerQuietPoll(); }

constexpr const char* kLoadErrorCaption = "Controller Plugin Load Error";

template <typename Export>
Export FindExport(const char* name) {
  // The cast checks nothing: a plug-in whose export differs from the alias in controller_plugin.h
  // still binds, and the call is then undefined.
  return reinterpret_cast<Export>(PlatformFindExport(s_library, name));
}

// Binds one export; `missing` is printed when the library lacks it (null: silent).
template <typename Export>
void Bind(std::atomic<Export>& binding, const char* name, const char* missing) {
  Export found = FindExport<Export>(name);
  if (!found && missing) DebugPrint("%s", missing);
  // A null result is stored too, so the binding reflects the library now loaded.
  binding = found;
}

// A refused load: the quoted debug line, then the loader's reason on a line of its own;
// the box gives the text and the reason, the status bar the text alone. The formats
// are the fixed texts below, each with the path as its one argument.
void ReportRefusedLoad([[maybe_unused]] const char* debugFormat, const char* textFormat,
                       const char* path, const std::string& reason) {
  DebugPrint(debugFormat, path);
  DebugPrint("*reason: %s", reason.c_str());
  char text[MessageTextSize];
  std::snprintf(text, sizeof text, textFormat, path);
  // The text already contains the path, so it goes through "%s"; a percent sign in a file name is
  // then printed, not read as a format.
  ShowMessage(kLoadErrorCaption, MessageBoxIconStop, "%s\n%s", text, reason.c_str());
  SetStatusText(0, "%s", text);
}

}  // namespace

void LoadConfiguredControllerPlugin() {
  std::string path =
      ReadSettingText("Settings", "ControllerPlugin", "No Controller plugin specified. Doh!", 260);
  LoadControllerPlugin(path.c_str());
}

void LoadControllerPlugin(const char* path) {
  // Null and empty paths return before the unload below, so the current plug-in and its timer stay
  // as they are.
  if (!path || !*path) {
    if (Settings.ShowUnspecifiedPluginErrors) {
      ShowMessage("Plugin Error", MessageBoxIconStop, "%s", "No controller plugin specified");
      DebugPrint("@No controller plugin specified");
    }
    return;
  }

  // There is a single s_library and FindExport searches it, so the old library has to go first. If
  // the new one is then refused, no plug-in is bound.
  UnloadControllerPlugin();

  // A bare name is a file in the working directory, never a search of the
  // system's library folders.
  std::string file = std::strchr(path, '/') ? std::string(path) : "./" + std::string(path);
  // A path of "pad.so" is opened as "./pad.so"; one with a slash is used unchanged. The messages
  // show the path as it was given.
  s_library = PlatformLoadLibrary(file.c_str());
  if (!s_library) {
    ReportRefusedLoad("*Controller Plugin \" %s \" not loaded", "Controller Plugin '%s' not loaded",
                      path, PlatformLibraryError());
    return;
  }

  auto getPluginInfo = FindExport<GetPluginInfoExport>("GetPluginInfo");
  if (!getPluginInfo) {
    ReportRefusedLoad("*Plugin '%s' is not a valid Kestrova Plugin",
                      "Plugin '%s' is not a valid Kestrova Plugin", path, "GetPluginInfo missing");
    // The refused library stays in s_library with nothing bound; the next load or unload frees it.
    return;
  }

  ControllerPluginInfo info;
  // Zeroed so that a plug-in that leaves Type unset reads as 0 and is refused, since a controller
  // plug-in must report 2.
  std::memset(&info, 0, sizeof info);
  getPluginInfo(&info);
  if (info.Type != ControllerPluginType) {
    ReportRefusedLoad("*Plugin '%s' is not a Controller Plugin",
                      "Plugin '%s' is not a Controller plugin", path,
                      "plug-in type " + std::to_string(info.Type) + ", a controller plug-in is " +
                          std::to_string(ControllerPluginType));
    return;
  }

  Bind(s_boundAbout, "About", "*Link to Controller_About invalid");
  Bind(s_boundCreateInputObject, "CreateInputObject",
       "*Link to Controller_CreateInputObject invalid");
  Bind(s_boundPollController, "PollController", "*Link to Controller_PollController invalid");
  Bind(s_boundGetDeviceState, "GetDeviceState", "*Link to Controller_GetDeviceState invalid");
  Bind(s_boundGetPeripherals, "GetPeripherals", "*Link to Controller_GetPeripherals invalid");
  Bind(s_boundSetDeviceState, "SetDeviceState", "*Link to Controller_SetDeviceState invalid");
  Bind(s_boundCloseInputObject, "CloseInputObject", nullptr);
  Bind(s_boundConfigure, "Configure", nullptr);
  // Asked once per load and not kept as a binding. The timer needs both an answer of exactly 1 and
  // a bound PollController, so this comes after the binds.
  auto wantsPolling = FindExport<WantsPollingExport>("WantsPolling");
  if (wantsPolling && wantsPolling() == 1 && s_boundPollController.load())
    s_pollTimer = PlatformStartGuiTimer(ControllerPollHz, PollFromTimer);

  DebugPrint("Controller plugin \"%s\" loaded", path);
}

void UnloadControllerPlugin() {
  // The timer stops and the bindings empty before the library is freed, so that later calls find
  // null instead of an address in unloaded code.
  if (s_pollTimer) PlatformStopGuiTimer(s_pollTimer);
  s_pollTimer = 0;
  s_boundConfigure = nullptr;
  s_boundAbout = nullptr;
  s_boundCreateInputObject = nullptr;
  s_boundPollController = nullptr;
  s_boundGetDeviceState = nullptr;
  s_boundGetPeripherals = nullptr;
  s_boundSetDeviceState = nullptr;
  s_boundCloseInputObject = nullptr;
  if (s_library) {
    PlatformFreeLibrary(s_library);
    s_library = nullptr;
  }
}

void Controller_About() {
  if (AboutExport about = s_boundAbout.load())
    about();
  else
    DebugPrint("Contoller_About Unavailable");
}

void Controller_CreateInputObject(PlatformWindow window, void* instance) {
  // The returned code is dropped and the bindings stay in place when creation fails; telling the
  // user is left to the plug-in.
  if (CreateInputObjectExport create = s_boundCreateInputObject.load()) create(window, instance);
}

void Controller_PollController() {
  if (PollControllerExport poll = s_boundPollController.load())
    poll();
  else
    DebugPrint("Contoller_PollController Unavailable");
}

uint64_t Controller_GetDeviceState(uint32_t port, uint32_t unit) {
  // Loaded once into a local, so the pointer tested is the one called even if the GUI thread
  // clears the binding in between.
  GetDeviceStateExport get = s_boundGetDeviceState.load(std::memory_order_acquire);
  return get ? get(port, unit) : 0;
}

int Controller_GetPeripherals(uint32_t port, uint32_t unit) {
  GetPeripheralsExport get = s_boundGetPeripherals.load();
  return get ? get(port, unit) : 0;
}

void Controller_SetDeviceState(uint32_t first, uint32_t second) {
  if (SetDeviceStateExport set = s_boundSetDeviceState.load()) set(first, second);
}

void Controller_CloseInputObject() {
  // Unloading empties this binding without calling it, so a plug-in's own shutdown has to be
  // requested first.
  if (CloseInputObjectExport close = s_boundCloseInputObject.load()) close();
}

void Controller_Configure(PlatformWindow window) {
  if (ConfigureExport configure = s_boundConfigure.load()) configure(window);
}

bool Controller_CanConfigure() { return s_boundConfigure.load() != nullptr; }

bool Controller_PolledByTimer() { return s_pollTimer != 0; }

void ControllerKeyDown() { Controller_PollController(); }

void ControllerKeyUp() {
  // 0x0000FFFF sets all sixteen button bits, which means released, and leaves both trigger bytes
  // at 0.
  Controller_SetDeviceState(0x0000FFFF, 0);
  // Without a poll export a key-up stays silent, as it always was.
  ControllerQuietPoll();
}

void ControllerQuietPoll() {
  if (PollControllerExport poll = s_boundPollController.load()) poll();
}
