/*
 * Joins the emulated serial port either to a pseudo-terminal or to two in-memory buffers that the
 * console window empties and fills. ConnectSerialPort makes the choice and falls back to the
 * buffers if no pseudo-terminal can be opened. Program output collects in one buffer until the
 * window takes it, and typed text queues in the other; one mutex guards both.
 */
#include "shell/serial_console.h"

#include <deque>
#include <mutex>

#include "machine/serial.h"
#include "platform/serial_line.h"
#include "services/message_output.h"
#include "services/settings.h"

namespace {

constexpr size_t kOutputRoom = 1 << 20;

std::mutex s_lock;  // the emulation thread sends and receives, the window takes and types
std::string s_output;
std::deque<char> s_input;
int s_ptyFd = -1;
std::string s_ptyPath;

bool WindowSend(uint8_t byte) {
  std::lock_guard<std::mutex> lock(s_lock);
  if (s_output.size() >= kOutputRoom) return false;
  s_output += char(byte);
  return true;
}

bool WindowReceive(uint8_t& byte) {
  std::lock_guard<std::mutex> lock(s_lock);
  if (s_input.empty()) return false;
  byte = uint8_t(s_input.front());
  s_input.pop_front();
  return true;
}

}  // namespace

void ConnectSerialPort() {
  if (Settings.SerialPty == 1) {
    std::string path;
    s_ptyFd = PlatformOpenPseudoTerminal(path);
    if (s_ptyFd >= 0) {
      s_ptyPath = path;
      SetSerialFileEnds(s_ptyFd, s_ptyFd);
      DebugPrint("serial port on %s", path.c_str());
      return;
    }
    DebugPrint("*no pseudo-terminal for the serial port: %s", path.c_str());
    SetStatusText(0, "No pseudo-terminal for the serial port: %s", path.c_str());
  }
  // Static because the port is given its address, which has to outlive this call.
  static const SerialHostEnd window = {WindowSend, WindowReceive};
  SetSerialHostEnd(&window);
}

void DisconnectSerialPort() {
  // The port lets go of its ends before the file is closed and the buffers are emptied.
  SetSerialHostEnd(nullptr);
  PlatformCloseSerialFile(s_ptyFd);
  s_ptyFd = -1;
  s_ptyPath.clear();
  std::lock_guard<std::mutex> lock(s_lock);
  s_output.clear();
  s_input.clear();
}

const std::string& SerialPtyPath() { return s_ptyPath; }

std::string TakeSerialOutput() {
  std::lock_guard<std::mutex> lock(s_lock);
  std::string text;
  // The swap empties the buffer under the lock without copying the text.
  text.swap(s_output);
  return text;
}

void TypeSerialInput(const std::string& text) {
  std::lock_guard<std::mutex> lock(s_lock);
  s_input.insert(s_input.end(), text.begin(), text.end());
}
