/*
 * Serves one gdb client at a time over TCP, on the caller's thread or on one of its own.
 * RunGdbServer listens and accepts; Serve then reads bytes, passes whole packets to
 * HandleGdbPacket and starts, steps or stops the machine as the returned action says. The control
 * mutex is held whenever a session touches the machine and released while it waits for input, so
 * that other threads can take their turn through LockDebugControl. A stop request is only a flag,
 * which the polling loops notice.
 */
#include "debugger/gdb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "cpu/cpu_state.h"
#include "debugger/gdb_protocol.h"
#include "machine/debug_points.h"
#include "machine/run_loop.h"
#include "services/message_output.h"
#include "services/settings.h"

namespace {

constexpr int kPollMilliseconds = 20;

std::atomic<bool> s_stopRequested{false};

std::mutex s_threadMutex;
std::thread s_thread;
std::atomic<uint16_t> s_threadPort{0};

std::mutex s_controlMutex;
std::atomic<GdbHoldKind> s_hold{GdbHoldKind::None};
std::atomic<void (*)()> s_stopListener{nullptr};

// The server's own hold of the control lock; it waits as long as it must.
struct ControlLock {
  ControlLock() { s_controlMutex.lock(); }
  ~ControlLock() { s_controlMutex.unlock(); }
  ControlLock(const ControlLock&) = delete;
  ControlLock& operator=(const ControlLock&) = delete;
};

// Serve and StepOffBreakpoint call this on the server's thread with the control lock held, so a
// listener must not call LockDebugControl itself.
void TellStopListener() {
  if (void (*listener)() = s_stopListener.load()) listener();
}

// The order matters: RunGdbServer uses the value as an index into its table of results.
enum class SessionEnd { Vanished, Killed, Exited, Detached, Stopped };

// send may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL turns a closed
// connection into an error instead of a SIGPIPE, and a send that times out also returns false.
bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

struct Connection {
  int Fd;
  GdbSessionRecord Session;
  std::string LastPacket;  // for a resend on '-'
  bool Broken = false;

