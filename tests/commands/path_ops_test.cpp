/*
 * Tests the paths library: prefix and component parsing, parent, file_name, extension, push, and
 * the operations the page uses (normalize, join, resolve, dirname, extname, basename, is_absolute,
 * without_redundant_verbatim). The PathOracle tests read expected results from a JSON file under
 * ORVEL_ORACLES_DIR, parsed once and shared by every oracle test. The other tests use hand-written
 * tables of inputs, expected text or errors. The tables pin down edge cases such as roots that are
 * never removed, trailing separators, ".." handling and when a verbatim prefix may be dropped.
 */
#include "commands/path_ops.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/json.hpp"

namespace orvel::commands::paths {
namespace {

const Json& windows_oracle() {
  // The static local is filled on the first call only, so the file is read and parsed a single
  // time for all oracle tests.
  static const Json oracle = [] {
    std::ifstream file(std::string(ORVEL_ORACLES_DIR) + "/windows-paths/rust_std_path_windows.json");
    std::stringstream text;
    text << file.rdbuf();
    return Json::parse(text.str());
  }();
  return oracle;
}

// Both overloads turn their input into optional<string>, so library results and JSON values, where
// null means absent, compare directly with EXPECT_EQ.
std::optional<std::string> optional_text(std::optional<std::string_view> v) {
  return v ? std::optional<std::string>(*v) : std::nullopt;
}
std::optional<std::string> optional_text(const Json& v) {
  return v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
}

// --- Reading paths: checked against the published Windows cases. ---

TEST(PathOracle, Decompositions) {
  const auto& cases = windows_oracle().at("decompositions_windows");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto path = c.at("path").get<std::string>();
    SCOPED_TRACE("path: " + path);
    std::vector<std::string> iter;
    // The component texts are collected in order so they can be compared with the oracle's "iter"
    // list.
    for (const auto& component : components(path)) iter.emplace_back(component.text);
    EXPECT_EQ(iter, c.at("iter").get<std::vector<std::string>>());
    EXPECT_EQ(has_root(path), c.at("has_root").get<bool>());
    EXPECT_EQ(is_absolute(path), c.at("is_absolute").get<bool>());
    EXPECT_EQ(optional_text(parent(path)), optional_text(c.at("parent")));
    EXPECT_EQ(optional_text(file_name(path)), optional_text(c.at("file_name")));
    EXPECT_EQ(optional_text(extension(path)), optional_text(c.at("extension")));
  }
}

TEST(PathOracle, Extensions) {
  for (const auto& c : windows_oracle().at("file_stem_extension_all_platforms")) {
    const auto path = c.at("path").get<std::string>();
    EXPECT_EQ(optional_text(extension(path)), optional_text(c.at("extension"))) << path;
  }
}

TEST(PathOracle, Push) {
  const auto& cases = windows_oracle().at("push_windows");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    std::string base = c.at("base").get<std::string>();
    const auto pushed = c.at("push").get<std::string>();
    // push changes base in place, so base itself is compared with the expected text.
    push(base, pushed);
    EXPECT_EQ(base, c.at("expected").get<std::string>()) << c.at("base") << " + " << c.at("push");
  }
}

// pop() truncates to the parent: the same rule dirname and ".." rely on.
TEST(PathOracle, PopIsTruncationToParent) {
  for (const char* group : {"pop_windows", "pop_all_platforms"}) {
    for (const auto& c : windows_oracle().at(group)) {
      const auto path = c.at("path").get<std::string>();
      // Popping is modeled as taking the parent. When there is no parent the path stays as it was,
      // which is why the original path is compared in that case.
      auto up = parent(path);
      EXPECT_EQ(up.has_value(), c.at("returns").get<bool>()) << path;
      EXPECT_EQ(up ? std::string(*up) : path, c.at("expected").get<std::string>()) << path;
    }
  }
}

TEST(PathOracle, Prefixes) {
  const auto& group = windows_oracle().at("prefix_and_components_windows");
  for (const auto& c : group.at("parse_prefix")) {
    const auto path = c.at("path").get<std::string>();
    auto prefix = parse_prefix(path);
    ASSERT_TRUE(prefix) << path;
    const auto kind = c.at("prefix").at("kind").get<std::string>();
    if (kind == "VerbatimDisk") {
      EXPECT_EQ(prefix->kind, PrefixKind::VerbatimDisk) << path;
      // A verbatim disk prefix such as \\?\C: is always six characters long.
      EXPECT_EQ(prefix->length, 6u);
    } else {
      ASSERT_EQ(kind, "UNC");
      EXPECT_EQ(prefix->kind, PrefixKind::Unc) << path;
      // "//?/C:..." is the UNC server "?" with share "C:".
      EXPECT_EQ(prefix->length, 6u) << path;
    }
  }
  const auto& parts = group.at("components");
  // The first entry checks only that its first component reads "C:". Every later entry must start
  // with a root component followed by "foo" and "bar".
  EXPECT_EQ(components(parts[0].at("path").get<std::string>()).front().text, "C:");
  for (std::size_t i = 1; i < parts.size(); ++i) {
    auto found = components(parts[i].at("path").get<std::string>());
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found[0].kind, ComponentKind::Root);
    EXPECT_EQ(found[1].text, "foo");
    EXPECT_EQ(found[2].text, "bar");
  }
}

