#pragma once
// What the desktop tests need around the real program: a virtual display with
// a window manager, a loopback server on port 3000 (the development build's
// application URL) that also lets the test drive its page, and the program
// itself as a child process.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvel::testing {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// A child process with its standard error captured to a file.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::string& stderr_path = "/dev/null");
  ~Child();
  int pid() const { return pid_; }
  // The exit code, or nothing when it still runs after `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit);
  bool running();
  void kill();

 private:
  int pid_ = -1;
  std::optional<int> status_;
};

// Xvfb on a free display number, with openbox on it.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  // Starts openbox again when it is gone, so one lost window manager does not
  // fail every later test.
  void ensure_window_manager();
  // Runs a command on this display; its standard output, trimmed.
  std::string run(const std::string& command) const;

 private:
  std::string name_;
  bool ok_ = false;
  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> window_manager_;
};

// The loopback server: GET / answers the current page file (optionally after
// a delay), GET /<file> a file of the page folder, and the probe page's
// /next, /result and /loaded form the channel through which a test runs
// script in the page.
class TestServer {
 public:
  TestServer(std::string pages_dir, int port);
  ~TestServer();
  bool ok() const { return listener_ >= 0; }

  void serve_root(std::string folder, std::string file, std::chrono::milliseconds delay = 0ms);
  bool wait_loaded(std::chrono::milliseconds limit);
  // Runs the body of an async function in the page; {"ok":..., "value":...}.
  Json eval(const std::string& code, std::chrono::milliseconds limit = 15s);
  bool was_requested(const std::string& path_prefix);
  void reset();

 private:
  void accept_loop();
  void answer(int client);

  std::string pages_dir_;
  int listener_ = -1;
  std::thread thread_;
  std::vector<std::thread> clients_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::string root_folder_, root_file_;
  std::chrono::milliseconds root_delay_{0};
  bool loaded_ = false;
  int generation_ = 0;  // bumped by reset(): pages of earlier runs get no jobs
  int next_id_ = 0;
  std::deque<Json> jobs_;
  std::map<int, Json> results_;
  std::vector<std::string> requested_;
};

}  // namespace orvel::testing
