// Connections held open against a site on 127.0.0.1, as browsers and slow
// clients hold them: for the benchmark's load and the tests of it.
#ifndef KELVRANE_SITE_HELD_CONNECTIONS_H_
#define KELVRANE_SITE_HELD_CONNECTIONS_H_

#include <atomic>
#include <thread>
#include <vector>

namespace kelvrane::site {

class HeldConnections {
 public:
  // Opens `idle` connections that each have had one request answered and
  // then stay open without another, and `slow` ones that send a request one
  // byte a second without ever finishing it. A connection the server
  // closes is opened again (counted), so the load stays the same.
  HeldConnections(int port, int idle, int slow);
  ~HeldConnections();
  HeldConnections(const HeldConnections&) = delete;
  HeldConnections& operator=(const HeldConnections&) = delete;

  int idle_open() const { return m_nIdleOpen; }  // after the latest round
  int slow_open() const { return m_nSlowOpen; }
  long reopened() const { return m_nReopened; }

 private:
  int OpenIdle();
  int OpenSlow();
  void Tick();

  int m_nPort;
  std::vector<int> m_idle, m_slow;
  std::vector<size_t> m_sent;
  std::atomic<int> m_nIdleOpen{0}, m_nSlowOpen{0};
  std::atomic<long> m_nReopened{0};
  std::atomic<bool> m_bStop{false};
  std::thread m_ticker;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_HELD_CONNECTIONS_H_
