// vestran-setup: the interactive editor of the tool's settings files.
//
// It takes no arguments.  Run it in the directory VESTRAN runs in: the
// files it writes are read from there.
#include <unistd.h>

#include <csignal>

#include "console/console.h"
#include "platform/environment.h"
#include "platform/posix_file_system.h"
#include "platform/run_lock.h"
#include "platform/stdin_keyboard.h"
#include "platform/streams.h"
#include "platform/tones.h"
#include "setup/editors.h"

namespace {

// The names of vestran-setup's temporary files (platform/temporary_file.h).
constexpr char kTemporaryPrefix[] = ".vestran-setup-tmp-";

}  // namespace

int main() {
  // A file-size limit or a closed output must fail the write, not kill the
  // program with the terminal in raw mode.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem fs(env, kTemporaryPrefix, "vestran-setup");
  vestran::ProcessStreams streams;
  vestran::SystemToneGenerator tones(STDOUT_FILENO);
  vestran::Console console(streams, tones);
  vestran::StdinKeyboard keyboard;
  vestran::PosixRunLocks locks;
  vestran::SetupContext ctx{fs, env, console, keyboard, &locks};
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
