#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "site/held_connections.h"

namespace kelvrane::site {
namespace {

// A request that is never finished: its last header line never ends.
constexpr char kSlowRequest[] =
    "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closed by the other side (or broken): a read that would not block gives 0 or an error.
bool Closed(int fd) {
  char byte;
  // Peeking leaves waiting bytes unread, and EAGAIN means open but quiet.
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

HeldConnections::HeldConnections(int port, int idle, int slow) : m_nPort(port) {
  for (int i = 0; i < idle; ++i) m_idle.push_back(OpenIdle());
  for (int i = 0; i < slow; ++i) {
    m_slow.push_back(OpenSlow());
    m_sent.push_back(0);
  }
  Tick();
  m_ticker = std::thread([this] {
    while (!m_bStop) {
      for (int i = 0; i < 10 && !m_bStop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!m_bStop) Tick();
    }
  });
}

HeldConnections::~HeldConnections() {
  m_bStop = true;
  m_ticker.join();
  for (int fd : m_idle)
    if (fd >= 0) ::close(fd);
  for (int fd : m_slow)
    if (fd >= 0) ::close(fd);
}

int HeldConnections::OpenIdle() {
  const int fd = Connect(m_nPort);
  if (fd < 0) return -1;
  static constexpr char kRequest[] = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) !=
      static_cast<ssize_t>(sizeof kRequest - 1)) {
    ::close(fd);
    return -1;
  }
  // Reads the answer's head and short body, waiting at most 30 s.
  std::string answer;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (answer.find("\r\n\r\n") == std::string::npos ||
         answer.size() < answer.find("\r\n\r\n") + 4 + 3) {
    if (::poll(&p, 1, 30000) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  if (answer.find("\r\n\r\n") == std::string::npos) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int HeldConnections::OpenSlow() { return Connect(m_nPort); }

void HeldConnections::Tick() {
  int idle_open = 0, slow_open = 0;
  for (int& fd : m_idle) {
    if (fd >= 0 && Closed(fd)) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      fd = OpenIdle();
      ++m_nReopened;
    }
    idle_open += fd >= 0;
  }
  for (size_t i = 0; i < m_slow.size(); ++i) {
    int& fd = m_slow[i];
    if (fd >= 0 && (Closed(fd) || m_sent[i] + 1 >= sizeof kSlowRequest)) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      fd = OpenSlow();
      m_sent[i] = 0;
      ++m_nReopened;
    }
    if (fd >= 0 && ::send(fd, kSlowRequest + m_sent[i], 1, MSG_NOSIGNAL) == 1) ++m_sent[i];
    slow_open += fd >= 0;
  }
  m_nIdleOpen = idle_open;
  m_nSlowOpen = slow_open;
}

}  // namespace kelvrane::site
