// vestran: the unattended bulletin generator and maintenance tool.
#include <unistd.h>
#include <csignal>

#include "console/console.h"
#include "console/exit_signals.h"
#include "core/startup.h"
#include "platform/clock.h"
#include "platform/directory_trust.h"
#include "platform/environment.h"
#include "platform/heap_overflow.h"
#include "platform/posix_file_system.h"
#include "platform/posix_process.h"
#include "platform/random.h"
#include "platform/run_lock.h"
#include "platform/streams.h"
#include "platform/tones.h"
#include "platform/zip_archiver.h"

namespace {

// The names of vestran's temporary files (platform/temporary_file.h).
constexpr char kTemporaryPrefix[] = ".vestran-tmp-";

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must fail the write (error 101), and a closed
  // standard error must not stop the run: neither may kill it.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Before anything else is allocated: the reserve for the end of a run
  // that runs out of memory, and what the last resort (when that end
  // cannot be reached) puts back: the dump and the terminal, as a signal
  // does.
  vestran::InstallHeapOverflowEnd(vestran::RestoreAtAbruptEnd);

  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem fs(env, kTemporaryPrefix, "vestran");
  vestran::SystemClock clock;
  vestran::ProcessStreams streams;
  vestran::SystemToneGenerator tones(STDOUT_FILENO);
  vestran::Console console(streams, tones);
  vestran::ExitSignalGuard signals(
      console.screen(), env, streams.OutputIsTerminal() ? STDOUT_FILENO : -1, kTemporaryPrefix);
  vestran::ClockSeededRandom random(clock);
  vestran::PosixProcessRunner processes;
  vestran::ZipArchiver archiver(env, kTemporaryPrefix);
  vestran::PosixRunLocks locks;
  vestran::PosixDirectoryTrust directories;
  vestran::Platform platform{fs,        clock,     env,    console,     random,
                             processes, &archiver, &locks, &directories};

  std::vector<std::string> args(argv + 1, argv + argc);
  return vestran::RunVestran(args, platform);
}
