#pragma once
// The HTTP-like exchange between a page and the shell's pseudo hosts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

using Bytes = std::vector<std::uint8_t>;

// Header values are raw bytes as the engine delivered them; names keep their
// case and order. Lookups ignore the case of the name.
struct Headers {
  std::vector<std::pair<std::string, std::string>> entries;

  void add(std::string name, std::string value) { entries.emplace_back(std::move(name), std::move(value)); }
  // The first header of that name, if any.
  const std::string* find(std::string_view name) const;
};

struct HttpRequest {
  std::string method;
  std::string url;
  Headers headers;
  Bytes body;
};

struct HttpResponse {
  int status = 200;
  Headers headers;
  Bytes body;
};

// Answers one request; called at most once, on the main thread.
using HttpResponder = std::function<void(HttpResponse)>;

inline Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace orvel
