/*
 * Defines two front-end globals, null until something sets them.
 */
#include "platform/host.h"

PlatformWindow MainWindow = nullptr;
void (*SetCaptionHook)(const char* caption) = nullptr;
