/*
 * Serves test pages over loopback HTTP from one background thread, handling one connection at a
 * time. The constructor binds and listens, then starts serve(), which polls every 100 ms so it
 * sees the destructor's stopping_ flag. answer() reads one request head, maps its path under root_
 * and writes a single response before the connection is closed. Files that are found get a content
 * type from their suffix plus any lines of a matching .headers file; anything else, including a
 * path with "..", gets 404.
 */
#include "page_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orvel::testing {
namespace {

std::string read_file(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  // found reports only whether the file opened; the whole file is read as binary text.
  found = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; an error or zero-byte send ends the
    // write quietly.
    auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

PageServer::PageServer(std::string root, std::uint16_t port) : root_(std::move(root)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // On failure the error text is kept for error(), the socket is closed so ok() is false, and no
  // thread is started.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0) {
    error_ = std::string("cannot listen on 127.0.0.1:") + std::to_string(port) + ": " + std::strerror(errno);
    ::close(listener_);
    listener_ = -1;
    return;
  }
  socklen_t length = sizeof address;
  // Reads back the bound port, which matters when port 0 let the system choose one.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

PageServer::~PageServer() {
  stopping_ = true;
  // serve() sees stopping_ within one 100 ms poll, so the join ends shortly after.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void PageServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void PageServer::answer(int client) {
  std::string request;
  char chunk[4096];
  // Reads until the blank line that ends the head, up to 64 KiB; 2 s without data or a closed
  // socket drops the request unanswered.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd readable{client, POLLIN, 0};
    if (::poll(&readable, 1, 2000) <= 0) return;
    auto n = ::recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method, target;
  line >> method >> target;
  // Query and fragment are cut off: "/a.html?x#y" becomes "/a.html".
  std::string path = target.substr(0, target.find_first_of("?#"));
  if (path == "/") path = "/index.html";

  bool found = false;
  std::string body;
  if (path.find("..") == std::string::npos) body = read_file(root_ + path, found);
  std::string head;
  if (!found) {
    body = "not found";
    head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
  } else {
    head = "HTTP/1.1 200 OK\r\n";
    head += path.ends_with(".html") ? "Content-Type: text/html; charset=utf-8\r\n" : "Content-Type: text/plain\r\n";
    bool has_extra = false;
    std::string extra = read_file(root_ + path + ".headers", has_extra);
    std::istringstream lines(extra);
    for (std::string header; std::getline(lines, header);) {
      if (!header.empty()) head += header + "\r\n";
    }
  }
  head += "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // A HEAD request gets the same head, including the file's Content-Length, but no body.
  send_all(client, head + (method == "HEAD" ? "" : body));
}

}  // namespace orvel::testing
