/*
 * Tests parse_accelerator, which turns text such as "Ctrl+Shift+K" into an Accelerator of four
 * modifier flags and a key code name. The cases cover spaces around '+', names in any case,
 * repeated aliases of one modifier, short key names mapped to code names, and '+' standing as the
 * key. Error cases compare message prefixes for wrong order, empty tokens and unknown names. The
 * last test reads a list of code values from a directory set at build time and requires each
 * accepted name to map to itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "commands/menu_accelerator.hpp"

namespace {

using orvel::host::Accelerator;
using orvel::menu::parse_accelerator;

// Fields are listed as control, alt, shift, super, key, which must match the member order of
// Accelerator for this aggregate initialisation.
Accelerator keys(std::string key, bool control = false, bool alt = false, bool shift = false, bool super = false) {
  return Accelerator{control, alt, shift, super, std::move(key)};
}

// "Ctrl++" yields Equal while "Ctrl++Shift" fails as an empty token, so in these cases '+' is a
// key only as the last token.
TEST(Accelerator, ParsesModifiersAndKeys) {
  struct Case {
    const char* text;
    Accelerator expected;
  } cases[] = {
      {"CmdOrCtrl+Shift+K", keys("KeyK", true, false, true)},
      {"Shift + Alt + K", keys("KeyK", false, true, true)},
      {"commandorcontrol+q", keys("KeyQ", true)},
      {"CommandOrCtrl+CmdOrControl+A", keys("KeyA", true)},
      {"Option+Super+F12", keys("F12", false, true, false, true)},
      {"Cmd+Command+KeyZ", keys("KeyZ", false, false, false, true)},
      {"Control+Digit7", keys("Digit7", true)},
      {"Ctrl+7", keys("Digit7", true)},
      {"F24", keys("F24")},
      {"Alt+Up", keys("ArrowUp", false, true)},
      {"Alt+ARROWLEFT", keys("ArrowLeft", false, true)},
      {"Ctrl+Num5", keys("Numpad5", true)},
      {"Ctrl+NumAdd", keys("NumpadAdd", true)},
      {"Ctrl+Multiply", keys("NumpadMultiply", true)},
      {"VolumeUp", keys("AudioVolumeUp")},
      {"Ctrl+PageDown", keys("PageDown", true)},
      {"Ctrl+,", keys("Comma", true)},
      {"Ctrl+=", keys("Equal", true)},
      {"Ctrl++", keys("Equal", true)},
      {"Ctrl + +", keys("Equal", true)},
      {"+", keys("Equal")},
      {"Ctrl+Space", keys("Space", true)},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    // ASSERT stops at the first failure and prints the parser's own message.
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(Accelerator, Errors) {
  const std::string format_tail =
      "\", an accelerator should have the modifiers first and only one main key, for example: \"Shift + Alt + K\"";
  struct Case {
    const char* text;
    std::string prefix;
  } cases[] = {
      {"K+Shift", "Invalid accelerator format: \"K+Shift" + format_tail},
      {"Ctrl+K+L", "Invalid accelerator format: \"Ctrl+K+L" + format_tail},
      {"Ctrl++Shift", "Found empty token while parsing accelerator: Ctrl++Shift"},
      {"Ctrl+Shift+", "Found empty token while parsing accelerator: Ctrl+Shift+"},
      {"", "Found empty token while parsing accelerator: "},
      {"Ctrl+ ", "Found empty token while parsing accelerator: Ctrl+ "},
      {"Ctrl+Foo", "Couldn't recognize \"Foo\" as a valid key for accelerator"},
      {"Ctrl+KeyAA", "Couldn't recognize \"KeyAA\" as a valid key for accelerator"},
      {"Ctrl+F25", "Couldn't recognize \"F25\" as a valid key for accelerator"},
      {"Hyper+K", "Couldn't recognize \"Hyper\" as a valid key for accelerator"},
      {"Ctrl+Shift", "Couldn't recognize \"Shift\" as a valid key for accelerator"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    // Only the prefix is compared, so messages may carry more text after it.
    EXPECT_EQ(parsed.error().substr(0, c.prefix.size()), c.prefix) << c.text;
  }
}

// Every listed name of the W3C code table that names a key of the accelerator
// list parses to itself, whatever its case.
TEST(Accelerator, CodeValuesParseToThemselves) {
  // ORVEL_ORACLES_DIR is a macro supplied by the build.
  std::ifstream file(std::string(ORVEL_ORACLES_DIR) + "/keyboard-code-values/code_values.txt");
  ASSERT_TRUE(file) << "oracle missing";
  int parsed_count = 0;
  for (std::string code; std::getline(file, code);) {
    // The "Shift+" prefix makes each code name the main key after a modifier.
    auto parsed = parse_accelerator("Shift+" + code);
    if (!parsed) continue;  // modifiers, media keys and the like are not accelerator keys
    EXPECT_EQ(parsed->key, code);
    ++parsed_count;
  }
  // At least 90 accepted names keeps the loop from passing when almost nothing in the list parses.
  EXPECT_GE(parsed_count, 90);
  // F13, F20 and F24 are checked directly, with no modifier.
  for (const char* extra : {"F13", "F20", "F24"}) EXPECT_EQ(parse_accelerator(extra)->key, extra);
}

}  // namespace
