#pragma once
// A channel as a command argument: the page passes "__CHANNEL__:<id>", and
// the command receives a Channel bound to the calling web view.
#include "app/shell.hpp"
#include "bridge/channel.hpp"
#include "commands/command_set.hpp"

namespace orvel::commands {

template <>
struct ArgReader<bridge::Channel> {
  static constexpr bool optional = false;
  static Expected<bridge::Channel> read(const Json& v, Call& call) {
    if (!v.is_string()) return invalid_type(v, "a string");
    auto id = bridge::parse_channel_value(v.get_ref<const std::string&>());
    if (!id) return fail(id.error());
    return bridge::Channel(call.shell(), call.caller().webview_label, *id);
  }
};

}  // namespace orvel::commands
