// The GDB remote serial protocol over TCP: one client at a time, the program stopped
// until gdb continues it. Listens on 127.0.0.1 unless another address is asked for
// (the protocol has no authentication: anyone who reaches the port controls the
// program and can read and write its memory).
#pragma once

#include <cstdint>
#include <string>

constexpr const char* GdbDefaultAddress = "127.0.0.1";

enum class GdbServerEnd {
  Killed,    // gdb's "kill": the program is stopped
  Exited,    // the program reached its exit and gdb was told
  Detached,  // gdb detached: the program runs on
  Stopped,   // RequestGdbServerStop
  Failed,    // the socket could not be set up (the reason is in `error`)
};

struct GdbServerOptions {
  std::string Address = GdbDefaultAddress;
  uint16_t Port = 0;  // 0: a free port chosen by the system
  // Called once the socket listens, with the port in use.
  void (*Listening)(const char* address, uint16_t port) = nullptr;
};

// Serves clients one after another until one of the ends above; a client that
// vanishes or breaks the protocol is dropped and the next one awaited. Blocking.
GdbServerEnd RunGdbServer(const GdbServerOptions& options, std::string& error);

// Ends RunGdbServer from another thread (within a fraction of a second).
void RequestGdbServerStop();

// For the emulator window: the server on a thread of its own. False (with the reason)
// when the port cannot be opened; a running server is stopped first.
bool StartGdbServerThread(uint16_t port, std::string& error);
void StopGdbServerThread();
// The port the thread's server listens on, 0 when none runs.
uint16_t GdbServerThreadPort();

// The Debug menu's "GDB Server..." and kestrova-debug's start-up: the thread's server on
// `port`, kept as GdbPort in the settings so that the next start listens again. False,
// with the reason in `error`, when the port cannot be opened.
bool StartGdbServerSetting(uint16_t port, std::string& error);
// Stops the thread's server and writes GdbPort 0.
void StopGdbServerSetting();
// The status line of the dialog: "Listening on 127.0.0.1:1234" or "Stopped".
std::string GdbServerStatusText();

// The program as a connected gdb sees it, for the debug console.
enum class GdbHoldKind {
  None,     // no client
  Stopped,  // gdb holds the program stopped and reads and writes it at will
  Running,  // gdb continued it and waits for the stop
};
GdbHoldKind GdbHold();

// One lock for whoever drives the machine from outside the emulation thread: the
// server's thread around each packet and each stop it reports, the debug console around
// its run buttons. False when the other side kept it for two seconds (a message box of
// a step waits for its answer, say): the caller then leaves the machine alone.
bool LockDebugControl();
void UnlockDebugControl();

// Told, on the server's thread, of every stop gdb has been sent (breakpoint, step,
// Ctrl-C, or the console stopping a program gdb continued), once its state is final;
// the windows refresh from it. Null: nobody is told.
void SetGdbStopListener(void (*listener)());
