/*
 * Streams messages to one page callback by evaluating scripts in the channel's web view. A message
 * whose serialized form fits the inline limit is written straight into the callback script. A
 * larger message goes to the shell's channel store, and the script tells the page to fetch it by
 * data id. Each send first claims the next index from the counter shared by all copies. When the
 * shared state is destroyed, the end marker reports how many indices were claimed.
 */
#include "bridge/channel.hpp"

#include "app/shell.hpp"
#include "bridge/channel_store.hpp"
#include "bridge/protocol_request.hpp"
#include "bridge/scripts_text.hpp"
#include "bridge/webviews.hpp"

namespace orvel::bridge {

Channel::Channel(Shell& shell, std::string webview_label, std::uint32_t id)
    : state_(new State{shell, std::move(webview_label), id}) {}

void Channel::send(const Json& message) const {
  // fetch_add returns the previous value, so indices start at 0 and the final count equals the
  // number of sends, e.g. three sends use 0, 1, 2 and end with index 3.
  std::uint32_t index = state_->sent.fetch_add(1);
  std::string text = to_json_text(message);
  std::string index_text = ", index: " + std::to_string(index) + " }";
  std::string script;
  // The limit is judged on the serialized text, but the store receives the JSON value itself.
  if (text.size() <= kMaxInlineJson) {
    script = callback_script(state_->id, "{ message: " + text + index_text);
  } else {
    // The body stays in the store until the page collects it with this data id.
    std::uint32_t data = state_->shell.channel_data->store(message);
    script = fetch_script(state_->id, data, "{ message: response" + index_text);
  }
  state_->shell.webviews->evaluate(state_->webview_label, std::move(script));
}

void Channel::send(const Bytes& message) const {
  std::uint32_t index = state_->sent.fetch_add(1);
  std::string index_text = ", index: " + std::to_string(index) + " }";
  std::string script;
  // Judged on the raw byte count, before the bytes are turned into an ArrayBuffer expression.
  if (message.size() <= kMaxInlineBytes) {
    script = callback_script(state_->id, "{ message: " + array_buffer_expression(message) + index_text);
  } else {
    std::uint32_t data = state_->shell.channel_data->store(message);
    script = fetch_script(state_->id, data, "{ message: response" + index_text);
  }
  state_->shell.webviews->evaluate(state_->webview_label, std::move(script));
}

// Runs once the last Channel copy releases the state; without a web view registry no end marker is
// sent.
Channel::State::~State() {
  if (!shell.webviews) return;
  shell.webviews->evaluate(webview_label,
                           callback_script(id, "{ end: true, index: " + std::to_string(sent.load()) + " }"));
}

// "__CHANNEL__:42" gives 42 and "__CHANNEL__:+7" gives 7; "__CHANNEL__:", "__CHANNEL__:-1" or an
// id above 4294967295 fail with the page-facing text.
Expected<std::uint32_t> parse_channel_value(std::string_view value) {
  std::uint32_t id = 0;
  if (value.substr(0, kChannelPrefix.size()) == kChannelPrefix &&
      parse_u32_decimal(value.substr(kChannelPrefix.size()), id)) {
    return id;
  }
  return fail("invalid channel value `" + std::string(value) + "`, expected a string in the `__CHANNEL__:ID` format");
}

}  // namespace orvel::bridge