TEST(PathOracle, Misc) {
  for (const auto& c : windows_oracle().at("misc_all_platforms")) {
    const auto path = c.at("path").get<std::string>();
    if (c.contains("has_root")) EXPECT_EQ(has_root(path), c.at("has_root").get<bool>());
    if (c.contains("iter_count")) EXPECT_EQ(components(path).size(), c.at("iter_count").get<std::size_t>());
    if (c.contains("parent")) EXPECT_EQ(optional_text(parent(path)), optional_text(c.at("parent")));
    if (c.contains("file_name")) EXPECT_EQ(optional_text(file_name(path)), optional_text(c.at("file_name")));
  }
}

TEST(PathPrefix, Kinds) {
  struct Case {
    const char* path;
    std::optional<PrefixKind> kind;
    std::size_t length;
  };
  // Each length counts the characters the prefix covers. For example, \\server\share is 14,
  // \\?\UNC\server\share is 20, and \\?\C:x takes all 7 characters as one verbatim name.
  const Case cases[] = {
      {R"(C:\x)", PrefixKind::Disk, 2},
      {R"(\\server\share\x)", PrefixKind::Unc, 14},
      {R"(\\server)", std::nullopt, 0},  // a server without a share is no prefix
      {R"(\\?\UNC\server\share\x)", PrefixKind::VerbatimUnc, 20},
      {R"(\\?\C:\x)", PrefixKind::VerbatimDisk, 6},
      {R"(\\?\C:x)", PrefixKind::Verbatim, 7},  // only an exact "C:" is a verbatim drive
      {R"(\\.\COM1\x)", PrefixKind::DeviceNs, 8},
      {"//./pipe/x", PrefixKind::DeviceNs, 8},
      {"1:", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    auto prefix = parse_prefix(c.path);
    ASSERT_EQ(prefix.has_value(), c.kind.has_value()) << c.path;
    if (prefix) {
      EXPECT_EQ(prefix->kind, *c.kind) << c.path;
      EXPECT_EQ(prefix->length, c.length) << c.path;
    }
  }
}

// --- The page-facing operations. ---

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(PathNormalize, Cases) {
  // A lone "." or ".." comes back unchanged, while the empty input stays empty.
  const TextCase cases[] = {
      {"a/b/../c/", R"(a\c\)"},
      {"..", ".."},
      {".", "."},
      {"", ""},
      {R"(a\..)", ""},
      {"../a", "a"},  // a ".." with nothing before it is dropped
      {R"(C:\)", R"(C:\\)"},  // the input's trailing separator follows even a root
      {"a/./b", R"(a\b)"},
      {"/a//b/", R"(\a\b\)"},
      {R"(C:\a\..\..\b)", R"(C:\b)"},  // the root is never removed
      {R"(\\server\share\a\..\..)", R"(\\server\share\)"},
      {R"(\\?\C:\a\.\b)", R"(\\?\C:\a\b)"},
      {R"(\\?\C:\a/b\..)", R"(\\?\C:\)"},  // "/" is part of a verbatim name
      {"C:a", R"(C:\a)"},  // names are appended as text
  };
  for (const auto& c : cases) EXPECT_EQ(normalize(c.input), c.expected) << c.input;
}

TEST(PathJoin, Cases) {
  struct Case {
    std::vector<std::string> parts;
    std::string expected;
  };
  // Join ignores roots and drives in later parts and treats them as plain text, unlike resolve.
  // Empty parts are skipped, and an empty result becomes ".".
  const Case cases[] = {
      {{"a", "b", "..", "c"}, R"(a\c)"},
      {{}, "."},
      {{"a/", "/b"}, R"(a\b)"},  // the second root does not discard the first part
      {{"", "a", ""}, "a"},
      {{"a", ".."}, "."},
      {{R"(C:\)", "x"}, R"(C:\x)"},
      {{"/"}, R"(\)"},
      {{"a", R"(C:\b)"}, R"(a\C:\b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.parts), c.expected) << testing::PrintToString(c.parts);
}

TEST(PathResolve, StartsAtTheCurrentDirectory) {
  const std::string cwd = R"(Z:\home\u)";
  struct Case {
    std::vector<std::string> parts;
    std::string expected;
  };
  const Case cases[] = {
      {{}, cwd},
      {{"a", "..", "b"}, R"(Z:\home\u\b)"},
      {{"../../../.."}, R"(Z:\)"},
      {{R"(C:\x)", "y"}, R"(C:\x\y)"},  // an absolute element discards what came before
      {{R"(\x)"}, R"(Z:\x)"},           // a rooted one keeps the drive
      {{"./a/", ""}, R"(Z:\home\u\a)"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(cwd, c.parts), c.expected) << testing::PrintToString(c.parts);
}

TEST(PathDirname, Cases) {
  // dirname does not fold "..": "a\.." gives "a". A single name has the empty parent "", and "/a"
  // keeps its own "/" separator.
  const TextCase ok[] = {{R"(C:\a\b)", R"(C:\a)"}, {"a", ""}, {R"(a\b\)", "a"}, {"/a", "/"}, {R"(a\..)", "a"}};
  for (const auto& c : ok) {
    auto got = dirname(c.input);
    ASSERT_TRUE(got) << c.input;
    EXPECT_EQ(*got, c.expected) << c.input;
  }
  // Roots, bare drives, a UNC share and a verbatim drive root have no parent, so they fail instead
  // of returning themselves.
  for (const char* none : {"", R"(C:\)", "/", "C:", R"(\\server\share)", R"(\\?\C:\)"}) {
    auto got = dirname(none);
    ASSERT_FALSE(got) << none;
    EXPECT_EQ(got.error(), "path does not have a parent");
  }
}

TEST(PathExtname, Cases) {
  // "name." has an empty extension, and "..x" has "x". Only the last component's final dot counts.
  const TextCase ok[] = {{"archive.tar.gz", "gz"}, {"name.", ""}, {R"(C:\a.b\c.txt)", "txt"}, {"..x", "x"}};
  for (const auto& c : ok) {
    auto got = extname(c.input);
    ASSERT_TRUE(got) << c.input;
    EXPECT_EQ(*got, c.expected) << c.input;
  }
  // A leading dot alone is no extension. A dot in a directory name, or a final ".." component,
  // also gives none.
  for (const char* none : {".bashrc", "a", R"(a.b\..)", "", R"(C:\)", R"(a.b\c)"}) {
    auto got = extname(none);
    ASSERT_FALSE(got) << none;
    EXPECT_EQ(got.error(), "path does not have an extension");
  }
}

TEST(PathBasename, Cases) {
  struct Case {
    std::string path;
    std::optional<std::string_view> ext;
    std::string expected;
  };
  // ext is removed only as a literal suffix and only once. "txt" leaves "file.", and an empty or
  // non-matching ext leaves the name unchanged.
  const Case ok[] = {
      {R"(C:\a\file.txt)", ".txt", "file"},
      {R"(C:\a\file.txt)", "txt", "file."},
      {R"(C:\a\file.txt)", ".md", "file.txt"},
      {R"(C:\a\file.txt)", "", "file.txt"},
      {R"(C:\a\file.txt.txt)", ".txt", "file.txt"},  // removed once
      {"*.txt", ".*", "*.txt"},                        // a suffix, not a pattern
      {R"(a\b\)", std::nullopt, "b"},
  };
  for (const auto& c : ok) {
    auto got = basename(c.path, c.ext);
    ASSERT_TRUE(got) << c.path;
    EXPECT_EQ(*got, c.expected) << c.path;
  }
  // A final "..", an empty path, a root and a lone "." all have no basename.
  for (const char* none : {R"(a\..)", "", R"(C:\)", "."}) {
    auto got = basename(none, std::nullopt);
    ASSERT_FALSE(got) << none;
    EXPECT_EQ(got.error(), "path does not have a basename");
  }
}

TEST(PathIsAbsolute, Cases) {
  // A UNC path needs both server and share to be absolute. Forward slashes after a drive count as
  // separators.
  for (const char* yes : {R"(C:\x)", "C:/x", R"(\\server\share)", R"(\\?\x)", R"(\\.\pipe\x)"})
    EXPECT_TRUE(is_absolute(yes)) << yes;
  // "\x" and "/x" have a root but no drive, and "C:x" has a drive but no root, so none of them is
  // absolute.
  for (const char* no : {R"(\x)", "/x", "C:x", "x", "", R"(\\server)"}) EXPECT_FALSE(is_absolute(no)) << no;
}

TEST(PathVerbatim, DroppedOnlyWhenMeaningIsKept) {
  // The prefix is dropped only from verbatim disk paths whose meaning stays the same without it.
  EXPECT_EQ(without_redundant_verbatim(R"(\\?\C:\Users\u)"), R"(C:\Users\u)");
  EXPECT_EQ(without_redundant_verbatim(R"(\\?\C:\)"), R"(C:\)");
  // The prefix stays when the path contains ".", "..", a trailing dot, a NUL device name, a "/", a
  // doubled separator, a bare drive, a verbatim UNC share, or already has no prefix.
  for (const char* kept : {R"(\\?\C:)", R"(\\?\C:\a\..\b)", R"(\\?\C:\a\.)", R"(\\?\C:\a.)", R"(\\?\C:\a\NUL.txt)",
                           R"(\\?\C:\a/b)", R"(\\?\C:\a\\b)", R"(\\?\UNC\s\share\x)", R"(C:\x)"})
    EXPECT_EQ(without_redundant_verbatim(kept), kept);
  // A 300-character component also keeps the prefix, so length decides as well. Only the first
  // four characters are compared.
  EXPECT_EQ(without_redundant_verbatim(R"(\\?\C:\)" + std::string(300, 'a')).substr(0, 4), R"(\\?\)");
}

}  // namespace
}  // namespace orvel::commands::paths
