/*
 * Tests render_template and the scripts built from it. A `__TEMPLATE_name__` marker becomes
 * JSON.parse('...') of the value's compact JSON text, with backslashes and apostrophes escaped for
 * the single-quoted literal, while `__RAW_name__` takes its text verbatim. Placeholders apply one
 * after another in list order and replace every occurrence. The invoke script and the command-set
 * scripts are then checked for their filled values and for leftover markers.
 */
#include <gtest/gtest.h>

#include "bridge/embedded_scripts.hpp"
#include "bridge/script_render.hpp"

namespace orvel::bridge {
namespace {

// Worked case: "C:\dir" with one backslash is JSON text "C:\\dir", and each of those backslashes
// is doubled again for the JavaScript literal, giving four.
TEST(ScriptRender, TemplateValueIsParseFormWithBackslashAndApostropheEscaped) {
  struct Case {
    Json value;
    std::string expected;
  };
  const Case cases[] = {
      {Json("windows"), R"(x = JSON.parse('"windows"');)"},
      {Json("it's"), R"(x = JSON.parse('"it\'s"');)"},
      {Json("C:\\dir"), R"(x = JSON.parse('"C:\\\\dir"');)"},
      {Json({{"pattern", "brownfield"}}), R"(x = JSON.parse('{"pattern":"brownfield"}');)"},
      {Json(""), R"(x = JSON.parse('""');)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_template("x = __TEMPLATE_v__;", {Placeholder::value("v", c.value)}), c.expected) << c.value;
  }
}

TEST(ScriptRender, RawIsVerbatimAndEveryOccurrenceIsReplaced) {
  // Raw and value placeholders share the name "a" yet fill only their own marker kind, and raw
  // text is inserted without escaping.
  const auto out = render_template("__RAW_a__ + __RAW_a__ + __TEMPLATE_a__",
                                   {Placeholder::raw("a", "'\\x'"), Placeholder::value("a", Json(1))});
  EXPECT_EQ(out, "'\\x' + '\\x' + JSON.parse('1')");
}

TEST(ScriptRender, PlaceholdersApplyInOrderSoRawTextIsFilledByLaterValues) {
  // The raw text inserted first carries a template marker that the later value then fills; with
  // the value listed first that marker would not yet exist.
  const auto out = render_template("__RAW_fn__", {Placeholder::raw("fn", "f(__TEMPLATE_os__)"),
                                                  Placeholder::value("os", Json("windows"))});
  EXPECT_EQ(out, R"(f(JSON.parse('"windows"')))");
}

TEST(ScriptRender, InvokeScriptHoldsTheKeyOnlyInItsOwnScope) {
  // The apostrophe becomes \' and the backslash becomes four backslashes after JSON and literal
  // escaping.
  const std::string key = "ab'c\\defghijklmnopq";
  const auto script = render_invoke_script(key);
  EXPECT_NE(script.find(R"(const invokeKey = JSON.parse('"ab\'c\\\\defghijklmnopq"');)"), std::string::npos);
  EXPECT_NE(script.find(R"(JSON.parse('"plugin:__KIVRA_CHANNEL__|fetch"'))"), std::string::npos);
  EXPECT_NE(script.find("function processIpcMessage("), std::string::npos);
  EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
  EXPECT_EQ(script.find("__RAW_"), std::string::npos);
  // The sender is defined from a closure; no member is set to the key.
  EXPECT_EQ(script.find("= invokeKey"), std::string::npos);
}

TEST(ScriptRender, CommandSetScriptsAreFilled) {
  const auto path = path_plugin_script();
  // The path script carries a backslash separator and a semicolon delimiter, and the drag-region
  // script the "windows" platform value.
  EXPECT_NE(path.find(R"(sep: JSON.parse('"\\\\"'))"), std::string::npos) << path;
  EXPECT_NE(path.find(R"(delimiter: JSON.parse('";"'))"), std::string::npos);
  const auto event = event_plugin_script();
  EXPECT_NE(event.find("unregisterListener: (event, eventId) =>"), std::string::npos) << event;
  const auto drag = drag_region_script();
  EXPECT_NE(drag.find(R"(JSON.parse('"windows"'))"), std::string::npos);
  // message_port_script is checked only for unrendered markers.
  for (const auto& text : {path, event, drag, message_port_script()}) {
    EXPECT_EQ(text.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(text.find("__RAW_"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvel::bridge
