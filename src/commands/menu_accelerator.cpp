/*
 * Parses accelerator text such as "Shift + Alt + K" into a host accelerator. The text is split on
 * '+', and each trimmed piece is upper-cased and matched first against modifier names, then
 * against a table of key names. The key's W3C code value is what gets stored. Modifiers may come
 * in any order and may repeat, but all must come before exactly one main key.
 */
#include "commands/menu_accelerator.hpp"

#include <map>
#include <string>
#include <vector>

namespace orvel::menu {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    // Only ASCII a to z change, so the tables are matched by their upper-case ASCII spellings.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// Only spaces are removed; tabs and other white space stay and will then match no name.
std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Upper-case names without separators to W3C code values.
const std::map<std::string, std::string, std::less<>>& key_names() {
  // The table is built once, on first use. Several spellings map to one code: "A" and "KEYA" both
  // give KeyA, "1" gives Digit1, and "NUM1" and "NUMPAD1" both give Numpad1.
  static const auto table = [] {
    std::map<std::string, std::string, std::less<>> t;
    for (char c = 'A'; c <= 'Z'; ++c) {
      t[std::string("KEY") + c] = std::string("Key") + c;
      t[std::string(1, c)] = std::string("Key") + c;
    }
    for (char c = '0'; c <= '9'; ++c) {
      t[std::string("DIGIT") + c] = std::string("Digit") + c;
      t[std::string(1, c)] = std::string("Digit") + c;
      t[std::string("NUMPAD") + c] = std::string("Numpad") + c;
      t[std::string("NUM") + c] = std::string("Numpad") + c;
    }
    // F1 to F24 map to themselves.
    for (int n = 1; n <= 24; ++n) t["F" + std::to_string(n)] = "F" + std::to_string(n);
    // "+" maps to Equal, the US key that types it with Shift; the parser does not add Shift for
    // it.
    const std::pair<const char*, const char*> named[] = {
        {"ARROWUP", "ArrowUp"}, {"ARROWDOWN", "ArrowDown"}, {"ARROWLEFT", "ArrowLeft"},
        {"ARROWRIGHT", "ArrowRight"}, {"UP", "ArrowUp"}, {"DOWN", "ArrowDown"}, {"LEFT", "ArrowLeft"},
        {"RIGHT", "ArrowRight"}, {"HOME", "Home"}, {"END", "End"}, {"PAGEUP", "PageUp"},
        {"PAGEDOWN", "PageDown"}, {"INSERT", "Insert"}, {"DELETE", "Delete"}, {"ESCAPE", "Escape"},
        {"BACKSPACE", "Backspace"}, {"ENTER", "Enter"}, {"SPACE", "Space"}, {"TAB", "Tab"},
        {"CAPSLOCK", "CapsLock"}, {"NUMLOCK", "NumLock"}, {"SCROLLLOCK", "ScrollLock"},
        {"PRINTSCREEN", "PrintScreen"}, {"BACKQUOTE", "Backquote"}, {"BACKSLASH", "Backslash"},
        {"BRACKETLEFT", "BracketLeft"}, {"BRACKETRIGHT", "BracketRight"}, {"COMMA", "Comma"},
        {"PERIOD", "Period"}, {"SEMICOLON", "Semicolon"}, {"QUOTE", "Quote"}, {"SLASH", "Slash"},
        {"MINUS", "Minus"}, {"EQUAL", "Equal"}, {"NUMPADADD", "NumpadAdd"}, {"NUMADD", "NumpadAdd"},
        {"NUMPADPLUS", "NumpadAdd"}, {"NUMPADSUBTRACT", "NumpadSubtract"}, {"NUMSUBTRACT", "NumpadSubtract"},
        {"SUBTRACT", "NumpadSubtract"}, {"NUMPADMULTIPLY", "NumpadMultiply"},
        {"NUMMULTIPLY", "NumpadMultiply"}, {"MULTIPLY", "NumpadMultiply"}, {"NUMPADDIVIDE", "NumpadDivide"},
        {"NUMDIVIDE", "NumpadDivide"}, {"NUMPADDECIMAL", "NumpadDecimal"}, {"NUMDECIMAL", "NumpadDecimal"},
        {"NUMPADENTER", "NumpadEnter"}, {"NUMENTER", "NumpadEnter"}, {"NUMPADEQUAL", "NumpadEqual"},
        {"NUMEQUAL", "NumpadEqual"}, {"AUDIOVOLUMEDOWN", "AudioVolumeDown"}, {"VOLUMEDOWN", "AudioVolumeDown"},
        {"AUDIOVOLUMEUP", "AudioVolumeUp"}, {"VOLUMEUP", "AudioVolumeUp"},
        {"AUDIOVOLUMEMUTE", "AudioVolumeMute"}, {"VOLUMEMUTE", "AudioVolumeMute"},
        // Single punctuation characters, by the US layout key that types them.
        {"`", "Backquote"}, {"\\", "Backslash"}, {"[", "BracketLeft"}, {"]", "BracketRight"},
        {",", "Comma"}, {".", "Period"}, {";", "Semicolon"}, {"'", "Quote"}, {"/", "Slash"},
        {"-", "Minus"}, {"=", "Equal"}, {"+", "Equal"},
    };
    for (const auto& [name, code] : named) t[name] = code;
    return t;
  }();
  return table;
}

enum class Modifier { None, Alt, Control, Shift, Super };

// CommandOrControl and its short spellings always resolve to Control in this table. Any name not
// listed is Modifier::None, which makes it a candidate main key.
Modifier modifier(std::string_view upper_token) {
  static const std::map<std::string, Modifier, std::less<>> table = {
      {"ALT", Modifier::Alt}, {"OPTION", Modifier::Alt}, {"CTRL", Modifier::Control},
      {"CONTROL", Modifier::Control}, {"SHIFT", Modifier::Shift}, {"CMD", Modifier::Super},
      {"COMMAND", Modifier::Super}, {"SUPER", Modifier::Super}, {"COMMANDORCONTROL", Modifier::Control},
      {"COMMANDORCTRL", Modifier::Control}, {"CMDORCTRL", Modifier::Control}, {"CMDORCONTROL", Modifier::Control},
  };
  auto it = table.find(upper_token);
  return it == table.end() ? Modifier::None : it->second;
}

Error invalid_format(std::string_view text) {
  return fail("Invalid accelerator format: \"" + std::string(text) +
              "\", an accelerator should have the modifiers first and only one main key, for example: \"Shift + Alt + K\"");
}

Error unknown_key(std::string_view key) {
  return fail("Couldn't recognize \"" + std::string(key) +
              "\" as a valid key for accelerator, expected a key name such as KeyA, Digit1, F5 or ArrowUp, "
              "or a single letter, digit or punctuation character");
}

}  // namespace

