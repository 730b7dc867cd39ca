// On Linux SIGPIPE is ignored (main.cpp), so a write to a pipe without a
// reader fails instead of ending the process; poll then reports POLLERR on
// the pipe (POLLHUP on a hung-up terminal or socket, POLLNVAL on a closed
// descriptor), whatever the stream did with the write's own error.
#include <poll.h>
#include <unistd.h>

#include "cli/outwatch.h"

namespace cli {

bool writeReachesReader(Stream& s, std::string_view text) {
  s.Write(text);
  int fd = -1;
  switch (s.file()) {
    case StdFile::Output: fd = STDOUT_FILENO; break;
    case StdFile::Error: fd = STDERR_FILENO; break;
    case StdFile::None: return true;
  }
  pollfd p{fd, 0, 0};
  if (::poll(&p, 1, 0) != 1) return true;
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

}  // namespace cli
