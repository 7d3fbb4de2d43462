// The Qt 6 Widgets front end: the QApplication, the platform layer's user-interface,
// display-surface and keyboard backends, and the shell's window services.
#pragma once

class QWidget;

// Creates the application (QApplication takes its own options out of argv) and
// installs every backend. Call once, on the thread that becomes the GUI thread.
void StartQtFrontEnd(int& argc, char** argv);
// Takes the backends out again and destroys the windows and the application.
void StopQtFrontEnd();

// The main window, once created (the parent for the debugger's windows).
QWidget* QtMainWindow();
// Moves a window beside the main window rather than over its picture (the consoles).
void PlaceBesideMainWindow(QWidget* window);

// A list view of the debug output list that takes the lines in batches, so that it
// stays responsive however many lines arrive. It follows the list's selection.
QWidget* CreateDebugOutputView(QWidget* parent);

// SetDebugListListener: platform/host.h.

// Processes the events waiting now, including calls handed over by other threads
// (for tests and for the splash screen).
void ProcessQtEvents();
