#pragma once
// A Chromium process driven over --remote-debugging-pipe: commands go out on
// the child's fd 3, answers and events come back on its fd 4, each message
// one JSON text ended by a NUL byte.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/expected.hpp"
#include "common/json.hpp"

namespace orvel::host::chromium {

struct LaunchOptions {
  std::string executable = "/usr/lib/chromium/chromium";
  std::string user_data_dir;              // must exist; fresh per launch
  std::vector<std::string> extra_arguments;
  std::string log_file;                   // the browser's stderr; empty: discarded
};

class DevToolsPipe {
 public:
  using Reply = std::function<void(Expected<Json>)>;
  // Events, on the reader thread: method, params, session id ("" for the browser).
  using EventHandler = std::function<void(const std::string&, const Json&, const std::string&)>;

  static Expected<std::unique_ptr<DevToolsPipe>> launch(const LaunchOptions& options, EventHandler on_event);
  ~DevToolsPipe();

  // Sends a command; `done`, if any, runs on the reader thread with the
  // result or the protocol's error message.
  void send(const std::string& method, Json params, const std::string& session = "", Reply done = {});
  // Sends and waits. Must not be called on the reader thread.
  Expected<Json> call(const std::string& method, Json params, const std::string& session = "",
                      std::chrono::milliseconds limit = std::chrono::seconds(30));

  bool alive() const { return !closed_; }
  // Closes the browser (politely first) and stops the reader; later sends fail.
  void shut_down();

 private:
  DevToolsPipe() = default;
  void read_loop();
  void dispatch(const std::string& text);
  void fail_pending(const std::string& reason);

  int pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  EventHandler on_event_;
  std::thread reader_;
  std::mutex write_lock_;
  std::mutex pending_lock_;
  std::map<std::int64_t, Reply> pending_;
  std::int64_t next_id_ = 1;
  std::atomic<bool> closed_{false};
};

}  // namespace orvel::host::chromium
