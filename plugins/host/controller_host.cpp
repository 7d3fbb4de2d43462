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
void* Library = nullptr;
std::atomic<AboutExport> BoundAbout{nullptr};
std::atomic<CreateInputObjectExport> BoundCreateInputObject{nullptr};
std::atomic<PollControllerExport> BoundPollController{nullptr};
std::atomic<GetDeviceStateExport> BoundGetDeviceState{nullptr};
std::atomic<GetPeripheralsExport> BoundGetPeripherals{nullptr};
std::atomic<SetDeviceStateExport> BoundSetDeviceState{nullptr};
std::atomic<CloseInputObjectExport> BoundCloseInputObject{nullptr};
std::atomic<ConfigureExport> BoundConfigure{nullptr};
// The GUI-thread timer that polls a plug-in that asks for it (0: none).
int PollTimer = 0;

void PollFromTimer() { ControllerQuietPoll(); }

constexpr const char* LoadErrorCaption = "Controller Plugin Load Error";

template <typename Export>
Export FindExport(const char* name) {
  return reinterpret_cast<Export>(PlatformFindExport(Library, name));
}

// Binds one export; `missing` is printed when the library lacks it (null: silent).
template <typename Export>
void Bind(std::atomic<Export>& binding, const char* name, const char* missing) {
  Export found = FindExport<Export>(name);
  if (!found && missing) DebugPrint("%s", missing);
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
  ShowMessage(LoadErrorCaption, MessageBoxIconStop, "%s\n%s", text, reason.c_str());
  SetStatusText(0, "%s", text);
}

}  // namespace

void LoadConfiguredControllerPlugin() {
  std::string path =
      ReadSettingText("Settings", "ControllerPlugin", "No Controller plugin specified. Doh!", 260);
  LoadControllerPlugin(path.c_str());
}

void LoadControllerPlugin(const char* path) {
  if (!path || !*path) {
    if (Settings.ShowUnspecifiedPluginErrors) {
      ShowMessage("Plugin Error", MessageBoxIconStop, "%s", "No controller plugin specified");
      DebugPrint("@No controller plugin specified");
    }
    return;
  }

  UnloadControllerPlugin();

  // A bare name is a file in the working directory, never a search of the
  // system's library folders.
  std::string file = std::strchr(path, '/') ? std::string(path) : "./" + std::string(path);
  Library = PlatformLoadLibrary(file.c_str());
  if (!Library) {
    ReportRefusedLoad("*Controller Plugin \" %s \" not loaded", "Controller Plugin '%s' not loaded",
                      path, PlatformLibraryError());
    return;
  }

  auto getPluginInfo = FindExport<GetPluginInfoExport>("GetPluginInfo");
  if (!getPluginInfo) {
    ReportRefusedLoad("*Plugin '%s' is not a valid Kestrova Plugin",
                      "Plugin '%s' is not a valid Kestrova Plugin", path, "GetPluginInfo missing");
    return;
  }

  ControllerPluginInfo info;
  std::memset(&info, 0, sizeof info);
  getPluginInfo(&info);
  if (info.Type != ControllerPluginType) {
    ReportRefusedLoad("*Plugin '%s' is not a Controller Plugin",
                      "Plugin '%s' is not a Controller plugin", path,
                      "plug-in type " + std::to_string(info.Type) + ", a controller plug-in is " +
                          std::to_string(ControllerPluginType));
    return;
  }

  Bind(BoundAbout, "About", "*Link to Controller_About invalid");
  Bind(BoundCreateInputObject, "CreateInputObject",
       "*Link to Controller_CreateInputObject invalid");
  Bind(BoundPollController, "PollController", "*Link to Controller_PollController invalid");
  Bind(BoundGetDeviceState, "GetDeviceState", "*Link to Controller_GetDeviceState invalid");
  Bind(BoundGetPeripherals, "GetPeripherals", "*Link to Controller_GetPeripherals invalid");
  Bind(BoundSetDeviceState, "SetDeviceState", "*Link to Controller_SetDeviceState invalid");
  Bind(BoundCloseInputObject, "CloseInputObject", nullptr);
  Bind(BoundConfigure, "Configure", nullptr);
  auto wantsPolling = FindExport<WantsPollingExport>("WantsPolling");
  if (wantsPolling && wantsPolling() == 1 && BoundPollController.load())
    PollTimer = PlatformStartGuiTimer(ControllerPollHz, PollFromTimer);

  DebugPrint("Controller plugin \"%s\" loaded", path);
}

void UnloadControllerPlugin() {
  if (PollTimer) PlatformStopGuiTimer(PollTimer);
  PollTimer = 0;
  BoundConfigure = nullptr;
  BoundAbout = nullptr;
  BoundCreateInputObject = nullptr;
  BoundPollController = nullptr;
  BoundGetDeviceState = nullptr;
  BoundGetPeripherals = nullptr;
  BoundSetDeviceState = nullptr;
  BoundCloseInputObject = nullptr;
  if (Library) {
    PlatformFreeLibrary(Library);
    Library = nullptr;
  }
}

void Controller_About() {
  if (AboutExport about = BoundAbout.load())
    about();
  else
    DebugPrint("Contoller_About Unavailable");
}

void Controller_CreateInputObject(PlatformWindow window, void* instance) {
  if (CreateInputObjectExport create = BoundCreateInputObject.load()) create(window, instance);
}

void Controller_PollController() {
  if (PollControllerExport poll = BoundPollController.load())
    poll();
  else
    DebugPrint("Contoller_PollController Unavailable");
}

uint64_t Controller_GetDeviceState(uint32_t port, uint32_t unit) {
  GetDeviceStateExport get = BoundGetDeviceState.load(std::memory_order_acquire);
  return get ? get(port, unit) : 0;
}

int Controller_GetPeripherals(uint32_t port, uint32_t unit) {
  GetPeripheralsExport get = BoundGetPeripherals.load();
  return get ? get(port, unit) : 0;
}

void Controller_SetDeviceState(uint32_t first, uint32_t second) {
  if (SetDeviceStateExport set = BoundSetDeviceState.load()) set(first, second);
}

void Controller_CloseInputObject() {
  if (CloseInputObjectExport close = BoundCloseInputObject.load()) close();
}

void Controller_Configure(PlatformWindow window) {
  if (ConfigureExport configure = BoundConfigure.load()) configure(window);
}

bool Controller_CanConfigure() { return BoundConfigure.load() != nullptr; }

bool Controller_PolledByTimer() { return PollTimer != 0; }

void ControllerKeyDown() { Controller_PollController(); }

void ControllerKeyUp() {
  Controller_SetDeviceState(0x0000FFFF, 0);
  // Without a poll export a key-up stays silent, as it always was.
  ControllerQuietPoll();
}

void ControllerQuietPoll() {
  if (PollControllerExport poll = BoundPollController.load()) poll();
}
