#pragma once
// Path strings with the Windows rules, on every platform: the page is told it
// runs on Windows, so its paths are read the way Windows reads them. Pure
// functions over text; nothing here touches the file system.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"

namespace orvel::commands::paths {

enum class PrefixKind {
  Verbatim,      // \\?\name
  VerbatimUnc,   // \\?\UNC\server\share
  VerbatimDisk,  // \\?\C:
  DeviceNs,      // \\.\name
  Unc,           // \\server\share
  Disk,          // C:
};

struct Prefix {
  PrefixKind kind;
  std::size_t length;  // bytes of the prefix as written

  bool verbatim() const {
    return kind == PrefixKind::Verbatim || kind == PrefixKind::VerbatimUnc || kind == PrefixKind::VerbatimDisk;
  }
  bool is_drive() const { return kind == PrefixKind::Disk; }
  // Every prefix but a plain drive names a root of its own.
  bool implicit_root() const { return !is_drive(); }
};

std::optional<Prefix> parse_prefix(std::string_view path);

enum class ComponentKind { Prefix, Root, CurDir, ParentDir, Normal };

struct Component {
  ComponentKind kind;
  std::string_view text;  // the root reads as "\"
};

// The components in order, as Windows iterates them: a UNC or device prefix
// implies a root even when none is written.
std::vector<Component> components(std::string_view path);

bool has_root(std::string_view path);
bool is_absolute(std::string_view path);
std::optional<std::string_view> parent(std::string_view path);
std::optional<std::string_view> file_name(std::string_view path);
std::optional<std::string_view> extension(std::string_view path);

// Appends `path` to `base`: an absolute path or one with a prefix replaces
// it, a rooted one keeps only the base's prefix, and onto a verbatim base
// `.` and `..` are resolved since such paths take them literally.
void push(std::string& base, std::string_view path);

// Lexical normalisation of the page's path commands: prefix kept, root as
// "\", "." dropped, ".." removing the last component of what was built.
std::string lexically_normal(std::string_view path);

// The page-facing operations.
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
std::string resolve(std::string_view current_dir, const std::vector<std::string>& parts);
Expected<std::string> dirname(std::string_view path);
Expected<std::string> extname(std::string_view path);
Expected<std::string> basename(std::string_view path, std::optional<std::string_view> ext);

// `\\?\C:\dir` as `C:\dir` when dropping the verbatim prefix keeps the
// meaning; any other path unchanged.
std::string without_redundant_verbatim(std::string path);

}  // namespace orvel::commands::paths
