// A line to the service that dies at a chosen key, for fault injection:
//
//   dying_line MARKER N SERVICE [ARGUMENT...]
//
// Starts SERVICE with its standard input/output as the far end and relays
// the keys going up and the pages coming down. Once the N-th key has gone up
// and the service has answered it completely (its DCT), the service is killed
// and the line ends without that answer: the service has done everything the
// key asked for (a booking, say), and the caller never learns of it. On that
// the MARKER file is created, so that the test knows the line did die.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cept/receiver.h"
#include "cept/keys.h"
#include "kvt/child_process.h"

namespace {

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string marker = argv[1];
  const std::uint64_t dyingKey = std::strtoull(argv[2], nullptr, 10);
  ::signal(SIGPIPE, SIG_IGN);

  int up[2];
  int down[2];
  if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0) return 1;
  kvt::ChildSetup setup;
  for (int i = 3; i < argc; ++i) setup.arguments.emplace_back(argv[i]);
  setup.descriptors = {{up[0], 0}, {down[1], 1}};
  pid_t service = 0;
  if (kvt::startChild(setup, service) != 0) return 1;
  ::close(up[0]);
  ::close(down[1]);

  cept::KeyReader keyReader;
  std::vector<cept::Key> keys;
  cept::Receiver pages;
  std::uint64_t keysUp = 0;
  bool holding = false;  // the dying key has gone up: nothing more comes down
  pollfd fds[2] = {{0, POLLIN, 0}, {down[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) continue;
    std::uint8_t buffer[4096];
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(0, buffer, sizeof buffer);
      if (n <= 0) break;
      std::size_t pass = static_cast<std::size_t>(n);
      for (ssize_t i = 0; i < n && !holding; ++i) {
        keys.clear();
        keyReader.push(buffer[i], keys);
        keysUp += keys.size();
        if (keysUp >= dyingKey) {
          holding = true;
          pass = static_cast<std::size_t>(i) + 1;
        }
      }
      if (!writeAll(up[1], buffer, pass)) break;
      if (holding) fds[0].fd = -1;  // keys after the dying one never arrive
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(down[0], buffer, sizeof buffer);
      if (n <= 0) break;
      pages.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
      // The welcome page's DCT, then one for every key.
      if (holding && pages.dctCount() >= keysUp + 1) {
        ::kill(service, SIGKILL);
        ::close(::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        break;
      }
      if (!holding && !writeAll(1, buffer, static_cast<std::size_t>(n))) break;
    }
  }
  ::close(up[1]);
  kvt::endChild(service, std::chrono::milliseconds(500));
  return 0;
}
