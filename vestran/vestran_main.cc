// vestran: the unattended bulletin generator and maintenance tool.
//
//   vestran SWITCH... BASENAME BBSDIR           the run (vestran/startup.h)
//   vestran --check SWITCH... BASENAME BBSDIR   what that run would find (vestran/check_run.h)
//   vestran --help, vestran --version
//
// --check, --help and --version count wherever they stand among the
// switches (vestran/command_line.h); every other command line is a run's.
#include <unistd.h>
#include <csignal>
#include <new>

#include "archive/zip_archiver.h"
#include "console/console.h"
#include "console/exit_signals.h"
#include "console/screen_dump.h"
#include "console/terminal_fit.h"
#include "dosnames/directory_trust.h"
#include "filesystem/posix_file_system.h"
#include "filesystem/run_lock.h"
#include "system/clock.h"
#include "system/environment.h"
#include "system/heap_overflow.h"
#include "system/posix_process.h"
#include "system/random.h"
#include "system/streams.h"
#include "system/tones.h"
#include "vestran/check_run.h"
#include "vestran/command_line.h"
#include "vestran/startup.h"

namespace {

// The names of vestran's temporary files (filesystem/temporary_file.h).
constexpr char kTemporaryPrefix[] = ".vestran-tmp-";

constexpr char kUsage[] =
    "Usage: vestran SWITCH... BASENAME BBSDIR\n"
    "       vestran --check SWITCH... BASENAME BBSDIR\n"
    "       vestran --help | --version\n"
    "\n"
    "Writes the bulletins of a Renegade BBS and runs its nightly jobs, one for each SWITCH:\n"
    "  -L  last few callers            -R   random user bonus\n"
    "  -S  system statistics           -M   ranking by message count\n"
    "  -Q  random thought and tagline  -BK  backup of data, logs and messages\n"
    "  -I  account information         -B   users' birthdays\n"
    "  -F  FrontDoor mail\n"
    "The bulletins go to the BBS's text directory + BASENAME + .ASC.  BBSDIR is the\n"
    "directory of Renegade.dat as DOS names it, with its closing backslash (C:\\RG\\).\n"
    "Each drive letter needs its folder: VESTRAN_DRIVE_C=/srv/bbs/c.  Run it in the\n"
    "directory of the tool's own files (Vestran.tpl, Color.dat, the settings).\n"
    "\n"
    "--check  lists every file and directory that run would use and what it finds\n"
    "         there, changing nothing; exit status 0 when all is as the run needs it,\n"
    "         78 otherwise.  --check, --help and --version count anywhere before\n"
    "         BASENAME.  A command line with no job's switch does nothing (status 64).\n"
    "\n"
    "The whole of it is in the manual page vestran(1): man vestran\n";

// --version, in the GNU form: the version, the copyright, the licence.
constexpr char kVersion[] = "vestran " VESTRAN_VERSION
                            "\n"
                            "Copyright (C) 2026 the VESTRAN developers\n"
                            "License MIT: <https://opensource.org/license/mit>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

// The check run: only the platform's files, environment, locks and
// directory check are used; no signal handler, no screen dump, no lock.
int Check(const std::vector<std::string>& args) {
  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem fs(env, kTemporaryPrefix, "vestran");
  vestran::SystemClock clock;
  vestran::ProcessStreams streams;
  vestran::SystemToneGenerator tones(STDOUT_FILENO);
  vestran::Console console(streams, tones);
  vestran::ClockSeededRandom random(clock);
  vestran::PosixProcessRunner processes;
  vestran::PosixRunLocks locks(fs);
  vestran::PosixDirectoryTrust directories;
  vestran::Platform platform{fs,        clock,   env,    console,     random,
                             processes, nullptr, &locks, &directories};
  try {
    return vestran::RunCheck(args, platform, streams);
  } catch (const std::bad_alloc&) {
    streams.WriteError(vestran::HeapOverflowError().Report() + "\n");
    return vestran::kHeapOverflow;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must fail the write (error 101), and a closed
  // standard error must not stop the run: neither may kill it.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  const vestran::CommandLine line =
      vestran::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.kind == vestran::CommandKind::kHelp || line.kind == vestran::CommandKind::kVersion) {
    vestran::ProcessStreams streams;
    streams.WriteOutput(line.kind == vestran::CommandKind::kHelp ? std::string(kUsage)
                                                                 : std::string(kVersion));
    return 0;
  }
  if (line.kind == vestran::CommandKind::kCheck) return Check(line.args);
  const std::vector<std::string>& args = line.args;

  // Before anything else is allocated: the reserve for the end of a run
  // that runs out of memory, and what the last resort (when that end
  // cannot be reached) puts back: the dump and the terminal, as a signal
  // does.
  vestran::InstallHeapOverflowEnd(vestran::RestoreAtAbruptEnd);

  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem fs(env, kTemporaryPrefix, "vestran");
  vestran::HoldScreenDumpDirectory(env, fs);
  vestran::SystemClock clock;
  vestran::ProcessStreams streams;
  // The terminal as the run finds it now (console/terminal_fit.h): one too
  // small for the screen is not drawn on and hears no tone, as under cron.
  const vestran::TerminalUse terminal =
      vestran::UseOfTerminal(vestran::ProbeStandardStreams(), "vestran", "the status screen");
  const int screen_fd = terminal.draw ? STDOUT_FILENO : -1;
  vestran::SystemToneGenerator tones(screen_fd);
  vestran::Console console(streams, tones, terminal);
  vestran::PosixDirectoryTrust directories;
  vestran::ExitSignalGuard signals(console.screen(),
                                   vestran::FindScreenDumpTarget(env, &directories, "vestran"),
                                   screen_fd, kTemporaryPrefix);
  vestran::ClockSeededRandom random(clock);
  vestran::PosixProcessRunner processes;
  vestran::ZipArchiver archiver(fs, env, kTemporaryPrefix);
  vestran::PosixRunLocks locks(fs);
  vestran::Platform platform{fs,        clock,     env,    console,     random,
                             processes, &archiver, &locks, &directories};

  return vestran::RunVestran(args, platform);
}
