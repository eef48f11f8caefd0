/*
 * Tests linux_known_folder with an injected environment and file reader, then tests page_path and
 * the real host directory lookups. The folder helper turns the fixture's env and files maps into
 * lookup functions, so each test edits the maps and then asks for a folder. The cases show that
 * HOME must be set and absolute, and that XDG base variables are used only when absolute. Entries
 * in user-dirs.dirs under the config home expand $HOME, and for a repeated key the last one wins.
 * Invalid or missing entries fall back to the folders under HOME.
 */
#include <gtest/gtest.h>

#include <map>

#include "commands/path_ops.hpp"
#include "host/platform.hpp"
#include "host/posix/known_folders.hpp"

namespace orvel::host::posix {
namespace {

class LinuxFolders : public ::testing::Test {
 protected:
  std::optional<std::string> folder(KnownFolder k) {
    // Both lambdas are rebuilt on every call and read the maps at call time, so changes a test
    // makes before calling are seen.
    auto env_lookup = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    auto reader = [this](const std::string& path) -> std::optional<std::string> {
      auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    return linux_known_folder(k, env_lookup, reader);
  }

  // files starts empty, so no user-dirs.dirs exists and every user folder takes its default under
  // HOME.
  std::map<std::string, std::string> env = {{"HOME", "/home/u"}};
  std::map<std::string, std::string> files;
};

TEST_F(LinuxFolders, DefaultsWithoutSettings) {
  const std::map<KnownFolder, std::string> expected = {
      {KnownFolder::Music, "/home/u/Music"},          {KnownFolder::LocalAppData, "/home/u/.local/share"},
      {KnownFolder::RoamingAppData, "/home/u/.config"}, {KnownFolder::Documents, "/home/u/Documents"},
      {KnownFolder::Downloads, "/home/u/Downloads"},  {KnownFolder::Pictures, "/home/u/Pictures"},
      {KnownFolder::Public, "/home/u/Public"},        {KnownFolder::Videos, "/home/u/Videos"},
      {KnownFolder::Desktop, "/home/u/Desktop"},      {KnownFolder::Profile, "/home/u"},
      {KnownFolder::Templates, "/home/u/Templates"},
  };
  for (const auto& [k, path] : expected) EXPECT_EQ(folder(k), path) << static_cast<int>(k);
}

TEST_F(LinuxFolders, BaseDirectoriesFromTheEnvironment) {
  env["XDG_DATA_HOME"] = "/data";
  env["XDG_CONFIG_HOME"] = "relative";  // invalid: ignored
  EXPECT_EQ(folder(KnownFolder::LocalAppData), "/data");
  EXPECT_EQ(folder(KnownFolder::RoamingAppData), "/home/u/.config");
}

TEST_F(LinuxFolders, UserFoldersFromUserDirsFile) {
  env["XDG_CONFIG_HOME"] = "/cfg";
  // The file is found under XDG_CONFIG_HOME (/cfg). Leading spaces before a key are accepted, and
  // "$HOME/" keeps its trailing slash. Escaped quotes inside a value are unescaped, and
  // XDG_DOCUMENTS_DIRX does not match the Documents key.
  files["/cfg/user-dirs.dirs"] =
      "# written by xdg-user-dirs-update\n"
      "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
      "  XDG_DOWNLOAD_DIR=\"/srv/dl\"\n"
      "XDG_DESKTOP_DIR=\"$HOME/\"\n"
      "XDG_VIDEOS_DIR=\"relative\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Old\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder \\\"neu\\\"\"\n"
      "XDG_DOCUMENTS_DIRX=\"/nope\"\n";
  EXPECT_EQ(folder(KnownFolder::Music), "/home/u/Musik");
  EXPECT_EQ(folder(KnownFolder::Downloads), "/srv/dl");
  EXPECT_EQ(folder(KnownFolder::Desktop), "/home/u/");
  EXPECT_EQ(folder(KnownFolder::Videos), "/home/u/Videos");  // invalid entry: the default
  EXPECT_EQ(folder(KnownFolder::Pictures), "/home/u/Bilder \"neu\"");  // the last entry wins
  EXPECT_EQ(folder(KnownFolder::Documents), "/home/u/Documents");
  EXPECT_EQ(folder(KnownFolder::RoamingAppData), "/cfg");
}

TEST_F(LinuxFolders, NoHomeMeansNoFolder) {
  // Both a missing HOME and a relative HOME give nullopt instead of a folder.
  env.erase("HOME");
  EXPECT_EQ(folder(KnownFolder::Music), std::nullopt);
  env["HOME"] = "relative";
  EXPECT_EQ(folder(KnownFolder::Profile), std::nullopt);
}

TEST(PagePath, LinuxPathsReadAsDriveZ) {
  // An absolute Linux path becomes drive Z: with backslashes. Repeated and trailing slashes
  // collapse, a relative path only has its separators changed, and an empty path stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/Music", R"(Z:\home\u\Music)"},
      {"/", R"(Z:\)"},
      {"/tmp//x/", R"(Z:\tmp\x)"},
      {"rel/x", R"(rel\x)"},
      {"", ""},
  };
  for (const auto& [native, page] : cases) EXPECT_EQ(page_path(native), page) << native;
}

TEST(PagePath, SystemFoldersReachThePageAsAbsoluteWindowsPaths) {
  // These calls use the real host, so the directories depend on the machine running the test. Only
  // absoluteness after page_path is checked.
  auto cwd = current_directory();
  ASSERT_TRUE(cwd) << cwd.error();
  EXPECT_TRUE(commands::paths::is_absolute(page_path(*cwd))) << *cwd;
  EXPECT_TRUE(commands::paths::is_absolute(page_path(temp_directory())));
  auto exe = executable_directory();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(commands::paths::is_absolute(page_path(*exe)));
}

}  // namespace
}  // namespace orvel::host::posix