Expected<host::Accelerator> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t start = 0;;) {
    // Every '+' splits the text, even at the ends: "+A" gives "" and "A", and an empty text gives
    // one empty piece.
    auto plus = text.find('+', start);
    tokens.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // A "+" at the very end is the key itself: "Ctrl++" splits into
  // "Ctrl", "", "" and the last two empty pieces stand for it.
  if (!trim(text).empty() && trim(text).back() == '+' && tokens.size() >= 2 &&
      trim(tokens[tokens.size() - 1]).empty() && trim(tokens[tokens.size() - 2]).empty()) {
    // "Ctrl+" is left alone here because its next-to-last piece is "Ctrl"; it then fails on its
    // empty last token.
    tokens.resize(tokens.size() - 2);
    tokens.push_back("+");
  }

  host::Accelerator accelerator;
  bool have_key = false;
  for (auto raw : tokens) {
    auto token = trim(raw);
    // Empty pieces anywhere else, as in "Ctrl++A" or "+A", fail here.
    if (token.empty()) return fail("Found empty token while parsing accelerator: " + std::string(text));
    auto name = upper(token);
    switch (modifier(name)) {
      case Modifier::Alt: accelerator.alt = true; break;
      case Modifier::Control: accelerator.control = true; break;
      case Modifier::Shift: accelerator.shift = true; break;
      case Modifier::Super: accelerator.super = true; break;
      case Modifier::None: {
        // A second main key, as in "Ctrl+K+J", is refused before the lookup.
        if (have_key) return invalid_format(text);
        auto it = key_names().find(name);
        if (it == key_names().end()) return unknown_key(token);
        // Stores the code value; for example, "Ctrl + k" sets control and the key KeyK.
        accelerator.key = it->second;
        have_key = true;
        // continue skips the modifier-after-key check below, so only modifiers reach it.
        continue;
      }
    }
    // "K+Ctrl" fails here.
    if (have_key) return invalid_format(text);  // a modifier after the key
  }
  // With no main key, the last token is reported as unknown: "Ctrl+Shift" reports "Shift".
  if (!have_key) return unknown_key(trim(tokens.back()));
  return accelerator;
}

}  // namespace orvel::menu
