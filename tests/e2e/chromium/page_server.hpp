#pragma once
// A loopback HTTP server for the test pages: GET <path> answers the file of
// that name, with the extra header lines of "<file>.headers" when present.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace orvel::testing {

class PageServer {
 public:
  // Port 0 picks a free one.
  PageServer(std::string root, std::uint16_t port);
  ~PageServer();

  bool ok() const { return listener_ >= 0; }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }

 private:
  void serve();
  void answer(int client);

  std::string root_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  std::string error_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace orvel::testing
