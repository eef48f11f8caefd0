#pragma once
// The event-name rule: letters and numbers of any script, and - / : _.
// Names that pass it can sit inside single-quoted script strings unescaped.
#include <string_view>

namespace orvel::events {

bool is_valid_event_name(std::string_view name);

// The argument error's cause text for an invalid name.
inline constexpr std::string_view kInvalidEventNameArgument =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
// The shell's own emits, for an invalid name (the name follows).
inline constexpr std::string_view kInvalidEventNameEmit =
    "only alphanumeric, '-', '/', ':', '_' permitted for event names: ";

}  // namespace orvel::events
