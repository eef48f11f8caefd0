#pragma once
// The Linux counterparts of the Windows known folders, with the environment
// and the user-dirs file passed in so the mapping can be tested.
#include <functional>
#include <optional>
#include <string>

#include "host/platform.hpp"

namespace orvel::host::posix {

// Returns the value of an environment variable, if set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
// Returns a file's text, if it can be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

std::optional<std::string> linux_known_folder(KnownFolder folder, const EnvLookup& env, const FileReader& read_file);

// The value of `key` in a user-dirs.dirs text (XDG_MUSIC_DIR="$HOME/Music"),
// with $HOME expanded.
std::optional<std::string> user_dir_entry(const std::string& text, const std::string& key, const std::string& home);

}  // namespace orvel::host::posix
