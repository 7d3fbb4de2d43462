// Shared inside the Qt front end.
#pragma once

#include <QPixmap>
#include <QRect>
#include <functional>

#include "shell/window_services.h"

class QStatusBar;
class QLabel;
class QKeyEvent;

// Runs `call` on the GUI thread later; returns at once. Safe from any thread.
void PostToGui(std::function<void()> call);

// The bitmap of a resource number (155, 158, 175); null when unknown.
QPixmap ResourceBitmap(int resource);

// Main window (main_window.cpp).
PlatformWindow QtCreateMainWindow(const MainWindowRequest& request);
void QtShowMainWindow(PlatformWindow window);
void QtSetCaption(PlatformWindow window, const char* caption);
void QtSetMenuItemState(PlatformWindow window, int id, bool checked, bool enabled);
bool QtShowSplash(int bitmapResource);
void QtCloseSplash();
bool QtCreateStatusBar();
void QtSetStatusText(int pane, const char* text);
void QtDestroyMainWindow();
// The picture area (the client area frames are drawn into); safe from any thread.
void QtPictureSize(int* width, int* height);
void QtPictureChanged();
// The shortest time between two repaints of the picture, in milliseconds.
int QtPictureRepaintInterval();
void QtSetPictureOptions(PlatformWindow window, const PictureOptions& options);
bool QtGetWindowPlacement(PlatformWindow window, WindowPlacement& placement);
// Where a frame of `frame` pixels goes in a picture area of `area` pixels.
QRect PictureTarget(QSize frame, QSize area, PictureScaling scaling);

// Qt's own settings store kept out of the user's folders (front_end.cpp).
void KeepQtSettingsPrivate();
void DropQtSettings();
// The PC scan code of a key event, or -1.
int QtKeyScanCode(const QKeyEvent* event);

// Form dialogs and GUI-thread timers (form_dialogs.cpp).
void QtRunFormDialog(PlatformWindow owner, FormDialog& dialog);
void QtSetGuiTimer(int id, int hz);

// Dialogs (dialogs.cpp).
int QtMessageBox(const char* caption, const char* text, unsigned style);
bool QtChooseFile(PlatformWindow owner, const OpenFileRequest& request, std::string& path);
bool QtOpenDocument(const char* path);
void QtRunDialog(PlatformWindow owner, Dialog& dialog);

// Debug output (debug_output.cpp).
void QtDebugListChanged();
bool QtCreateDebugConsole(PlatformWindow owner, void (*closedByUser)());
void QtShowDebugConsole();
void QtDestroyDebugConsole();

// Serial console (serial_console.cpp).
void QtShowSerialConsole();
