// vestran-setup: the interactive editor of the tool's settings files.
//
// It takes no arguments but "--help" or "--version" alone, which it
// answers on standard output without starting (any other arguments are
// ignored).  Run it in the directory VESTRAN runs in: the files it writes
// are read from there.
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/console.h"
#include "console/screen_dump.h"
#include "console/terminal_fit.h"
#include "dosnames/directory_trust.h"
#include "filesystem/posix_file_system.h"
#include "filesystem/run_lock.h"
#include "system/environment.h"
#include "system/heap_overflow.h"
#include "system/stdin_keyboard.h"
#include "system/streams.h"
#include "system/tones.h"
#include "vestran-setup/setup.h"

namespace {

// The names of vestran-setup's temporary files (filesystem/temporary_file.h).
constexpr char kTemporaryPrefix[] = ".vestran-setup-tmp-";

constexpr char kUsage[] =
    "Usage: vestran-setup\n"
    "       vestran-setup --help | --version\n"
    "\n"
    "Edits the settings of vestran in the current directory, which must be the one\n"
    "vestran runs in:\n"
    "  A  the ranking table (Plevorin.cfg)\n"
    "  B  the bonus amounts of the random user bonus (RandUset.dat)\n"
    "  C  the FrontDoor directory and network list (Fdnet.dat)\n"
    "Keys can be piped in: printf 'b\\r25\\r15\\r' | vestran-setup\n"
    "\n"
    "The whole of it is in the manual page vestran-setup(1): man vestran-setup\n";

// --version, in the GNU form: the version, the copyright, the licence.
constexpr char kVersion[] = "vestran-setup " VESTRAN_VERSION
                            "\n"
                            "Copyright (C) 2026 the VESTRAN developers\n"
                            "License MIT: <https://opensource.org/license/mit>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

// A session typed on a terminal too small for its screens would be typed
// blind: it does not start, and ends with this status.
constexpr int kTerminalTooSmall = 1;

vestran::StdinKeyboard* live_keyboard = nullptr;
bool screen_drawn = false;

// The last resort when memory has run out (system/heap_overflow.h): the
// terminal's mode and colours back, without allocating.  The screen dump is
// left out.
void RestoreTerminal() {
  if (live_keyboard != nullptr) live_keyboard->Release();
  static constexpr char kTerminalReset[] = "\x1b[0m\x1b[25;1H\r\n";
  if (screen_drawn && ::write(STDOUT_FILENO, kTerminalReset, sizeof kTerminalReset - 1) < 0) {
    // Nothing more can be done for it.
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit or a closed output must fail the write, not kill the
  // program with the terminal in raw mode.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "--version")) {
    vestran::ProcessStreams streams;
    streams.WriteOutput(std::string(argv[1]) == "--help" ? std::string(kUsage)
                                                         : std::string(kVersion));
    return 0;
  }
  vestran::InstallHeapOverflowEnd(RestoreTerminal);

  // The terminal as the session finds it now (console/terminal_fit.h).  On
  // one too small for the screens, keys typed there would answer questions
  // nobody can read: the session is refused before anything is locked,
  // drawn or asked.  Keys piped in need no screen: that session goes on,
  // drawing nothing, as with its output in a file.
  const vestran::TerminalProbe probe = vestran::ProbeStandardStreams();
  vestran::ProcessStreams streams;
  if (probe.output_is_terminal && !vestran::ScreenFits(probe) && ::isatty(STDIN_FILENO) == 1) {
    streams.WriteError(vestran::TooSmallLine("vestran-setup", probe, "the setup screen") +
                       ": make the window at least that large and start again\n");
    return kTerminalTooSmall;
  }
  const vestran::TerminalUse terminal =
      vestran::UseOfTerminal(probe, "vestran-setup", "the setup screen");
  screen_drawn = terminal.draw;

  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem fs(env, kTemporaryPrefix, "vestran-setup");
  vestran::HoldScreenDumpDirectory(env, fs);
  vestran::SystemToneGenerator tones(terminal.draw ? STDOUT_FILENO : -1);
  vestran::Console console(streams, tones, terminal);
  vestran::StdinKeyboard keyboard;
  live_keyboard = &keyboard;
  vestran::PosixRunLocks locks(fs);
  vestran::PosixDirectoryTrust directories;
  vestran::SetupContext ctx{fs, env, console, keyboard, &locks, &directories};
  try {
    return vestran::RunSetup(ctx);
  } catch (const vestran::TerminatedBySignal& e) {
    // Everything is put back: now let the signal end the process as it
    // would have.
    std::signal(e.signal(), SIG_DFL);
    std::raise(e.signal());
    return 128 + e.signal();
  }
}
