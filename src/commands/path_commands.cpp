/*
 * Builds the `path` command set. resolve_directory takes a base-directory code checked against a
 * table, finds the base folder through the injected PathFolders callbacks at each call, then
 * appends the app identifier, "logs" and the page's path as the table row requires. resolve reads
 * the current directory the same way. The other commands wrap the Windows-rule string functions in
 * paths. The PathFolders are moved into one shared const object that the two folder-using handlers
 * capture.
 */
#include "commands/path_commands.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/shell.hpp"
#include "bridge/script_render.hpp"
#include "commands/path_ops.hpp"

namespace orvel::commands {

// A base directory code as the page sends it: 1 to 23.
struct BaseDirectory {
  std::uint16_t code;
};

// kDirectories is sized by this value and the reader accepts codes up to it, so a new code needs a
// matching table row.
inline constexpr std::uint16_t kLastBaseDirectory = 23;

template <>
struct ArgReader<BaseDirectory> {
  static constexpr bool optional = false;
  // The value is read as a uint16 first, so that reader's errors pass through unchanged. A value
  // outside 1..23 is refused with every valid code listed; for example, 0 gives "invalid value: 0,
  // expected one of: 1, 2, …, 23".
  static Expected<BaseDirectory> read(const Json& v, Call& call) {
    auto code = ArgReader<std::uint16_t>::read(v, call);
    if (!code) return fail(code.error());
    if (*code >= 1 && *code <= kLastBaseDirectory) return BaseDirectory{*code};
    std::string valid;
    for (std::uint16_t c = 1; c <= kLastBaseDirectory; ++c) valid += (c > 1 ? ", " : "") + std::to_string(c);
    return fail("invalid value: " + std::to_string(*code) + ", expected one of: " + valid);
  }
};

namespace {

using host::KnownFolder;

// Unavailable rows have no folder, so their codes always answer "unknown path".
enum class Where { Known, Resource, Temp, Unavailable };

// A set in_app_folder appends the configured app identifier to the base folder. logs then appends
// "logs" after it.
struct DirectoryRule {
  Where where;
  KnownFolder folder = KnownFolder::Profile;  // for Where::Known
  bool in_app_folder = false;                 // then the identifier follows
  bool logs = false;                          // then `logs` follows
};

// Indexed by code - 1.
constexpr std::array<DirectoryRule, kLastBaseDirectory> kDirectories = {{
    {Where::Known, KnownFolder::Music},                  // 1 Audio
    {Where::Known, KnownFolder::LocalAppData},           // 2 Cache
    {Where::Known, KnownFolder::RoamingAppData},         // 3 Config
    {Where::Known, KnownFolder::RoamingAppData},         // 4 Data
    {Where::Known, KnownFolder::LocalAppData},           // 5 LocalData
    {Where::Known, KnownFolder::Documents},              // 6 Document
    {Where::Known, KnownFolder::Downloads},              // 7 Download
    {Where::Known, KnownFolder::Pictures},               // 8 Picture
    {Where::Known, KnownFolder::Public},                 // 9 Public
    {Where::Known, KnownFolder::Videos},                 // 10 Video
    {Where::Resource},                                   // 11 Resource
    {Where::Temp},                                       // 12 Temp
    {Where::Known, KnownFolder::RoamingAppData, true},   // 13 AppConfig
    {Where::Known, KnownFolder::RoamingAppData, true},   // 14 AppData
    {Where::Known, KnownFolder::LocalAppData, true},     // 15 AppLocalData
    {Where::Known, KnownFolder::LocalAppData, true},     // 16 AppCache
    {Where::Known, KnownFolder::LocalAppData, true, true},  // 17 AppLog
    {Where::Known, KnownFolder::Desktop},                // 18 Desktop
    {Where::Unavailable},                                // 19 Executable
    {Where::Unavailable},                                // 20 Font
    {Where::Known, KnownFolder::Profile},                // 21 Home
    {Where::Unavailable},                                // 22 Runtime
    {Where::Known, KnownFolder::Templates},              // 23 Template
}};

// Gives nullopt for Unavailable, and also when the known-folder or executable callback finds
// nothing. Temp always yields a folder.
std::optional<std::string> folder_of(const DirectoryRule& rule, const PathFolders& folders) {
  switch (rule.where) {
    case Where::Known:
      return folders.known_folder(rule.folder);
    case Where::Resource:
      return folders.executable_directory();
    case Where::Temp:
      return folders.temp_directory();
    case Where::Unavailable:
      break;
  }
  return std::nullopt;
}

}  // namespace

// Each callback asks the host at call time and converts the native path with host::page_path. A
// missing known or executable folder becomes nullopt, while a current-directory failure keeps the
// system's error text.
PathFolders PathFolders::system() {
  PathFolders f;
  f.known_folder = [](KnownFolder folder) -> std::optional<std::string> {
    auto native = host::known_folder(folder);
    if (!native) return std::nullopt;
    return host::page_path(*native);
  };
  f.current_directory = []() -> Expected<std::string> {
    auto native = host::current_directory();
    if (!native) return fail(native.error());
    return host::page_path(*native);
  };
  f.executable_directory = []() -> std::optional<std::string> {
    auto native = host::executable_directory();
    if (!native) return std::nullopt;
    return host::page_path(*native);
  };
  f.temp_directory = [] { return host::page_path(host::temp_directory()); };
  return f;
}

std::unique_ptr<CommandSet> make_path_commands(PathFolders folders) {
  auto set = std::make_unique<CommandSet>("path");
  set->set_page_script(bridge::path_plugin_script());
  auto shared = std::make_shared<const PathFolders>(std::move(folders));

  set->sync("resolve_directory", {"directory", "path"},
            [shared](Call& call, BaseDirectory directory, std::optional<std::string> path) -> Outcome {
              // The reader has already limited the code to 1..23, so the index is 0..22. For
              // example, code 17 (AppLog) takes LocalAppData, then pushes the identifier, then
              // "logs", then the page's path if one was given.
              const auto& rule = kDirectories[directory.code - 1];
              auto base = folder_of(rule, *shared);
              if (!base) return fail("unknown path");
              if (rule.in_app_folder) paths::push(*base, call.shell().context.config.identifier);
              if (rule.logs) paths::push(*base, "logs");
              if (path) paths::push(*base, *path);
              return Json(paths::without_redundant_verbatim(std::move(*base)));
            });

  // Each part is pushed in order, so an absolute part replaces everything before it. The result is
  // then lexically normalised.
  set->sync("resolve", {"paths"}, [shared](Call&, std::vector<std::string> parts) -> Outcome {
    auto current = shared->current_directory();
    if (!current) return fail("failed to read current dir: " + current.error());
    return Json(paths::resolve(*current, parts));
  });

  set->sync("normalize", {"path"},
            [](Call&, std::string path) -> Outcome { return Json(paths::normalize(path)); });
  set->sync("join", {"paths"},
            [](Call&, std::vector<std::string> parts) -> Outcome { return Json(paths::join(parts)); });
  set->sync("dirname", {"path"}, [](Call&, std::string path) -> Outcome { return paths::dirname(path); });
  set->sync("extname", {"path"}, [](Call&, std::string path) -> Outcome { return paths::extname(path); });
  // An absent or empty ext removes nothing; otherwise it is cut only when the name ends with it.
  set->sync("basename", {"path", "ext"}, [](Call&, std::string path, std::optional<std::string> ext) -> Outcome {
    return paths::basename(path, ext ? std::optional<std::string_view>(*ext) : std::nullopt);
  });
  set->sync("is_absolute", {"path"},
            [](Call&, std::string path) -> Outcome { return Json(paths::is_absolute(path)); });
  return set;
}

}  // namespace orvel::commands
