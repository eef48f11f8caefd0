#pragma once
// Reading a message posted by a page into an invocation. The error texts are
// those of a JSON object reader ("missing field `payload`").
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"
#include "common/expected.hpp"

namespace orvel::bridge {

Expected<Invocation> parse_message(std::string_view text, const std::string& url);

}  // namespace orvel::bridge
