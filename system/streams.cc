#include "system/streams.h"

#include <unistd.h>

#include <cerrno>

namespace vestran {
namespace {

// Writes everything or gives up quietly: a closed or broken standard stream
// must not turn a finished run into a failed one.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

}  // namespace

ProcessStreams::ProcessStreams() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

void ProcessStreams::WriteOutput(const std::string& bytes) { WriteAll(STDOUT_FILENO, bytes); }

void ProcessStreams::WriteError(const std::string& bytes) { WriteAll(STDERR_FILENO, bytes); }

}  // namespace vestran
