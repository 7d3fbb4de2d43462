// Compiled console programs talk over the serial port through a polled driver, run
// by kestrova-run with its serial ends: standard streams, files, a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_machine.h"

// POSIX leaves this declaration to the program; it is passed on so that the runner inherits the
// test's environment.
extern char** environ;

namespace {

// Joins the binary's path and its load address: "serial_echo" becomes
// machine_serial_echo.bin@0x8C010000 under the program directory. The address must match the --pc
// that the tests pass.
std::string Program(const char* name) {
  return std::string(CONSOLE_PROGRAM_DIR "/machine_") + name + ".bin@0x8C010000";
}

// kestrova-run with its standard streams on pipes.
struct Runner {
  // Positive while there is a child left to reap; Wait sets it back to -1, so the destructor
  // cannot signal a process number that has since been reused.
  pid_t Pid = -1;
  int In = -1, Out = -1, Err = -1;

  explicit Runner(std::vector<std::string> args) {
    int in[2], out[2], err[2];
    // On failure Pid and the three descriptors stay at -1, so reads return nothing and Wait
    // returns -1.
    if (pipe(in) || pipe(out) || pipe(err)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The actions run in the order added, so the copies to 0, 1 and 2 exist before the originals
    // are closed. A child that kept in[1] would hold its own input open and not see it end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    args.insert(args.begin(), KESTROVA_RUN);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn; the
    // program name is therefore inserted first.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number, and the process number is not specified after a
    // failure, hence the reset.
    if (posix_spawn(&Pid, KESTROVA_RUN, &actions, nullptr, argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With out[1] or err[1] still open here, reading to the
    // end of the stream would not finish after the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    In = in[1];
    Out = out[0];
    Err = err[0];
  }
  // Also covers a test that leaves early on a failed assertion: the child is killed and reaped, so
  // neither a running process nor a zombie remains.
  ~Runner() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    for (int fd : {In, Out, Err})
      if (fd >= 0) close(fd);
  }

  void CloseInput() {
    close(In);
    In = -1;
  }
  // Everything on standard output until the program closes it.
  std::string ReadAll() { return ReadAllFrom(Out); }
  // Static and given a bare descriptor, so that a draining thread can use it without touching the
  // Runner. End of file and a read error both end the loop.
  static std::string ReadAllFrom(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    return text;
  }
  // The exit status, or -1.
  int Wait() {
    int status = 0;
    if (Pid <= 0 || waitpid(Pid, &status, 0) != Pid) return -1;
    Pid = -1;
    // A child ended by a signal has no exit status and yields -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Bytes from `fd` until `until` has arrived (or 10 s have passed).
std::string ReadUntil(int fd, const std::string& until) {
  std::string text;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The whole text is searched each time, so a marker split between two reads is still found. The
  // result can run past the marker when more bytes arrive in the same read.
  while (text.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
    struct pollfd p = {fd, POLLIN, 0};
    // A timeout and a poll error both go round again; the 100 ms wait lets the deadline be checked
    // regularly.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
      text.append(buffer, size_t(n));
    else if (n == 0)
      break;
  }
  return text;
}

// The first line has 27 bytes and the 9000 others 10 each, 90027 in all, which is enough to fill a
// terminal's buffer in the slow-reader test.
std::string ExpectedLines() {
  std::string text = "hello from the serial port\n";
  char line[16];
  for (int i = 0; i < 9000; ++i) {
    std::snprintf(line, sizeof line, "line %04d\n", i);
    text += line;
  }
  return text;
}

const std::vector<std::string> kSteps = {"--max-steps", "200000000"};

std::vector<std::string> Arguments(std::vector<std::string> args) {
  args.insert(args.end(), kSteps.begin(), kSteps.end());
  return args;
}

TEST(SerialPrograms, TextSentInBothModelsReachesStandardOutputOrAFile) {
  SetUpTestMachine();
  for (const char* model : {"simple", "console"}) {
    for (bool toFile : {false, true}) {
      SCOPED_TRACE(std::string(model) + (toFile ? " to a file" : " to standard output"));
      // Named after the model, so one model's output cannot pass for the other's.
      std::string file = TestDirectory() + "/serial-" + model + ".txt";
      Runner run(Arguments({"--hardware", model, "--serial-out", toFile ? file : "-", "--load",
                            Program("serial_lines"), "--pc", "0x8C010000"}));
      std::string out = run.ReadAll();
      std::string err = Runner::ReadAllFrom(run.Err);
      EXPECT_EQ(run.Wait(), 0) << err;
      // The debug lines go to standard error when the serial text takes standard output.
      std::string& debug = toFile ? out : err;
      EXPECT_NE(debug.find("program terminated, return code 0x0"), std::string::npos);
      if (toFile) {
        std::ifstream in(file, std::ios::binary);
        // Must follow the check of the debug lines: with toFile set, debug refers to out, which is
        // overwritten here.
        out.assign(std::istreambuf_iterator<char>(in), {});
      }
      EXPECT_EQ(out, ExpectedLines());
    }
  }
}

TEST(SerialPrograms, EchoesWhatItReceivesFromAFileOrStandardInput) {
  SetUpTestMachine();
  std::string input = TestDirectory() + "/serial-in.txt";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the runner opens it.
  std::ofstream(input) << "hello, serial. after the stop";
  for (bool fromStdin : {false, true}) {
    SCOPED_TRACE(fromStdin ? "standard input" : "file");
    Runner run(Arguments({"--hardware", "console", "--serial-out", "-", "--serial-in",
                          fromStdin ? "-" : input, "--load", Program("serial_echo"), "--pc",
                          "0x8C010000"}));
    if (fromStdin) {
      // Received only as it arrives: the program waits on its status flags meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_EQ(write(run.In, "hello, ", 7), 7);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_EQ(write(run.In, "serial. after the stop", 22), 22);
    }
    // The echo ends with the full stop, and " after the stop" must not come back. The exit status
    // is the number of bytes echoed: "hello, serial." has 14.
    EXPECT_EQ(run.ReadAll(), "ready\nhello, serial.");
    EXPECT_EQ(run.Wait(), 14);
  }
}

// The path kestrova-run prints for its pseudo-terminal, opened raw as a terminal
// program would.
int OpenPrintedTerminal(Runner& run) {
  // Has to run before DrainErrors starts, or the two readers would compete for the line with the
  // path. Anything read beyond that line is dropped.
  std::string err = ReadUntil(run.Err, "\n");
  const std::string prefix = "kestrova-run: serial port on ";
  size_t at = err.find(prefix);
  if (at == std::string::npos) {
    ADD_FAILURE() << err;
    return -1;
  }
  std::string path = err.substr(at + prefix.size());
  path = path.substr(0, path.find('\n'));
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
  // caller closes the descriptor.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(fd, 0) << path;
  struct termios mode;
  if (fd >= 0 && tcgetattr(fd, &mode) == 0) {
    // In the default mode the terminal would echo, translate line ends and hold input back until a
    // newline.
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
  }
  return fd;
}

// Keeps standard error drained so that the debug lines never block the runner.
std::thread DrainErrors(Runner& run) {
  // The descriptor is copied, but the Runner must outlive the thread, since its destructor closes
  // it. The thread ends when standard error does, so join comes after Wait.
  return std::thread([fd = run.Err] { Runner::ReadAllFrom(fd); });
}

TEST(SerialPrograms, PseudoTerminalCarriesBothDirections) {
  SetUpTestMachine();
  Runner run(Arguments({"--hardware", "console", "--serial-pty", "--load", Program("serial_echo"),
                        "--pc", "0x8C010000"}));
  int terminal = OpenPrintedTerminal(run);
  ASSERT_GE(terminal, 0);
  std::thread drain = DrainErrors(run);
  EXPECT_EQ(ReadUntil(terminal, "ready\n"), "ready\n");
  // Carriage return, line feed, 0x01 and 0xFF are bytes that a terminal or a text filter might
  // alter. The single full stop at the end stops the program, which returns the length, 23.
  const std::string text = "ping\r\n over the \x01\xff pty.";
  ASSERT_EQ(write(terminal, text.data(), text.size()), ssize_t(text.size()));
  EXPECT_EQ(ReadUntil(terminal, "."), text);  // raw: no echo, no line translation
  EXPECT_EQ(run.Wait(), int(text.size()));
  close(terminal);
  drain.join();
}

TEST(SerialPrograms, SlowTerminalLosesNothing) {
  SetUpTestMachine();
  Runner run(Arguments({"--hardware", "console", "--serial-pty", "--load", Program("serial_lines"),
                        "--pc", "0x8C010000"}));
  int terminal = OpenPrintedTerminal(run);
  ASSERT_GE(terminal, 0);
  std::thread drain = DrainErrors(run);
  // The pseudo-terminal fills up long before the program is done; its
  // transmitter waits until the terminal reads again.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string got = ReadUntil(terminal, "line 8999\n");
  std::string expected = ExpectedLines();
  size_t same = 0;
  while (same < got.size() && same < expected.size() && got[same] == expected[same]) ++same;
  // Compared as a bool, so that a failure prints the lengths and the first difference instead of
  // some 90 KB of text.
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size()
                               << " bytes, the same up to " << same;
  EXPECT_EQ(run.Wait(), 0);
  close(terminal);
  drain.join();
}

// The space after the name keeps "display-mode" from matching the "display-mode-byte" line. The
// first match counts, and an absent name gives text that differs from every expected value.
std::string Field(const std::string& report, const std::string& name) {
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
  return "(missing)";
}

TEST(ConsolePrograms, StartUpChecksSeeTheConsoleHardware) {
  SetUpTestMachine();
  Runner run(Arguments({"--hardware", "console", "--plugin", KEYPADIN_PLUGIN, "--serial-out", "-",
                        "--load", Program("console_checks"), "--pc", "0x8C010000"}));
  // Standard error is drained alongside, because the report is read to its end first and a full
  // error pipe would stall the runner meanwhile.
  std::thread drain = DrainErrors(run);
  std::string report = run.ReadAll();
  EXPECT_EQ(run.Wait(), 0);
  drain.join();
  const struct {
    const char* Name;
    const char* Value;
  } expected[] = {
      {"id", "17fd11db"},
      {"revision", "00000011"},
      {"display-mode", "00000005"},  // |= 1 kept the mode that was set
      {"display-mode-byte", "00000005"},
      {"stride", "0000a0a0"},
      {"asic", "00001234"},
      {"g1", "001fffff"},
      {"g2-fifo", "00000000"},
      {"mirror-0d", "c0ffee01"},
      {"mirror-0e", "c0ffee02"},
      {"mirror-0f", "c0ffee03"},
      {"sound-register", "00000055"},
      {"ipra", "00001230"},
      {"wtcsr", "00000005"},
      {"bara", "8c010000"},
      {"pmcr1", "00000123"},
      {"cache-array", "00000000"},
      {"font-address", "a0100020"},
      {"font-lock", "00000000"},
      {"font-unlock", "00000000"},
      {"vram-bytes-bad", "00000000"},
      {"vram-64-bad", "00000000"},
      {"sq-clear-bad", "00000000"},
      {"sq-after-frame", "00000000"},
      // Ports 0 and 1 have the keyboard plug-in's pads; 2 and 3 nothing.
      {"maple-0", "1c345605"},
      {"maple-1", "1c345605"},
      {"maple-2", "ffffffff"},
      {"maple-3", "ffffffff"},
  };
  for (const auto& e : expected) EXPECT_EQ(Field(report, e.Name), e.Value) << e.Name;
  // Seconds since 1950, as the console's clock counts them.
  uint32_t clock = uint32_t(std::stoul(Field(report, "clock"), nullptr, 16));
  // 1950 to 1970 is 7305 days of 86400 seconds, or 631152000.
  uint32_t host = uint32_t(std::time(nullptr)) + 631152000u;
  // The difference is unsigned, so a console clock ahead of the host wraps to a huge number and
  // fails too.
  EXPECT_LE(host - clock, 10u) << clock;
  EXPECT_NE(report.find("done\n"), std::string::npos);
}

TEST(SerialPrograms, BadSerialEndsAreRefused) {
  SetUpTestMachine();
  // An option without its value, an empty path, a missing input file and an output in a missing
  // directory. Each runs without a program, and status 2 must come from the refusal itself.
  const std::vector<std::string> cases[] = {
      {"--serial-out"},
      {"--serial-in", ""},
      {"--serial-in", "/no/such/file"},
      {"--serial-out", "/no/such/dir/out.txt"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    Runner run(args);
    run.ReadAll();
    EXPECT_EQ(run.Wait(), 2);
  }
}

}  // namespace
