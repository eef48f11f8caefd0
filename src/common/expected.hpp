/*
 * Carries either a value or an error message. A void specialisation holds only an optional
 * message. Both convert implicitly from their success value and from Error, so a function
 * returning Expected can `return value;` or `return fail("...");`, and callers test the explicit
 * bool conversion before reading.
 */
#pragma once
// A value or an error text. Failures in this shell are values: they travel
// back to the page as messages and never as exceptions.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace orvel {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Expected {
 public:
  // Index 0 holds the value and index 1 the error; ok() tests which one is active.
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // On a failed Expected, std::get throws std::bad_variant_access, so check ok() before reading
  // the value.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Valid only after ok() returned false, for the same reason.
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error.message)) {}

  // A default-constructed Expected<void> is success.
  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return *error_; }

 private:
  std::optional<std::string> error_;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

}  // namespace orvel