  void Send(const std::string& body) {
    LastPacket = FrameGdbPacket(body);
    if (!SendAll(Fd, LastPacket)) Broken = true;
  }
  void SendRaw(const char* text) {
    if (!SendAll(Fd, text)) Broken = true;
  }
};

// Resuming from a set breakpoint executes its instruction first, as gdb expects.
// Returns true when that step already ended the resume (a watch hit).
bool StepOffBreakpoint(Connection& c) {
  if (!BreakpointSetContains(CpuState.PC)) return false;
  // Without a watch hit the step goes unreported, and the caller starts the program from the next
  // PC.
  if (!PerformCpuStep()) return false;
  c.Send(GdbStepReply(c.Session, true));
  TellStopListener();
  return true;
}

// Stops a program gdb continued, as the session ends.
void EndRun(bool running) {
  // Pass false when the program is already stopped, or when it is to keep running as after a
  // detach.
  if (running) StopEmulation(false);
  s_hold = GdbHoldKind::None;
}

SessionEnd Serve(int fd) {
  Connection c{fd, {}, {}};
  c.Session.StopReply = "T05thread:1;";
  GdbPacketReader reader;
  bool running = false;
  uint8_t buffer[4096];
  {
    // gdb finds the program stopped, also when the console had it running.
    ControlLock lock;
    if (EmulationRunning.load()) {
      StopEmulation(false);
      DebugPrint("emulation stopped for gdb at 0x%08X", CpuState.PC);
    }
    s_hold = GdbHoldKind::Stopped;
  }
  for (;;) {
    if (s_stopRequested.load()) {
      ControlLock lock;
      EndRun(running);
      return SessionEnd::Stopped;
    }
    if (running && !EmulationRunning.load()) {
      // Ended by itself, by Ctrl-C, or by the console's Stop or step.
      ControlLock lock;
      // Tested again under the lock, because another thread may have started the program between
      // the first test and the lock.
      if (!EmulationRunning.load()) {
        // The run has to be over completely before its stop reason and registers are read for the
        // reply.
        WaitForEmulationEnd();
        running = false;
        s_hold = GdbHoldKind::Stopped;
        std::string reply = GdbStopReply(c.Session);
        c.Send(reply);
        if (reply[0] == 'W') {
          EndRun(false);
          return SessionEnd::Exited;
        }
        TellStopListener();
      }
    }
    // A failed send only sets Broken; the session ends here, on the next pass, where a running
    // program is stopped too.
    if (c.Broken) {
      ControlLock lock;
      EndRun(running);
      return SessionEnd::Vanished;
    }
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, kPollMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    // On a timeout the loop goes round, which is how a stop request or the program's end is
    // noticed within about 20 ms while gdb is silent.
    if (ready <= 0) continue;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ControlLock lock;
      EndRun(running);
      return SessionEnd::Vanished;
    }
    // Held for the whole buffer, so no other thread gets in between packets that arrived together.
    ControlLock lock;
    for (ssize_t i = 0; i < n; ++i) {
      GdbInput input = FeedGdbByte(reader, buffer[i]);
      switch (input) {
        case GdbInput::None:
        case GdbInput::Ack: continue;
        case GdbInput::Nack:
          if (!c.Session.NoAck && !c.LastPacket.empty()) c.SendRaw(c.LastPacket.c_str());
          continue;
        case GdbInput::Interrupt:
          if (running) StopEmulation(false);  // the stop reply follows above
          continue;
        case GdbInput::BadPacket:
          // Without acknowledgements gdb does not expect a '-', so it gets an error reply instead
          // of a request to resend.
          if (c.Session.NoAck)
            c.Send("E01");
          else
            c.SendRaw("-");
          continue;
        case GdbInput::Oversized:
          // Acknowledged although it was dropped: a '-' would make gdb send the same oversized
          // packet again.
          if (!c.Session.NoAck) c.SendRaw("+");
          c.Send("E01");
          continue;
        case GdbInput::Packet: break;
      }
      if (!c.Session.NoAck) c.SendRaw("+");
      if (running) continue;  // gdb waits for the stop reply; only 0x03 counts now
      std::string reply;
      switch (HandleGdbPacket(c.Session, reader.Packet, reply)) {
        case GdbAction::None: c.Send(reply); break;
        case GdbAction::Continue:
          // True means that the stop reply has gone out already, so the program stays stopped.
          if (StepOffBreakpoint(c)) break;
          StartEmulation(false);
          running = true;
          s_hold = GdbHoldKind::Running;
          break;
        case GdbAction::Step:
          c.Send(GdbStepReply(c.Session, PerformCpuStep()));
          TellStopListener();
          break;
        case GdbAction::Kill: EndRun(false); return SessionEnd::Killed;
        case GdbAction::Detach:
          // gdb has taken its breakpoints out before it detaches.
          c.Send(reply);
          // Started before EndRun(false), which then only clears the hold, so the program runs on
          // without gdb.
          StartEmulation(false);
          EndRun(false);
          return SessionEnd::Detached;
      }
    }
  }
}

bool ParseListenAddress(const std::string& text, in_addr& address) {
  if (text == "localhost") return inet_pton(AF_INET, GdbDefaultAddress, &address) == 1;
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace

GdbServerEnd RunGdbServer(const GdbServerOptions& options, std::string& error) {
  s_stopRequested = false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options.Port);
  if (!ParseListenAddress(options.Address, address.sin_addr)) {
    error = "'" + options.Address + "' is not an IPv4 address";
    return GdbServerEnd::Failed;
  }
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  if (listener >= 0) setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0) {
    // Read before close, which could change errno.
    error = std::strerror(errno);
    if (listener >= 0) close(listener);
    return GdbServerEnd::Failed;
  }
  socklen_t length = sizeof address;
  // With port 0 the system picks a free one; this finds out which, for the message and the
  // callback.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t port = ntohs(address.sin_port);
  DebugPrint("GDB server listening on %s:%u", options.Address.c_str(), unsigned(port));
  if (options.Listening) options.Listening(options.Address.c_str(), port);

  GdbServerEnd end = GdbServerEnd::Stopped;
  while (!s_stopRequested.load()) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, kPollMilliseconds * 5) <= 0) continue;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    int client = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (client < 0) continue;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    timeval timeout{5, 0};  // a client that stops reading is dropped
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    char peerText[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
    DebugPrint("GDB client connected from %s", peerText);
    SessionEnd session = Serve(client);
    close(client);
    if (session == SessionEnd::Vanished) {
      DebugPrint("GDB client gone; waiting for the next one");
      continue;
    }
    // Indexed by SessionEnd. The Vanished entry is not reached, as that case went back to waiting
    // above.
    static const GdbServerEnd ends[] = {GdbServerEnd::Stopped, GdbServerEnd::Killed,
                                        GdbServerEnd::Exited, GdbServerEnd::Detached,
                                        GdbServerEnd::Stopped};
    end = ends[int(session)];
    DebugPrint("GDB session ended (%s)", session == SessionEnd::Killed     ? "killed"
                                         : session == SessionEnd::Exited   ? "program exited"
                                         : session == SessionEnd::Detached ? "detached"
                                                                           : "server stopped");
    break;
  }
  close(listener);
  return end;
}

