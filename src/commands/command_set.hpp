#pragma once
// The framework every command set is written in. A command set has a name and
// a table of commands; each command declares its argument keys and receives
// typed values, so its signature reads at a glance:
//
//   set.sync("join", {"paths"}, [](Call& call, std::vector<std::string> paths) -> Outcome { ... });
//
// Synchronous commands answer on the dispatching (main) thread; asynchronous
// ones run on the worker pool. A command that throws becomes an error reply.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/invocation.hpp"
#include "commands/args.hpp"

namespace orvel {
struct Shell;
}

namespace orvel::commands {

// The web view that sent an invocation, and the window that hosts it.
struct Caller {
  std::string webview_label;
  std::string window_label;
};

class Call {
 public:
  Call(Shell& shell, Caller caller, std::string command, InvocationBody body, Headers headers)
      : shell_(shell), caller_(std::move(caller)), command_(std::move(command)), body_(std::move(body)),
        headers_(std::move(headers)) {}

  Shell& shell() const { return shell_; }
  const Caller& caller() const { return caller_; }
  const std::string& command() const { return command_; }  // name inside the set
  const InvocationBody& body() const { return body_; }
  const Headers& headers() const { return headers_; }

  // Reads one named argument with the page-facing error texts.
  template <class T>
  Expected<T> arg(std::string_view key) {
    const Json* value = find(key);
    if (std::holds_alternative<Bytes>(body_)) {
      return outer(key, "command " + command_ + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
    }
    if (!value) {
      if constexpr (ArgReader<T>::optional) {
        return T{};
      } else {
        return outer(key, "command " + command_ + " missing required key " + std::string(key));
      }
    }
    auto result = ArgReader<T>::read(*value, *this);
    if (!result) return outer(key, result.error());
    return result;
  }

  // "invalid args `key` for command `name`: inner"
  Error outer(std::string_view key, const std::string& inner) const;

 private:
  const Json* find(std::string_view key) const;

  Shell& shell_;
  Caller caller_;
  std::string command_;
  InvocationBody body_;
  Headers headers_;
};

using Handler = std::function<Outcome(Call&)>;

enum class Mode { Sync, Async };

namespace detail {
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(Call&, A...) const> {
  using Args = std::tuple<std::decay_t<A>...>;
};

template <class Args, class F, std::size_t... I>
Outcome read_and_run(Call& call, const std::vector<std::string>& keys, F& fn, std::index_sequence<I...>) {
  std::tuple<std::optional<std::tuple_element_t<I, Args>>...> values;
  std::optional<Error> error;
  // Arguments are read in declaration order; the first failure answers.
  (([&] {
     if (error) return;
     auto v = call.arg<std::tuple_element_t<I, Args>>(keys[I]);
     if (!v) error = fail(v.error());
     else std::get<I>(values).emplace(std::move(*v));
   }()),
   ...);
  if (error) return *error;
  return fn(call, std::move(*std::get<I>(values))...);
}
}  // namespace detail

class CommandSet {
 public:
  explicit CommandSet(std::string name) : name_(std::move(name)) {}
  virtual ~CommandSet() = default;

  const std::string& name() const { return name_; }
  bool has(std::string_view command) const { return commands_.count(std::string(command)) > 0; }
  std::optional<Mode> mode(std::string_view command) const;

  // Page script of the set, run in every document (wrapped by the bridge).
  const std::optional<std::string>& page_script() const { return page_script_; }
  void set_page_script(std::string script) { page_script_ = std::move(script); }

  template <class F>
  void sync(std::string command, std::vector<std::string> keys, F fn) {
    add(std::move(command), Mode::Sync, bind(std::move(keys), std::move(fn)));
  }
  template <class F>
  void async(std::string command, std::vector<std::string> keys, F fn) {
    add(std::move(command), Mode::Async, bind(std::move(keys), std::move(fn)));
  }
  void add(std::string command, Mode mode, Handler handler);

  // Runs a known command; never throws.
  Outcome run(Call& call) const;

 private:
  template <class F>
  static Handler bind(std::vector<std::string> keys, F fn) {
    using Args = typename detail::Signature<F>::Args;
    if (keys.size() != std::tuple_size_v<Args>) throw std::logic_error("argument keys do not match the signature");
    return [keys = std::move(keys), fn = std::move(fn)](Call& call) mutable -> Outcome {
      return detail::read_and_run<Args>(call, keys, fn, std::make_index_sequence<std::tuple_size_v<Args>>{});
    };
  }

  struct Entry {
    Mode mode;
    Handler handler;
  };
  std::string name_;
  std::map<std::string, Entry, std::less<>> commands_;
  std::optional<std::string> page_script_;
};

}  // namespace orvel::commands
