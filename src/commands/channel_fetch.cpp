/*
 * Registers the single `fetch` command, which reads a channel id from the invocation's header and
 * hands back the body stored under it, as raw bytes or as JSON.
 */
#include "commands/channel_fetch.hpp"

#include "app/shell.hpp"
#include "bridge/channel_store.hpp"
#include "bridge/protocol_request.hpp"

namespace orvel::commands {

std::unique_ptr<CommandSet> channel_fetch_commands() {
  auto set = std::make_unique<CommandSet>(std::string(kChannelCommandSet));
  set->sync("fetch", {}, [](Call& call) -> Outcome {
    const std::string* header = call.headers().find("Kivra-Channel-Id");
    std::uint32_t id = 0;
    // The header must be visible text and a decimal u32; any other header value gets the same
    // refusal as a missing header.
    if (!header || !bridge::is_visible_header_value(*header) || !bridge::parse_u32_decimal(*header, id)) {
      return fail("missing channel id header");
    }
    auto body = call.shell().channel_data->take(id);
    if (!body) return fail("data not found");
    if (auto* bytes = std::get_if<Bytes>(&*body)) return Outcome(std::move(*bytes));
    return Outcome(std::move(std::get<Json>(*body)));
  });
  return set;
}

}  // namespace orvel::commands
