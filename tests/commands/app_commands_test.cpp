/*
 * Tests the "app" command set and bundle_type_of, which maps an installer marker, a fixed stem
 * followed by a three-letter code, to a bundle type name. The fixture fills product settings in a
 * Shell and runs each command through a Call with an empty argument object. The bundle tests
 * compare whole markers, then patch the last three characters of the shipped marker. The last test
 * copies the running test program, rewrites the copy with an external script and runs it; a
 * start-up hook makes the copy print its bundle type and exit.
 */
#include "commands/app_commands.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "app/shell.hpp"

namespace orvel::commands {
namespace {

// Built from pieces: a whole marker written out here would be a second one in
// this program for the patch script to find.
const std::string kStem = std::string("__KIVRA_BUNDLE_") + "TYPE_VAR_";
// For example marker_with("NSS") is the stem followed by "NSS".
std::string marker_with(const std::string& code) { return kStem + code; }

// A copy of this program started with ORVEL_PRINT_BUNDLE_TYPE set prints
// what bundle_type reports and ends before any test runs.
[[maybe_unused]] const bool kPrintsBundleTypeForPatchTest = [] {
  // Without the variable the hook yields false and the tests run normally.
  if (!std::getenv("ORVEL_PRINT_BUNDLE_TYPE")) return false;
  auto type = bundle_type_of(installer_marker());
  // An unrecognised marker prints "null", the text the patch test expects for an unknown code.
  std::cout << (type ? *type : "null") << std::endl;
  // std::_Exit ends the process at once with status 0 and skips destructors and stream flushing,
  // so the std::endl above is what gets the line out.
  std::_Exit(0);
}();

class AppCommands : public ::testing::Test {
 protected:
  // These settings are what the Identity test reads back.
  AppCommands() {
    shell.context.config.product_name = "Orvel";
    shell.context.config.version = "0.1.0";
    shell.context.config.identifier = "app.orvel.desktop";
  }
  Outcome run(const std::string& command) {
    // Every command runs as caller "main"/"main" with no arguments.
    Call call(shell, Caller{"main", "main"}, command, Json::object(), {});
    return set->run(call);
  }

  Shell shell;
  std::unique_ptr<CommandSet> set = make_app_commands();
};

TEST_F(AppCommands, Identity) {
  EXPECT_EQ(set->name(), "app");
  // bundle_type is "nsis" because the shipped marker ends in NSS, and each listed command must
  // also run synchronously.
  const std::pair<const char*, Json> expected[] = {
      {"name", "Orvel"},       {"version", "0.1.0"},    {"kivra_version", "2.11.5"},
      {"identifier", "app.orvel.desktop"}, {"bundle_type", "nsis"}, {"supports_multiple_windows", true},
  };
  for (const auto& [command, value] : expected) {
    auto outcome = run(command);
    ASSERT_TRUE(outcome.ok()) << command;
    EXPECT_EQ(outcome.json(), value) << command;
    EXPECT_EQ(set->mode(command), Mode::Sync) << command;
  }
}

TEST_F(AppCommands, FrameworkVersionIgnoresProductVersion) {
  // "version" follows the product setting while "kivra_version" stays fixed.
  shell.context.config.version = "7.3.1";
  EXPECT_EQ(run("version").json(), "7.3.1");
  EXPECT_EQ(run("kivra_version").json(), "2.11.5");
}

TEST_F(AppCommands, ListenerCommandsAreNotInTheSet) {
  for (const char* command : {"register_listener", "remove_listener"}) {
    auto outcome = run(command);
    EXPECT_FALSE(outcome.ok());
    // An unknown command fails with the message "Command <name> not found" as its JSON value.
    EXPECT_EQ(outcome.json(), std::string("Command ") + command + " not found");
  }
}

TEST(BundleType, WholeMarkerDecides) {
  EXPECT_EQ(installer_marker(), marker_with("NSS"));  // as shipped
  // Only an exact match counts: lower case, a changed stem character, or a code of two or four
  // letters all give no type.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {marker_with("DEB"), "deb"},
      {marker_with("RPM"), "rpm"},
      {marker_with("APP"), "appimage"},
      {marker_with("MSI"), "msi"},
      {marker_with("NSS"), "nsis"},
      {marker_with("nss"), std::nullopt},
      {marker_with("XYZ"), std::nullopt},
      {"__KIVRA_BUNDLE_TYPE_VAX_NSS", std::nullopt},  // a different stem
      {"X_KIVRA_BUNDLE_TYPE_VAR_NSS", std::nullopt},
      {marker_with("NS"), std::nullopt},
      {marker_with("NSSS"), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [marker, type] : cases) EXPECT_EQ(bundle_type_of(marker), type) << marker;
}

TEST(BundleType, PatchedBufferChangesTheAnswer) {
  std::string marker = installer_marker();
  // Overwriting the last three characters stands for patching the marker in a built program.
  marker.replace(marker.size() - 3, 3, "MSI");
  EXPECT_EQ(bundle_type_of(marker), "msi");
  marker.replace(marker.size() - 3, 3, "ZZZ");
  EXPECT_EQ(bundle_type_of(marker), std::nullopt);
}

// Runs scripts/patch-bundle-type on a copy of this very program and asks the
// copy what it reports.
TEST(BundleType, PatchScriptRewritesABuiltProgram) {
  namespace fs = std::filesystem;
  // /proc/self/exe exists where procfs is mounted; elsewhere the test is skipped.
  const fs::path self = "/proc/self/exe";
  std::error_code ec;
  if (!fs::exists(self, ec)) GTEST_SKIP() << "no way to find this program here";
  const fs::path script = fs::path(ORVEL_TEST_DATA_DIR) / ".." / ".." / "scripts" / "patch-bundle-type";
  // A random suffix keeps concurrent runs out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("orvel-bundle-type-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path copy = dir / "program";
  // canonical resolves /proc/self/exe to the real file so its bytes can be copied.
  fs::copy_file(fs::canonical(self), copy, fs::copy_options::overwrite_existing);

  // An empty code runs the copy unpatched; each failing step returns its own text so a mismatch
  // shows which step failed.
  auto report = [&](const std::string& code) -> std::string {
    if (!code.empty()) {
      const std::string patch = "python3 '" + script.string() + "' '" + copy.string() + "' " + code;
      if (std::system(patch.c_str()) != 0) return "patch failed";
    }
    // Output goes to a file and only its first line, up to 63 characters, is read.
    const std::string ask = "ORVEL_PRINT_BUNDLE_TYPE=1 '" + copy.string() + "' > '" + (dir / "out").string() + "'";
    if (std::system(ask.c_str()) != 0) return "run failed";
    std::FILE* f = std::fopen((dir / "out").c_str(), "r");
    if (!f) return "no output";
    char line[64] = {};
    std::fgets(line, sizeof line, f);
    std::fclose(f);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  // The copy is patched in place, so "APP" is applied to a program that already carries the
  // unknown code "QQQ".
  EXPECT_EQ(report(""), "nsis");
  EXPECT_EQ(report("DEB"), "deb");
  EXPECT_EQ(report("QQQ"), "null");
  EXPECT_EQ(report("APP"), "appimage");
  // The error-code overload keeps a failed cleanup from throwing.
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace orvel::commands
