/*
 * Turns the JSON text a page posted into an invocation. After a size check and a parse, the object
 * must hold cmd, callback, error, payload and the invoke key. The values of cmd, callback, error
 * and the invoke key are type-checked. Headers and the blocked flag come from an optional options
 * object. The main fields are assigned only after every check passes. Each error is returned with
 * a "JSON error: " prefix.
 */
#include "bridge/message_request.hpp"

#include "bridge/protocol_request.hpp"
#include "commands/args.hpp"

namespace orvel::bridge {
namespace {

Expected<std::uint32_t> read_u32(const Json& value) {
  // Only integers from 0 to 4294967295 pass; 5000000000 or -1 are integers and get invalid_value,
  // while 1.5 or "7" get invalid_type.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFull) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) return commands::invalid_value(value, "u32");
  return commands::invalid_type(value, "u32");
}

Expected<std::string> read_string(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return commands::invalid_type(value, "a string");
}

Expected<void> read_options(const Json& options, Invocation& invocation) {
  // Null options leave the invocation as it is.
  if (options.is_null()) return {};
  if (!options.is_object()) return commands::invalid_type(options, "struct options");
  // A null headers member counts as none; each header value must be a JSON string.
  if (auto it = options.find("headers"); it != options.end() && !it->is_null()) {
    if (!it->is_object()) return commands::invalid_type(*it, "a map");
    for (const auto& [name, value] : it->items()) {
      auto text = read_string(value);
      if (!text) return fail(text.error());
      invocation.headers.add(name, std::move(*text));
    }
  }
  // Unlike headers, a null customProtocolIpcBlocked is rejected as not a boolean.
  if (auto it = options.find("customProtocolIpcBlocked"); it != options.end()) {
    if (!it->is_boolean()) return commands::invalid_type(*it, "a boolean");
    invocation.custom_protocol_ipc_blocked = it->get<bool>();
  }
  return {};
}

Expected<void> read_message(Json& message, Invocation& invocation) {
  if (!message.is_object()) return commands::invalid_type(message, "struct message");
  // Every required member, in the order of the record; unknown ones are ignored.
  for (const char* field : {"cmd", "callback", "error", "payload", "__KIVRA_INVOKE_KEY__"}) {
    // Presence is checked before any type, so a message without payload fails with missing field
    // `payload` even when cmd is a number.
    if (!message.contains(field)) return fail(std::string("missing field `") + field + "`");
  }
  auto command = read_string(message["cmd"]);
  if (!command) return fail(command.error());
  auto callback = read_u32(message["callback"]);
  if (!callback) return fail(callback.error());
  auto error = read_u32(message["error"]);
  if (!error) return fail(error.error());
  auto key = read_string(message["__KIVRA_INVOKE_KEY__"]);
  if (!key) return fail(key.error());
  // options may be absent; when present, its error text is returned unchanged.
  if (auto it = message.find("options"); it != message.end()) {
    auto options = read_options(*it, invocation);
    if (!options) return options;
  }
  invocation.command = std::move(*command);
  invocation.callback = *callback;
  invocation.error = *error;
  invocation.invoke_key = std::move(*key);
  // Any JSON value is accepted as the payload; it is moved out of the parsed message, which is not
  // used afterward.
  invocation.body = std::move(message["payload"]);
  return {};
}

}  // namespace

Expected<Invocation> parse_message(std::string_view text, const std::string& url) {
  // The size is checked on the raw text, so an oversized message is never parsed.
  if (text.size() > kMaxRequestBody) {
    return fail("JSON error: message of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                std::to_string(kMaxRequestBody) + " bytes");
  }
  auto json = parse_json(text);
  if (!json) return fail("JSON error: " + json.error());
  Invocation invocation;
  // The origin is the posting document's URL, since a message carries no Origin header.
  invocation.via_message = true;
  invocation.origin_url = url;
  auto read = read_message(*json, invocation);
  if (!read) return fail("JSON error: " + read.error());
  return invocation;
}

}  // namespace orvel::bridge
