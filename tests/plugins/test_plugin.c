/* A small controller plug-in for the host tests, built in several variants:
   TEST_PLUGIN_TYPE sets the Type it reports, NO_PLUGIN_INFO and NO_SET_DEVICE_STATE
   leave those exports out, WANTS_POLLING adds the optional Configure and WantsPolling
   (which returns WANTS_POLLING). Loading and freeing are logged to the environment
   variable KESTROVA_TEST_PLUGIN_LOG, so a test can see the order. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct {
  char Name[256];
  uint32_t Number;
  uint32_t Type;
} ControllerPluginInfo;

static uint32_t s_first = 0x1111FFFF, s_second = 0x22220000;

/* Calls made to this instance, read by the tests through dlsym. */
EXPORT int TestPluginAboutCalls, TestPluginPollCalls, TestPluginCreateCalls, TestPluginCloseCalls;
EXPORT int TestPluginConfigureCalls;
EXPORT void* TestPluginCreateWindow;
EXPORT void* TestPluginConfigureWindow;

static void Log(const char* event) {
  const char* old = getenv("KESTROVA_TEST_PLUGIN_LOG");
  char text[1024];
  size_t used = 0;
  if (old) {
    used = strlen(old);
    if (used > sizeof text - 64) used = sizeof text - 64;
    memcpy(text, old, used);
  }
  text[used] = 0;
  strcat(text, event);
  strcat(text, " " TEST_PLUGIN_NAME ";");
  setenv("KESTROVA_TEST_PLUGIN_LOG", text, 1);
}

__attribute__((constructor)) static void Loaded(void) { Log("load"); }
__attribute__((destructor)) static void Freed(void) { Log("free"); }

#ifndef NO_PLUGIN_INFO
EXPORT ControllerPluginInfo* GetPluginInfo(ControllerPluginInfo* info) {
  /* The host hands over a zeroed record. */
  for (size_t i = 0; i < sizeof *info; ++i)
    if (((const unsigned char*)info)[i] != 0) return info;
  strcpy(info->Name, TEST_PLUGIN_NAME);
  info->Number = 7;
  info->Type = TEST_PLUGIN_TYPE;
  return info;
}
#endif

EXPORT int About(void) { return ++TestPluginAboutCalls; }

EXPORT int32_t CreateInputObject(void* window, void* instance) {
  (void)instance;
  TestPluginCreateWindow = window;
  ++TestPluginCreateCalls;
  return 0;
}

EXPORT int PollController(void) {
  ++TestPluginPollCalls;
  s_first &= ~0x0008u; /* Start pressed at every poll */
  return 0;
}

EXPORT uint64_t GetDeviceState(uint32_t port, uint32_t unit) {
  return ((uint64_t)s_second << 32 | s_first) + port * 0x10000000ull + unit * 0x100000000ull;
}

EXPORT int GetPeripherals(uint32_t port, uint32_t unit) { return port == 0 && unit == 0; }

#ifndef NO_SET_DEVICE_STATE
EXPORT int SetDeviceState(uint32_t first, uint32_t second) {
  s_first = first;
  s_second = second;
  return 0;
}
#endif

EXPORT void CloseInputObject(void) { ++TestPluginCloseCalls; }

#ifdef WANTS_POLLING
EXPORT int Configure(void* window) {
  TestPluginConfigureWindow = window;
  return ++TestPluginConfigureCalls;
}

EXPORT int WantsPolling(void) { return WANTS_POLLING; }
#endif
