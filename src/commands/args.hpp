#pragma once
// Reading named command arguments from an invocation's JSON object, with the
// texts a page sees when an argument is missing or has the wrong shape. Inner
// texts read like a standard JSON value reader's ("invalid type: string \"x\",
// expected u32").
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/expected.hpp"
#include "common/json.hpp"

namespace orvel::commands {

class Call;

// How a found value is described in a type or value error.
std::string describe_unexpected(const Json& value);
Error invalid_type(const Json& value, std::string_view expected);
Error invalid_value(const Json& value, std::string_view expected);

// ArgReader<T>::read(value, call) turns one JSON value into T or an inner
// error text. `optional` readers also accept a missing key.
template <class T, class Enable = void>
struct ArgReader;

template <>
struct ArgReader<bool> {
  static constexpr bool optional = false;
  static Expected<bool> read(const Json& v, Call&) {
    if (v.is_boolean()) return v.get<bool>();
    return invalid_type(v, "a boolean");
  }
};

template <>
struct ArgReader<std::string> {
  static constexpr bool optional = false;
  static Expected<std::string> read(const Json& v, Call&) {
    if (v.is_string()) return v.get<std::string>();
    return invalid_type(v, "a string");
  }
};

template <>
struct ArgReader<Json> {
  static constexpr bool optional = false;
  static Expected<Json> read(const Json& v, Call&) { return v; }
};

std::string_view integer_type_name(int bits, bool is_signed);

template <class T>
struct ArgReader<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr bool optional = false;
  static Expected<T> read(const Json& v, Call&) {
    const auto name = integer_type_name(sizeof(T) * 8, std::is_signed_v<T>);
    if (v.is_number_unsigned()) {
      auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return invalid_value(v, name);
      return static_cast<T>(n);
    }
    if (v.is_number_integer()) {
      auto n = v.get<std::int64_t>();
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return invalid_value(v, name);
      return static_cast<T>(n);
    }
    return invalid_type(v, name);
  }
};

template <>
struct ArgReader<double> {
  static constexpr bool optional = false;
  static Expected<double> read(const Json& v, Call&) {
    if (v.is_number()) return v.get<double>();
    return invalid_type(v, "f64");
  }
};

template <class T>
struct ArgReader<std::optional<T>> {
  static constexpr bool optional = true;
  static Expected<std::optional<T>> read(const Json& v, Call& call) {
    if (v.is_null()) return std::optional<T>{};
    auto inner = ArgReader<T>::read(v, call);
    if (!inner) return fail(inner.error());
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
struct ArgReader<std::vector<T>> {
  static constexpr bool optional = false;
  static Expected<std::vector<T>> read(const Json& v, Call& call) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& element : v) {
      auto item = ArgReader<T>::read(element, call);
      if (!item) return fail(item.error());
      out.push_back(std::move(*item));
    }
    return out;
  }
};

}  // namespace orvel::commands