// Noticed at the next poll timeout: up to about 20 ms within a session, 100 ms while waiting for a
// client. RunGdbServer clears the flag when it begins, so an earlier request is lost.
void RequestGdbServerStop() { s_stopRequested = true; }

bool StartGdbServerThread(uint16_t port, std::string& error) {
  // Comes before the lock, since it takes the same mutex, which is not recursive.
  StopGdbServerThread();
  std::lock_guard<std::mutex> lock(s_threadMutex);
  // The thread reports whether its socket came up before this returns.
  struct Start {
    std::mutex Mutex;
    bool Done = false, Listening = false;
    std::string Error;
  };
  auto start = std::make_shared<Start>();
  // Static, so that the Listening callback can reach it without capturing anything.
  static std::shared_ptr<Start> s_start;
  s_start = start;
  GdbServerOptions options;
  options.Port = port;
  options.Listening = [](const char*, uint16_t listening) {
    // The port is stored before Done is set, so StartGdbServerSetting can read it once this
    // function has returned.
    s_threadPort = listening;
    std::lock_guard<std::mutex> l(s_start->Mutex);
    s_start->Done = s_start->Listening = true;
  };
  s_stopRequested = false;
  s_thread = std::thread([options, start] {
    std::string failure;
    GdbServerEnd end = RunGdbServer(options, failure);
    s_threadPort = 0;
    std::lock_guard<std::mutex> l(start->Mutex);
    if (end == GdbServerEnd::Failed) start->Error = failure;
    // When the socket failed, this is what ends the wait below, with Listening still false. The
    // thread object stays joinable until the next StopGdbServerThread.
    start->Done = true;
  });
  for (;;) {
    {
      std::lock_guard<std::mutex> l(start->Mutex);
      if (start->Done) {
        error = start->Error;
        return start->Listening;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void StopGdbServerThread() {
  std::lock_guard<std::mutex> lock(s_threadMutex);
  if (!s_thread.joinable()) return;
  RequestGdbServerStop();
  s_thread.join();
  s_threadPort = 0;
}

uint16_t GdbServerThreadPort() { return s_threadPort.load(); }

bool StartGdbServerSetting(uint16_t port, std::string& error) {
  if (!StartGdbServerThread(port, error)) {
    DebugPrint("*GDB server not started on port %u: %s", unsigned(port), error.c_str());
    return false;
  }
  // The port in use is saved, not the one asked for, which may have been 0.
  Settings.GdbPort = GdbServerThreadPort();
  WriteSettingText("Settings", "GdbPort", std::to_string(Settings.GdbPort).c_str());
  return true;
}

void StopGdbServerSetting() {
  StopGdbServerThread();
  Settings.GdbPort = 0;
  WriteSettingText("Settings", "GdbPort", "0");
}

GdbHoldKind GdbHold() { return s_hold.load(); }

// Polled rather than a timed lock, which ThreadSanitizer does not follow.
bool LockDebugControl() {
  // Gives up after two seconds. A caller that gets false does not hold the lock and must not call
  // UnlockDebugControl.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!s_controlMutex.try_lock()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void UnlockDebugControl() { s_controlMutex.unlock(); }

void SetGdbStopListener(void (*listener)()) { s_stopListener = listener; }

std::string GdbServerStatusText() {
  const uint16_t port = GdbServerThreadPort();
  // Port 0 stands for no listening socket: the thread clears it on its way out.
  if (!port) return "Stopped";
  return std::string("Listening on ") + GdbDefaultAddress + ":" + std::to_string(port);
}
