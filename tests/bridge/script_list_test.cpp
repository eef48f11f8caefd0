/*
 * Checks build_script_list, which assembles the ordered scripts for a page from a
 * ScriptListInputs, a window label, a webview label and an https switch. The list holds a
 * bootstrap script, the invoke script passed in, a metadata script naming the current window and
 * webview, a bundle script, each command-set script wrapped in an immediately called function,
 * then the extra scripts as given. The inputs use comment-only scripts so those entries can be
 * compared exactly, while generated entries are checked by substring with contains().
 */
#include <gtest/gtest.h>

#include "bridge/script_list.hpp"
#include "bridge/script_render.hpp"

namespace orvel::bridge {
namespace {

// Three command-set scripts and no extras, so the base list has four fixed entries plus three
// wrapped ones.
ScriptListInputs inputs() {
  ScriptListInputs in;
  in.invoke_script = "/*invoke*/";
  in.command_set_scripts = {"/*path*/", "/*event*/", "/*window*/"};
  return in;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Eight entries: the four fixed ones, three wrapped command sets and one extra; index 3 is the
// bundle, recognised by the pattern marker.
TEST(ScriptList, OrderIsBootstrapInvokeMetadataBundleThenWrappedCommandSetsThenExtras) {
  auto in = inputs();
  in.extra_scripts = {"/*extra*/"};
  const auto list = build_script_list(in, "main", "main", false);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_TRUE(contains(list[0], "'isKivra'"));
  EXPECT_EQ(list[1], "/*invoke*/");
  EXPECT_TRUE(contains(list[2], "'metadata'"));
  EXPECT_TRUE(contains(list[3], "__KIVRA_PATTERN__"));
  EXPECT_EQ(list[4], "(function () { /*path*/ })();");
  EXPECT_EQ(list[5], "(function () { /*event*/ })();");
  EXPECT_EQ(list[6], "(function () { /*window*/ })();");
  EXPECT_EQ(list[7], "/*extra*/");
  // A leftover __TEMPLATE_ or __RAW_ marker in any entry would mean a placeholder went unrendered.
  for (const auto& script : list) {
    EXPECT_FALSE(contains(script, "__TEMPLATE_")) << script;
    EXPECT_FALSE(contains(script, "__RAW_")) << script;
  }
}

TEST(ScriptList, BundlePiecesStandInOrderInsideOneCalledFunction) {
  auto in = inputs();
  in.freeze_prototype = true;
  const auto bundle = build_script_list(in, "main", "main", false)[3];
  // Each piece is located with find and the offsets compared, so the test fixes the order of
  // pieces inside the bundle.
  const auto freeze = bundle.find("Object.freeze(Object.prototype)");
  const auto pattern = bundle.find("'__KIVRA_PATTERN__'");
  const auto ipc = bundle.find("'ipc'");
  const auto core = bundle.find("'convertFileSrc'");
  const auto events = bundle.find("'__internal_unstable_listeners_function_id__'");
  ASSERT_NE(freeze, std::string::npos);
  EXPECT_LT(freeze, pattern);
  EXPECT_LT(pattern, ipc);
  EXPECT_LT(ipc, core);
  EXPECT_LT(core, events);
  // rfind with position 0 is a starts-with test: the bundle opens the function that its last line
  // calls.
  EXPECT_EQ(bundle.rfind("(function () {", 0), 0u);
  EXPECT_TRUE(bundle.ends_with("})();\n"));
  // Settings reach the bundle as JSON.parse of single-quoted JSON text; the isolation origin here
  // is the empty string.
  EXPECT_TRUE(contains(bundle, R"(JSON.parse('{"pattern":"brownfield"}'))"));
  EXPECT_TRUE(contains(bundle, R"(isolationOrigin = JSON.parse('""'))"));
}

// inputs() leaves freeze_prototype unset, so no freeze line appears; the last argument picks
// "https" over "http".
TEST(ScriptList, SwitchesFillTheBundle) {
  const auto plain = build_script_list(inputs(), "main", "main", false)[3];
  EXPECT_FALSE(contains(plain, "Object.freeze(Object.prototype)"));
  EXPECT_TRUE(contains(plain, R"(protocolScheme = JSON.parse('"http"'))"));
  const auto https = build_script_list(inputs(), "main", "main", true)[3];
  EXPECT_TRUE(contains(https, R"(protocolScheme = JSON.parse('"https"'))"));
}

TEST(ScriptList, MetadataWritesLabelsAsJsonStringLiterals) {
  // A quote and a backslash in the window label come out JSON-escaped inside double quotes; the
  // apostrophe needs no escape there.
  const auto metadata = build_script_list(inputs(), "w\"1\\", "it's", false)[2];
  EXPECT_TRUE(contains(metadata, R"(currentWindow: { label: "w\"1\\" })")) << metadata;
  EXPECT_TRUE(contains(metadata, R"(currentWebview: { label: "it's" })")) << metadata;
}

// With no command-set scripts and no extras only the four fixed entries remain.
TEST(ScriptList, SetsWithoutScriptAddNothing) {
  auto in = inputs();
  in.command_set_scripts.clear();
  EXPECT_EQ(build_script_list(in, "main", "main", false).size(), 4u);
}

}  // namespace
}  // namespace orvel::bridge
