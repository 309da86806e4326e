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

  int idle_open() const { return idle_open_; }  // after the latest round
  int slow_open() const { return slow_open_; }
  long reopened() const { return reopened_; }

 private:
  int OpenIdle();
  int OpenSlow();
  void Tick();

  int port_;
  std::vector<int> idle_, slow_;
  std::vector<size_t> sent_;
  std::atomic<int> idle_open_{0}, slow_open_{0};
  std::atomic<long> reopened_{0};
  std::atomic<bool> stop_{false};
  std::thread ticker_;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_HELD_CONNECTIONS_H_
