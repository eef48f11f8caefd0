/*
 * Maps the Windows-named known folders to Linux paths by XDG rules, and provides the current,
 * executable and temp directories and the page form of native paths. linux_known_folder takes
 * environment lookup and file reading as functions so it runs on fake inputs; known_folder plugs
 * in the real environment (with the password database as HOME fallback) and real file reads. A
 * folder resolves only when HOME is absolute.
 */
#include "host/posix/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace orvel::host {
namespace posix {
namespace {

enum class Source {
  Home,     // the home folder itself
  BaseDir,  // an XDG base directory: $VAR, else ~/fallback
  UserDir,  // an XDG user folder: VAR in user-dirs.dirs, else ~/fallback
};

struct FolderRule {
  KnownFolder folder;
  Source source;
  const char* variable;
  const char* fallback;
};

// Which Linux folder stands for each Windows known folder. Local AppData
// holds data that must survive (the browser profile lives there), so it is
// the data home rather than the cache.
constexpr FolderRule kFolderRules[] = {
    {KnownFolder::Music, Source::UserDir, "XDG_MUSIC_DIR", "Music"},
    {KnownFolder::LocalAppData, Source::BaseDir, "XDG_DATA_HOME", ".local/share"},
    {KnownFolder::RoamingAppData, Source::BaseDir, "XDG_CONFIG_HOME", ".config"},
    {KnownFolder::Documents, Source::UserDir, "XDG_DOCUMENTS_DIR", "Documents"},
    {KnownFolder::Downloads, Source::UserDir, "XDG_DOWNLOAD_DIR", "Downloads"},
    {KnownFolder::Pictures, Source::UserDir, "XDG_PICTURES_DIR", "Pictures"},
    {KnownFolder::Public, Source::UserDir, "XDG_PUBLICSHARE_DIR", "Public"},
    {KnownFolder::Videos, Source::UserDir, "XDG_VIDEOS_DIR", "Videos"},
    {KnownFolder::Desktop, Source::UserDir, "XDG_DESKTOP_DIR", "Desktop"},
    {KnownFolder::Profile, Source::Home, nullptr, nullptr},
    {KnownFolder::Templates, Source::UserDir, "XDG_TEMPLATES_DIR", "Templates"},
};

// Absolute means starting with '/'.
bool is_absolute_native(const std::optional<std::string>& path) { return path && !path->empty() && (*path)[0] == '/'; }

std::optional<std::string> base_dir(const char* variable, const char* fallback, const std::string& home,
                                    const EnvLookup& env) {
  // Relative values are invalid for XDG base directories and are ignored.
  auto value = env(variable);
  // For example, with XDG_DATA_HOME unset and home "/home/u", LocalAppData is
  // "/home/u/.local/share".
  if (is_absolute_native(value)) return value;
  return home + "/" + fallback;
}

// The text of one double-quoted value, backslash escapes undone.
std::optional<std::string> quoted_value(std::string_view text) {
  // Only the text up to the first unescaped quote is kept and anything after it is ignored;
  // "\"a\\\"b\" x" yields a"b. A missing closing quote gives nullopt.
  if (text.empty() || text[0] != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[++i];
    } else if (text[i] == '"') {
      return out;
    } else {
      out += text[i];
    }
  }
  return std::nullopt;
}

std::optional<std::string> system_env(const std::string& name) {
  // Empty variables count as unset; HOME then falls back to the password entry of the real user
  // ID.
  if (const char* value = std::getenv(name.c_str()); value && *value) return std::string(value);
  if (name == "HOME") {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      return std::string(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::string> read_text_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// Matches KEY="value" lines after leading spaces and tabs; '=' must follow the key directly, so a
// longer key sharing the prefix is skipped. "$HOME" or "$HOME/Music" expands with home
// ("/home/u/Music"); absolute values are taken as they are; other values are skipped and leave any
// earlier match.
std::optional<std::string> user_dir_entry(const std::string& text, const std::string& key, const std::string& home) {
  std::optional<std::string> found;  // the file is shell syntax: the last assignment wins
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.starts_with(key) || rest.substr(key.size()).substr(0, 1) != "=") continue;
    auto value = quoted_value(rest.substr(key.size() + 1));
    if (!value) continue;
    if (value->starts_with("$HOME") && (value->size() == 5 || (*value)[5] == '/')) {
      found = home + value->substr(5);
    } else if (value->starts_with("/")) {
      found = *value;
    }
  }
  return found;
}

std::optional<std::string> linux_known_folder(KnownFolder folder, const EnvLookup& env, const FileReader& read_file) {
  auto home = env("HOME");
  if (!is_absolute_native(home)) return std::nullopt;
  for (const auto& rule : kFolderRules) {
    if (rule.folder != folder) continue;
    switch (rule.source) {
      case Source::Home:
        return home;
      case Source::BaseDir:
        return base_dir(rule.variable, rule.fallback, *home, env);
      // User folders come from user-dirs.dirs in the config home; a missing file or entry falls
      // back to home plus the rule's folder name.
      case Source::UserDir: {
        auto config = base_dir("XDG_CONFIG_HOME", ".config", *home, env);
        if (auto text = read_file(*config + "/user-dirs.dirs")) {
          if (auto entry = user_dir_entry(*text, rule.variable, *home)) return entry;
        }
        return *home + "/" + rule.fallback;
      }
    }
  }
  // Reached only for a folder with no rule.
  return std::nullopt;
}

}  // namespace posix

std::optional<std::string> known_folder(KnownFolder folder) {
  return posix::linux_known_folder(folder, posix::system_env, posix::read_text_file);
}

Expected<std::string> current_directory() {
  std::vector<char> buffer(4096);
  // On ERANGE the buffer doubles (4096, 8192, ...) and getcwd retries; any other error returns the
  // system's message.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return fail(std::generic_category().message(errno));
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

std::optional<std::string> executable_directory() {
  std::vector<char> buffer(4096);
  const auto size = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink does not NUL-terminate; a result that fills the buffer may be truncated, so it counts
  // as failure.
  if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) return std::nullopt;
  std::string path(buffer.data(), static_cast<std::size_t>(size));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string temp_directory() {
  if (const char* value = std::getenv("TMPDIR"); value && *value) return value;
  return "/tmp";
}

std::string page_path(std::string_view native) {
  if (native.empty() || native[0] != '/') {
    std::string out(native);
    for (auto& c : out) c = c == '/' ? '\\' : c;
    return out;
  }
  std::string out = "Z:";
  std::size_t start = 0;
  while (start < native.size()) {
    auto end = native.find('/', start);
    if (end == std::string_view::npos) end = native.size();
    if (end > start) out.append("\\").append(native.substr(start, end - start));
    start = end + 1;
  }
  if (out.size() == 2) out += '\\';
  return out;
}

}  // namespace orvel::host
