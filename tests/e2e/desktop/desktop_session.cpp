/*
 * Provides three pieces for desktop end-to-end sessions. Child spawns a process with a merged
 * environment and reaps or kills it. VirtualDisplay runs an Xvfb server with an openbox window
 * manager on a free display. TestServer is a loopback HTTP server that serves page files and
 * relays code to a page. Its state sits under one mutex and condition variable: eval() queues a
 * job with a new id, the page long-polls /next to take it and posts the outcome to /result, and
 * eval() wakes when that id's result appears.
 */
#include "desktop_session.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace orvel::testing {

// --- Child -------------------------------------------------------------------

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& stderr_path) {
  // Starts from the current environment and lets `env` override by key; for example, PATH is
  // inherited unless `env` names it.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> env_text;
  for (const auto& [k, v] : merged) env_text.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  // argv is copied into local strings so the char* array points into storage that lives through
  // the spawn.
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin and stdout go to /dev/null; stderr is truncated into stderr_path.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawnp searches PATH for args[0]; only a successful spawn sets pid_.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
  // A still-running child is killed, then waited for up to 5 s so it gets reaped.
  if (running()) {
    kill();
    wait(5s);
  }
}

std::optional<int> Child::wait(std::chrono::milliseconds limit) {
  // Once reaped, the status is cached, since the pid cannot be waited for again.
  if (status_ || pid_ < 0) return status_;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // A normal exit gives its exit code; death by a signal gives 128 plus the signal number,
      // e.g. 143 for SIGTERM (15).
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    // Polls every 20 ms with WNOHANG, so a limit of 0 checks once and returns.
    std::this_thread::sleep_for(20ms);
  }
}

bool Child::running() { return pid_ > 0 && !wait(0ms); }

void Child::kill() {
  if (running()) ::kill(pid_, SIGTERM);
  // SIGTERM comes first; if the child has not exited within 3 s, it gets SIGKILL.
  if (!wait(3s) && pid_ > 0) ::kill(pid_, SIGKILL);
}

// --- VirtualDisplay ----------------------------------------------------------

VirtualDisplay::VirtualDisplay(int width, int height) {
  // Xvfb picks a free display number itself and tells it through -displayfd,
  // so parallel sessions on this machine cannot collide.
  int fds[2];
  // If the pipe cannot be made, the constructor gives up before starting Xvfb, leaving name_
  // empty.
  if (::pipe(fds) != 0) return;
  server_ = std::make_unique<Child>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
      std::map<std::string, std::string>{});
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 10000) > 0) {
    char c;
    // Collects characters until a newline, end of file, or 10 s without data.
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  // A successful xdpyinfo confirms the display accepts clients; only then is the window manager
  // started.
  ok_ = std::system(("DISPLAY=" + name_ + " xdpyinfo >/dev/null 2>&1").c_str()) == 0;
  if (!ok_) return;
  ensure_window_manager();
}

