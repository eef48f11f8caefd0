/*
 * Tests the "path" command set from make_path_commands by sending each command through a Call
 * bound to a Shell and checking the JSON outcome. The fixture replaces the host lookups with
 * lambdas that read its own members (folders, cwd, cwd_error) when called, so a test can edit
 * those members after construction and the next command sees the change. run builds the Call and
 * returns the raw Outcome. ok and error wrap run, record a non-fatal failure when success differs
 * from what they expect, and return the JSON or the error text. The tests cover directory codes,
 * appending a path, argument decoding errors, a failing current directory and the set's metadata.
 */
#include "commands/path_commands.hpp"

#include <gtest/gtest.h>

#include <map>

#include "app/shell.hpp"

namespace orvel::commands {
namespace {

using host::KnownFolder;

// Folders as a Windows user profile would have them; tests change them freely.
class PathCommands : public ::testing::Test {
 protected:
  PathCommands() {
    // Results for codes 13 to 17 end in this identifier, as the expected table in
    // ResolveDirectoryCoversEveryCode shows.
    shell.context.config.identifier = "app.orvel.desktop";
    folders = {
        {KnownFolder::Music, R"(C:\Users\u\Music)"},
        {KnownFolder::LocalAppData, R"(C:\Users\u\AppData\Local)"},
        {KnownFolder::RoamingAppData, R"(C:\Users\u\AppData\Roaming)"},
        {KnownFolder::Documents, R"(C:\Users\u\Documents)"},
        {KnownFolder::Downloads, R"(C:\Users\u\Downloads)"},
        {KnownFolder::Pictures, R"(C:\Users\u\Pictures)"},
        {KnownFolder::Public, R"(C:\Users\Public)"},
        {KnownFolder::Videos, R"(C:\Users\u\Videos)"},
        {KnownFolder::Desktop, R"(C:\Users\u\Desktop)"},
        {KnownFolder::Profile, R"(C:\Users\u)"},
        {KnownFolder::Templates, R"(C:\Users\u\AppData\Roaming\Microsoft\Windows\Templates)"},
    };
    PathFolders f;
    // The lookup runs on every call, so a test that erases or replaces an entry in folders changes
    // later results. A missing key gives nullopt, which resolve_directory reports as "unknown
    // path".
    f.known_folder = [this](KnownFolder k) -> std::optional<std::string> {
      auto it = folders.find(k);
      if (it == folders.end()) return std::nullopt;
      return it->second;
    };
    f.current_directory = [this]() -> Expected<std::string> {
      // A set cwd_error makes the lookup fail. resolve reports the failure as "failed to read
      // current dir: " followed by this text.
      if (cwd_error) return fail(*cwd_error);
      return cwd;
    };
    // Fixed values that tests cannot change. They are the expected results for codes 11 and 12.
    f.executable_directory = [] { return std::optional<std::string>(R"(C:\Program Files\Orvel)"); };
    f.temp_directory = [] { return std::string(R"(C:\Users\u\AppData\Local\Temp)"); };
    set = make_path_commands(std::move(f));
  }

  Outcome run(const std::string& command, Json args) {
    // Each run builds a fresh Call, so commands share state only through the fixture members.
    Call call(shell, Caller{"main", "main"}, command, std::move(args), {});
    return set->run(call);
  }
  Json ok(const std::string& command, Json args) {
    auto outcome = run(command, std::move(args));
    EXPECT_TRUE(outcome.ok()) << command << ": " << outcome.json().dump();
    return outcome.json();
  }
  std::string error(const std::string& command, Json args) {
    auto outcome = run(command, std::move(args));
    EXPECT_FALSE(outcome.ok()) << command << " answered " << outcome.json().dump();
    // A string error is returned as is. Any other JSON is dumped, so every error can be compared
    // as text.
    return outcome.json().is_string() ? outcome.json().get<std::string>() : outcome.json().dump();
  }

