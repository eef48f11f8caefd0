#pragma once
// The `path` command set: well-known folders and path-string operations,
// all answered at once on the dispatching thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/command_set.hpp"
#include "host/platform.hpp"

namespace orvel::commands {

// Where the set finds the folders it reports, already in the page's
// (Windows) form. Asked at every call, so a moved folder shows at its new place.
struct PathFolders {
  std::function<std::optional<std::string>(host::KnownFolder)> known_folder;
  std::function<Expected<std::string>()> current_directory;  // error: the system's text
  std::function<std::optional<std::string>()> executable_directory;
  std::function<std::string()> temp_directory;

  // The system's folders, presented with host::page_path.
  static PathFolders system();
};

std::unique_ptr<CommandSet> make_path_commands(PathFolders folders = PathFolders::system());

}  // namespace orvel::commands
