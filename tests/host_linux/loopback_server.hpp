/*
 * Serves fixed pages over HTTP/1.0 on a kernel-chosen loopback port and counts the requests for
 * each path. The constructor binds and listens before it starts the accept thread, which hands
 * each connection to a thread of its own running answer(). answer() reads the request head, takes
 * the path, counts it under the mutex, replies with the page or a 404, and closes the connection.
 * The destructor stops the accept loop, then joins the accept thread and every client thread;
 * hits() reads the counts under the same mutex.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 (a free port) that serves fixed pages
// and counts the requests for each path.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <sys/time.h>

namespace orvel::testing {

class LoopbackServer {
 public:
  // `extra_headers`: header lines ("Name: value\r\n") added to every page.
  explicit LoopbackServer(std::map<std::string, std::string> pages, std::string extra_headers = "")
      : pages_(std::move(pages)), extra_headers_(std::move(extra_headers)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads the real one back into
    // addr.
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, once fd_ and port_ hold their values, because serve() reads fd_ at once.
    thread_ = std::thread([this] { serve(); });
  }

  // stopping_ is set before shutdown so that the accept woken by it fails and the loop sees the
  // flag; the accept thread is joined before clients_ so no thread is added while they are being
  // joined.
  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (auto& t : clients_) t.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // A path never requested reads as 0; operator[] also inserts it into hits_.
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }

 private:
  void serve() {
    while (!stopping_) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      // The browser opens spare connections it may never use; each gets a
      // thread of its own and a bounded wait.
      timeval limit{2, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      clients_.emplace_back([this, client] { answer(client); });
    }
  }

  void answer(int client) {
    {
      std::string request;
      char buffer[4096];
      // Only the head up to the blank line is read; end of stream, an error or the two-second
      // timeout stops early with what arrived.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // No space means no request line, as on a spare connection that sent nothing, so it is
      // closed unanswered.
      if (request.find(' ') == std::string::npos) {
        ::close(client);
        return;
      }
      const auto start = request.find(' ') + 1;
      // For "GET /a?x=1 HTTP/1.0", start is 4, path becomes "/a?x=1" and then "/a".
      std::string path = request.substr(start, request.find(' ', start) - start);
      path = path.substr(0, path.find('?'));
      {
        std::lock_guard lock(mutex_);
        // Unknown paths are counted too, before the 404 is chosen.
        ++hits_[path];
      }
      const auto page = pages_.find(path);
      const std::string body = page != pages_.end() ? page->second : "not found";
      const std::string head = std::string(page != pages_.end() ? "HTTP/1.0 200 OK" : "HTTP/1.0 404 Not Found") +
                               "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra_headers_ + "\r\n";
      const std::string reply = head + body;
      (void)!::write(client, reply.data(), reply.size());
      ::close(client);
    }
  }

  std::map<std::string, std::string> pages_;
  std::string extra_headers_;
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the destructor writes it while the accept thread reads it.
  std::atomic<bool> stopping_{false};
  // Guards hits_, shared by the client threads and hits().
  std::mutex mutex_;
  std::map<std::string, int> hits_;
  std::thread thread_;
  std::vector<std::thread> clients_;  // touched by the accepting thread only
};

}  // namespace orvel::testing