  Shell shell;
  std::map<KnownFolder, std::string> folders;
  std::string cwd = R"(C:\work\here)";
  std::optional<std::string> cwd_error;
  std::unique_ptr<CommandSet> set;
};

// The expected map leaves out 19, 20 and 22, so those codes must take the failure branch before
// expected.at is reached. Several codes share a folder: 2 and 5 give Local, 3 and 4 give Roaming.
TEST_F(PathCommands, ResolveDirectoryCoversEveryCode) {
  const std::map<int, std::string> expected = {
      {1, R"(C:\Users\u\Music)"},
      {2, R"(C:\Users\u\AppData\Local)"},
      {3, R"(C:\Users\u\AppData\Roaming)"},
      {4, R"(C:\Users\u\AppData\Roaming)"},
      {5, R"(C:\Users\u\AppData\Local)"},
      {6, R"(C:\Users\u\Documents)"},
      {7, R"(C:\Users\u\Downloads)"},
      {8, R"(C:\Users\u\Pictures)"},
      {9, R"(C:\Users\Public)"},
      {10, R"(C:\Users\u\Videos)"},
      {11, R"(C:\Program Files\Orvel)"},
      {12, R"(C:\Users\u\AppData\Local\Temp)"},
      {13, R"(C:\Users\u\AppData\Roaming\app.orvel.desktop)"},
      {14, R"(C:\Users\u\AppData\Roaming\app.orvel.desktop)"},
      {15, R"(C:\Users\u\AppData\Local\app.orvel.desktop)"},
      {16, R"(C:\Users\u\AppData\Local\app.orvel.desktop)"},
      {17, R"(C:\Users\u\AppData\Local\app.orvel.desktop\logs)"},
      {18, R"(C:\Users\u\Desktop)"},
      {21, R"(C:\Users\u)"},
      {23, R"(C:\Users\u\AppData\Roaming\Microsoft\Windows\Templates)"},
  };
  for (int code = 1; code <= 23; ++code) {
    auto outcome = run("resolve_directory", {{"directory", code}});
    // These codes fail even though the fixture supplies every folder, so they do not depend on a
    // missing lookup.
    if (code == 19 || code == 20 || code == 22) {
      ASSERT_FALSE(outcome.ok()) << code;
      EXPECT_EQ(outcome.json(), "unknown path") << code;
    } else {
      ASSERT_TRUE(outcome.ok()) << code << ": " << outcome.json().dump();
      EXPECT_EQ(outcome.json(), expected.at(code)) << code;
    }
  }
}

TEST_F(PathCommands, ResolveDirectoryAppendsPathByThePushRule) {
  // An absolute path replaces the base entirely.
  EXPECT_EQ(ok("resolve_directory", {{"directory", 14}, {"path", R"(C:\x)"}}), R"(C:\x)");
  EXPECT_EQ(ok("resolve_directory", {{"directory", 14}, {"path", R"(\x)"}}), R"(C:\x)");
  // The appended text is not normalized: ".." and "." stay in the result as written.
  EXPECT_EQ(ok("resolve_directory", {{"directory", 6}, {"path", "../a/./b"}}), R"(C:\Users\u\Documents\../a/./b)");
  // A null path counts as no path, so the bare folder comes back.
  EXPECT_EQ(ok("resolve_directory", {{"directory", 6}, {"path", nullptr}}), R"(C:\Users\u\Documents)");
}

TEST_F(PathCommands, ResolveDirectoryReportsMissingFolders) {
  // Only codes that use LocalAppData fail. Code 17 is the logs folder under Local, while code 1
  // still resolves.
  folders.erase(KnownFolder::LocalAppData);
  EXPECT_EQ(error("resolve_directory", {{"directory", 17}}), "unknown path");
  EXPECT_EQ(ok("resolve_directory", {{"directory", 1}}), R"(C:\Users\u\Music)");
}

TEST_F(PathCommands, ResolveDirectoryAsksAtEveryCall) {
  EXPECT_EQ(ok("resolve_directory", {{"directory", 7}}), R"(C:\Users\u\Downloads)");
  // The folder was looked up again at this call, not cached from the first one.
  folders[KnownFolder::Downloads] = R"(D:\Downloads)";
  EXPECT_EQ(ok("resolve_directory", {{"directory", 7}}), R"(D:\Downloads)");
}

TEST_F(PathCommands, ResolveDirectoryDropsARedundantVerbatimPrefix) {
  folders[KnownFolder::Profile] = R"(\\?\C:\Users\u)";
  EXPECT_EQ(ok("resolve_directory", {{"directory", 21}, {"path", "x"}}), R"(C:\Users\u\x)");
}

TEST_F(PathCommands, ResolveDirectoryArgumentErrors) {
  const std::string prefix = "invalid args `directory` for command `resolve_directory`: ";
  // 24 is outside the range. The listed accepted values include 19, 20 and 22, so those codes pass
  // decoding and only fail later with "unknown path".
  EXPECT_EQ(error("resolve_directory", {{"directory", 24}}),
            prefix + "invalid value: 24, expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "
                     "17, 18, 19, 20, 21, 22, 23");
  // Only the first 19 characters after the prefix are compared, because the rest is the same list
  // of accepted values as above.
  EXPECT_EQ(error("resolve_directory", {{"directory", 0}}).substr(prefix.size(), 19), "invalid value: 0, e");
  EXPECT_EQ(error("resolve_directory", Json::object()),
            prefix + "command resolve_directory missing required key directory");
  // Decoding checks the type before the range: a string is rejected, and so is a negative number
  // because it does not fit u16.
  EXPECT_EQ(error("resolve_directory", {{"directory", "1"}}), prefix + "invalid type: string \"1\", expected u16");
  EXPECT_EQ(error("resolve_directory", {{"directory", -1}}), prefix + "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(error("resolve_directory", {{"directory", 1}, {"path", 5}}),
            "invalid args `path` for command `resolve_directory`: invalid type: integer `5`, expected a string");
}

TEST_F(PathCommands, ResolveStartsAtTheCurrentDirectory) {
  // With no paths, resolve returns the current directory unchanged.
  EXPECT_EQ(ok("resolve", {{"paths", Json::array()}}), R"(C:\work\here)");
  // ".." moves C:\work\here up to C:\work, then "b" and "./c" give C:\work\b\c.
  EXPECT_EQ(ok("resolve", {{"paths", {"..", "b", "./c"}}}), R"(C:\work\b\c)");
  // "D:\x" discards "a" and everything before it. The following ".." then stops at the root D:\.
  EXPECT_EQ(ok("resolve", {{"paths", {"a", R"(D:\x)", ".."}}}), R"(D:\)");
  cwd_error = "No such file or directory";
  EXPECT_EQ(error("resolve", {{"paths", Json::array()}}), "failed to read current dir: No such file or directory");
}

TEST_F(PathCommands, StringOperations) {
  // Output always uses "\" separators, even when the input used "/". The trailing separator is
  // kept.
  EXPECT_EQ(ok("normalize", {{"path", "a/b/../c/"}}), R"(a\c\)");
  EXPECT_EQ(ok("join", {{"paths", {"a", "b", "..", "c"}}}), R"(a\c)");
  EXPECT_EQ(ok("dirname", {{"path", R"(C:\a\b)"}}), R"(C:\a)");
  // extname returns only the last extension, without its dot.
  EXPECT_EQ(ok("extname", {{"path", "archive.tar.gz"}}), "gz");
  EXPECT_EQ(ok("basename", {{"path", R"(C:\a\file.txt)"}, {"ext", ".txt"}}), "file");
  EXPECT_EQ(ok("basename", {{"path", R"(C:\a\file.txt)"}}), "file.txt");
  EXPECT_EQ(ok("is_absolute", {{"path", R"(C:\x)"}}), true);
  EXPECT_EQ(ok("is_absolute", {{"path", "C:x"}}), false);
  EXPECT_EQ(error("dirname", {{"path", R"(C:\)"}}), "path does not have a parent");
  EXPECT_EQ(error("extname", {{"path", ".bashrc"}}), "path does not have an extension");
  EXPECT_EQ(error("basename", {{"path", R"(a\..)"}}), "path does not have a basename");
}

TEST_F(PathCommands, ArgumentShapes) {
  EXPECT_EQ(error("normalize", Json::object()),
            "invalid args `path` for command `normalize`: command normalize missing required key path");
  EXPECT_EQ(error("join", {{"paths", "a"}}),
            "invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence");
  EXPECT_EQ(error("join", {{"paths", {"a", 1}}}),
            "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(error("basename", {{"path", "a"}, {"ext", true}}),
            "invalid args `ext` for command `basename`: invalid type: boolean `true`, expected a string");
  // The arguments are sent as a Bytes payload instead of JSON. The error names "path", the key the
  // command expected.
  Call bytes_call(shell, Caller{"main", "main"}, "is_absolute", Bytes{}, {});
  auto outcome = set->run(bytes_call);
  EXPECT_EQ(outcome.json(),
            "invalid args `path` for command `is_absolute`: command is_absolute expected a value for key path but "
            "the IPC call used a bytes payload");
}

TEST_F(PathCommands, SetShapeAndPageScript) {
  EXPECT_EQ(set->name(), "path");
  for (const char* command :
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}) {
    // Every one of the eight commands is declared synchronous.
    EXPECT_EQ(set->mode(command), Mode::Sync) << command;
  }
  ASSERT_TRUE(set->page_script());
  // "\\\\" in C++ source is two backslash characters, which is how JSON writes a single backslash.
  EXPECT_NE(set->page_script()->find("\\\\"), std::string::npos);  // the "\" separator, as JSON
}

}  // namespace
}  // namespace orvel::commands
