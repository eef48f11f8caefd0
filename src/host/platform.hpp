#pragma once
// Small operating-system services the portable code needs, with one
// implementation per platform.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"

namespace orvel::host {

// Fills `out` from the operating system's cryptographic random source.
Expected<void> random_bytes(std::uint8_t* out, std::size_t size);
std::uint32_t random_u32();

// Runs `body` on a new named thread with the given stack reservation and
// waits for it. Fails when the thread cannot be created or joined; the error
// texts are those of the start-up reports.
struct ThreadError {
  enum class Kind { Create, Join } kind;
  std::string message;
};
Expected<void> run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> body,
                             ThreadError* error);

// Names the calling thread (best effort).
void name_current_thread(const std::string& name);

}  // namespace orvel::host

namespace orvel::host {

// Turns a stack overflow into a clean report on standard error instead of a
// bare crash; the handler runs on a reserved 20 KiB stack of its own.
void install_stack_overflow_report();

// The user's well-known folders, named after the Windows ones the page asks
// for; other platforms map them to their closest counterparts.
enum class KnownFolder {
  Music,
  LocalAppData,
  RoamingAppData,
  Documents,
  Downloads,
  Pictures,
  Public,
  Videos,
  Desktop,
  Profile,
  Templates
};

// Native paths, looked up at every call (the user may move a folder).
std::optional<std::string> known_folder(KnownFolder folder);
// The error is the system's description of why it could not be read.
Expected<std::string> current_directory();
std::optional<std::string> executable_directory();
std::string temp_directory();

// A native path in the form the page sees: a Windows path on every platform
// (elsewhere the file-system root shows as drive Z:, as Wine presents it).
std::string page_path(std::string_view native);

}  // namespace orvel::host