void VirtualDisplay::ensure_window_manager() {
  // Does nothing without a working display or while the current window manager is still alive, so
  // calling it again restarts one that died.
  if (!ok_ || (window_manager_ && window_manager_->running())) return;
  window_manager_ = std::make_unique<Child>(std::vector<std::string>{"openbox"},
                                            std::map<std::string, std::string>{{"DISPLAY", name_}});
  // openbox is ready once it has announced itself on the root window.
  for (int i = 0; i < 100; ++i) {
    if (run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(500ms);  // and has read its key bindings
}

VirtualDisplay::~VirtualDisplay() {
  // The window manager is stopped before the display server it runs on.
  window_manager_.reset();
  server_.reset();
}

std::string VirtualDisplay::run(const std::string& command) const {
  std::string out;
  // stderr is discarded, so a failing command yields empty or partial text.
  FILE* pipe = ::popen(("DISPLAY=" + name_ + " " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// --- TestServer --------------------------------------------------------------

namespace {

void send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void reply(int fd, int status, const std::string& type, const std::string& body) {
  std::ostringstream head;
  // Any status other than 200 gets the reason text "Other"; every reply forbids caching and closes
  // the connection.
  head << "HTTP/1.1 " << status << (status == 200 ? " OK" : " Other") << "\r\nContent-Type: " << type
       << "\r\nContent-Length: " << body.size() << "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  send_all(fd, head.str() + body);
}

std::string type_of(const std::string& path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  // Unknown suffixes are served as generic binary data.
  return "application/octet-stream";
}

}  // namespace

TestServer::TestServer(std::string pages_dir, int port) : pages_dir_(std::move(pages_dir)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0) {
    ::close(listener_);
    listener_ = -1;
    return;
  }
  // By default "/" serves probe.html from the pages folder; serve_root() can change both.
  root_folder_ = pages_dir_;
  root_file_ = "probe.html";
  thread_ = std::thread([this] { accept_loop(); });
}

TestServer::~TestServer() {
  {
    std::lock_guard guard(lock_);
    // stopping_ is set under the lock, so long polls waiting on the condition see it after the
    // notify below.
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Client threads are joined only after the accept thread has ended, so no thread is added while
  // this loop runs.
  for (auto& t : clients_) t.join();
  if (listener_ >= 0) ::close(listener_);
}

void TestServer::serve_root(std::string folder, std::string file, std::chrono::milliseconds delay) {
  std::lock_guard guard(lock_);
  root_folder_ = std::move(folder);
  root_file_ = std::move(file);
  root_delay_ = delay;
}

void TestServer::reset() {
  {
    std::lock_guard guard(lock_);
    // A new generation makes pending /next polls from the old page answer 204 instead of taking
    // new jobs; queued jobs, results and the request log are dropped.
    ++generation_;
    loaded_ = false;
    jobs_.clear();
    results_.clear();
    requested_.clear();
  }
  changed_.notify_all();
}

bool TestServer::wait_loaded(std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  // Returns true once the page has hit /loaded since the last reset, or false when `limit` passes
  // first.
  return changed_.wait_for(guard, limit, [this] { return loaded_; });
}

Json TestServer::eval(const std::string& code, std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  // Ids rise from 1 for each server and key the result the page posts back.
  const int id = ++next_id_;
  jobs_.push_back(Json{{"id", id}, {"code", code}});
  changed_.notify_all();
  // On timeout the caller gets an ok:false object with a message instead of a result.
  if (!changed_.wait_for(guard, limit, [&] { return results_.count(id) > 0; }))
    return Json{{"ok", false}, {"value", "no answer from the page within the time limit"}};
  return results_[id];
}

bool TestServer::was_requested(const std::string& path_prefix) {
  std::lock_guard guard(lock_);
  for (const auto& path : requested_)
    if (path.rfind(path_prefix, 0) == 0) return true;
  return false;
}

void TestServer::accept_loop() {
  while (true) {
    {
      std::lock_guard guard(lock_);
      // stopping_ is checked under the lock at least every 100 ms, the poll timeout below.
      if (stopping_) return;
    }
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard guard(lock_);
    // Each connection gets its own thread, so a held /next poll does not block other requests; the
    // threads are kept until destruction.
    clients_.emplace_back([this, client] {
      answer(client);
      ::close(client);
    });
  }
}

void TestServer::answer(int client) {
  std::string request;
  char buffer[8192];
  size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    auto n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
    header_end = request.find("\r\n\r\n");
  }
  size_t length = 0;
  {
    std::string head = request.substr(0, header_end);
    // Header names are matched without regard to case by lowercasing a copy of the head.
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto at = head.find("content-length:");
    if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
  }
  // Reads until the whole body is present: with the head ending at offset 100 and Content-Length
  // 20, it needs 124 bytes (100 + 4 + 20).
  while (request.size() < header_end + 4 + length) {
    auto n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method, path;
  line >> method >> path;
  const std::string body = request.substr(header_end + 4, length);
  {
    std::lock_guard guard(lock_);
    // Every path is logged with its query for was_requested() prefix checks.
    requested_.push_back(path);
  }

  if (path == "/next") {
    std::unique_lock guard(lock_);
    // Long poll: held until the test has a job, or for a while. A poll from
    // the page of an earlier run must not take the next run's job.
    const int generation = generation_;
    auto ready = [&] { return stopping_ || generation != generation_ || !jobs_.empty(); };
    // Answers 204 when 20 s pass, when a reset intervened, or when the server is stopping with no
    // job.
    if (!changed_.wait_for(guard, 20s, ready) || generation != generation_ || jobs_.empty()) {
      guard.unlock();
      reply(client, 204, "text/plain", "");
      return;
    }
    // Jobs go out oldest first, one per poll.
    Json job = jobs_.front();
    jobs_.pop_front();
    guard.unlock();
    reply(client, 200, "application/json", job.dump());
    return;
  }
  if (path == "/result" || path == "/loaded") {
    {
      std::lock_guard guard(lock_);
      if (path == "/loaded") {
        loaded_ = true;
      } else {
        // Parsed without exceptions; a body that is not an object with an id is ignored, and a
        // repeated id overwrites the earlier result.
        auto outcome = Json::parse(body, nullptr, false);
        if (outcome.is_object() && outcome.contains("id")) results_[outcome["id"].get<int>()] = outcome;
      }
    }
    changed_.notify_all();
    reply(client, 200, "text/plain", "ok");
    return;
  }

  std::string folder, file;
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard guard(lock_);
    folder = root_folder_;
    // Other paths drop the leading slash and any query: in "/a.js?x=1" the '?' is at 5, so
    // substr(1, 4) gives "a.js".
    file = path == "/" ? root_file_ : path.substr(1, path.find('?') - 1);
    if (path == "/") delay = root_delay_;
  }
  // The configured delay applies only to "/" requests.
  if (delay.count()) std::this_thread::sleep_for(delay);
  // Names containing ".." are refused before any file is opened.
  if (file.find("..") != std::string::npos) return reply(client, 404, "text/plain", "not found");
  std::ifstream in(folder + "/" + file, std::ios::binary);
  if (!in) return reply(client, 404, "text/plain", "not found");
  std::ostringstream text;
  text << in.rdbuf();
  reply(client, 200, type_of(file), text.str());
}

}  // namespace orvel::testing
