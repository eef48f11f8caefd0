/*
 * Starts Chromium with a DevTools pipe and exchanges NUL-terminated JSON messages with it. launch
 * wires two pipes onto the child's fds 3 and 4 and starts a reader thread. send gives each command
 * a fresh id and stores its Reply in pending_ before writing, so an answer can never arrive before
 * its callback is registered. The reader thread splits the byte stream at NUL bytes and hands each
 * message to dispatch. A message carrying an id resolves and removes its pending Reply; anything
 * else goes to the event handler.
 */
#include "host/chromium/devtools_pipe.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>

extern char** environ;

namespace orvel::host::chromium {
namespace {

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Moves a descriptor above the range the child's fds 3 and 4 use, so that
// dup2 onto them never meets itself and the child inherits them cleanly.
int lifted(int fd) {
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    auto n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Expected<std::unique_ptr<DevToolsPipe>> DevToolsPipe::launch(const LaunchOptions& options, EventHandler on_event) {
  int in[2], out[2];  // in: we write, browser reads (fd 3); out: browser writes (fd 4)
  // O_CLOEXEC keeps every pipe end out of the child; dup2 clears the flag only on the copies made
  // at 3 and 4.
  if (pipe2(in, O_CLOEXEC) != 0) return fail(errno_text("pipe"));
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return fail(errno_text("pipe"));
  }
  for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) *fd = lifted(*fd);

  std::vector<std::string> args = {options.executable,
                                   "--headless=new",
                                   "--remote-debugging-pipe",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + options.user_data_dir};
  args.insert(args.end(), options.extra_arguments.begin(), options.extra_arguments.end());
  args.push_back("about:blank");
  std::vector<char*> argv;
  // args must outlive posix_spawn, because argv points into its strings.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (options.log_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, options.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  posix_spawn_file_actions_adddup2(&actions, in[0], 3);
  posix_spawn_file_actions_adddup2(&actions, out[1], 4);

  pid_t pid = -1;
  // posix_spawn returns its error code instead of setting errno, hence errno = rc below.
  int rc = posix_spawn(&pid, options.executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends, so the reader sees end-of-file once the browser exits.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    errno = rc;
    return fail(errno_text("cannot start the browser"));
  }

  std::unique_ptr<DevToolsPipe> pipe(new DevToolsPipe());
  pipe->pid_ = pid;
  pipe->to_browser_ = in[1];
  pipe->from_browser_ = out[0];
  pipe->on_event_ = std::move(on_event);
  // The thread holds a raw pointer; shut_down joins it before the object goes away.
  pipe->reader_ = std::thread([p = pipe.get()] { p->read_loop(); });
  return pipe;
}

DevToolsPipe::~DevToolsPipe() { shut_down(); }

void DevToolsPipe::shut_down() {
  if (pid_ > 0 && !closed_) {
    // A polite close lets the browser flush its profile; the kill is the fallback.
    auto closed = call("Browser.close", Json::object(), "", std::chrono::seconds(5));
    (void)closed;
  }
  if (pid_ > 0) {
    int status = 0;
    bool exited = false;
    // Waits up to 100 × 50 ms = 5 s for the child to exit, then kills it and reaps it with a
    // blocking wait.
    for (int i = 0; i < 100 && !exited; ++i) {
      exited = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!exited) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (to_browser_ >= 0) close(to_browser_);
  to_browser_ = -1;
  // The join comes before from_browser_ is closed, so read_loop never reads from a closed or
  // reused descriptor.
  if (reader_.joinable()) reader_.join();
  if (from_browser_ >= 0) close(from_browser_);
  from_browser_ = -1;
}

void DevToolsPipe::send(const std::string& method, Json params, const std::string& session, Reply done) {
  Json message = Json::object();
  std::int64_t id;
  {
    std::lock_guard guard(pending_lock_);
    id = next_id_++;
    if (done) pending_[id] = std::move(done);
  }
  message["id"] = id;
  message["method"] = method;
  message["params"] = std::move(params);
  if (!session.empty()) message["sessionId"] = session;
  // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing. The NUL pushed next
  // is the message delimiter.
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.push_back('\0');
  bool written;
  {
    // write_lock_ keeps concurrent messages from interleaving their bytes on the pipe.
    std::lock_guard guard(write_lock_);
    written = !closed_ && to_browser_ >= 0 && write_all(to_browser_, text.data(), text.size());
  }
  // On a failed write the Reply is taken back out of pending_ and runs at once, unless the reader
  // already claimed it.
  if (!written) {
    Reply reply;
    {
      std::lock_guard guard(pending_lock_);
      auto it = pending_.find(id);
      if (it != pending_.end()) {
        reply = std::move(it->second);
        pending_.erase(it);
      }
    }
    if (reply) reply(fail("the browser is gone"));
  }
}

Expected<Json> DevToolsPipe::call(const std::string& method, Json params, const std::string& session,
                                  std::chrono::milliseconds limit) {
  auto result = std::make_shared<std::promise<Expected<Json>>>();
  auto future = result->get_future();
  // The promise is held by shared_ptr, so a reply that arrives after the timeout still has a
  // promise to set. The pending entry stays until that reply or fail_pending.
  send(method, std::move(params), session, [result](Expected<Json> r) { result->set_value(std::move(r)); });
  if (future.wait_for(limit) != std::future_status::ready) return fail(method + ": no answer from the browser");
  return future.get();
}

void DevToolsPipe::read_loop() {
  std::string buffer;
  char chunk[65536];
  while (true) {
    auto n = ::read(from_browser_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // Example: the buffer "A\0B\0C" dispatches A and B, and "C" is kept for the next read.
    for (auto end = buffer.find('\0', start); end != std::string::npos; end = buffer.find('\0', start)) {
      dispatch(buffer.substr(start, end - start));
      start = end + 1;
    }
    buffer.erase(0, start);
  }
  // Reached on end-of-file or a read error; later sends see closed_ and fail immediately.
  closed_ = true;
  fail_pending("the browser is gone");
}

void DevToolsPipe::dispatch(const std::string& text) {
  auto message = parse_json(text);
  if (!message || !message->is_object()) return;
  const std::string session = message->value("sessionId", "");
  if (message->contains("id")) {
    Reply reply;
    {
      std::lock_guard guard(pending_lock_);
      // Replies with an unknown or already-failed id are dropped.
      auto it = pending_.find(message->at("id").get<std::int64_t>());
      if (it == pending_.end()) return;
      reply = std::move(it->second);
      pending_.erase(it);
    }
    // A protocol error becomes a failure with its message, or "protocol error" when it has none.
    if (message->contains("error")) reply(fail(message->at("error").value("message", "protocol error")));
    else reply(message->value("result", Json::object()));
    return;
  }
  if (on_event_ && message->contains("method")) {
    on_event_(message->at("method").get<std::string>(), message->value("params", Json::object()), session);
  }
}

void DevToolsPipe::fail_pending(const std::string& reason) {
  std::map<std::int64_t, Reply> pending;
  {
    std::lock_guard guard(pending_lock_);
    // Replies run after the lock is released, because a Reply that calls send would otherwise lock
    // pending_lock_ again.
    pending.swap(pending_);
  }
  for (auto& [id, reply] : pending) reply(fail(reason));
}

}  // namespace orvel::host::chromium
