#pragma once
// One invocation from a page, whichever transport carried it, and its outcome.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "bridge/http.hpp"
#include "common/expected.hpp"
#include "common/json.hpp"

namespace orvel {

using InvocationBody = std::variant<Json, Bytes>;

struct Invocation {
  std::string command;  // full address, e.g. "plugin:window|title"
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string origin_url;  // Origin header, or the posting document's URL
  InvocationBody body = Json::object();
  Headers headers;
  std::string invoke_key;
  bool via_message = false;
  bool custom_protocol_ipc_blocked = false;  // message path only
};

// What a command answers: a JSON value or raw bytes on success, a JSON error
// value on failure. Errors made by the shell itself are JSON strings.
class Outcome {
 public:
  Outcome(Json value) : ok_(true), body_(std::move(value)) {}
  Outcome(Bytes bytes) : ok_(true), body_(std::move(bytes)) {}
  Outcome(Error error) : ok_(false), body_(Json(std::move(error.message))) {}
  static Outcome failure(Json value) {
    Outcome o{std::move(value)};
    o.ok_ = false;
    return o;
  }
  template <class T>
  Outcome(Expected<T> result)
      : Outcome(result.ok() ? Outcome(Json(std::move(result).value())) : Outcome(fail(result.error()))) {}

  bool ok() const { return ok_; }
  bool is_bytes() const { return std::holds_alternative<Bytes>(body_); }
  const Json& json() const { return std::get<Json>(body_); }
  const Bytes& bytes() const { return std::get<Bytes>(body_); }

 private:
  bool ok_;
  std::variant<Json, Bytes> body_;
};

// Delivers the outcome of one invocation back to its page. Callable once,
// from any thread; the sink itself carries the work to the main thread.
using ReplySink = std::function<void(Outcome)>;

}  // namespace orvel
