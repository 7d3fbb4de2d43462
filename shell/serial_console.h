// The emulator's end of the serial port: the "Serial Console" window's buffers, or a
// pseudo-terminal when the setting SerialPty is 1.
#pragma once

#include <string>

// At start-up, after the settings are read: connects the port. With SerialPty=1 it
// opens the pseudo-terminal (start-up then shows its path in the status bar).
void ConnectSerialPort();
// At shutdown, after the emulation has stopped.
void DisconnectSerialPort();
// The pseudo-terminal's path, empty when the window is the port's end.
const std::string& SerialPtyPath();

// The window's side, on the GUI thread. Text sent since the last call (it waits here
// while the window is closed; when a megabyte waits the emulated transmitter waits).
std::string TakeSerialOutput();
// Bytes typed into the window, received by the program in order.
void TypeSerialInput(const std::string& text);
