/*
 * Converts the portable accelerator and label formats to GTK's: key code names to GDK key values,
 * modifier flags to a GDK mask, and '&' mnemonics to '_' ones. keyval_of tries fixed-shape names
 * first and falls back to a lookup table, returning 0 for anything it cannot map.
 */
#include "host/linux/menu_gtk_keys.hpp"

#include <map>
#include <string>

namespace orvel::host::linux_gtk {

guint keyval_of(const Accelerator& accelerator) {
  const std::string& key = accelerator.key;
  // Letters map to lowercase key values, so "KeyC" gives GDK_KEY_a + 2. "Digit7" gives GDK_KEY_0 +
  // 7.
  if (key.size() == 4 && key.rfind("Key", 0) == 0) return GDK_KEY_a + (key[3] - 'A');
  if (key.size() == 6 && key.rfind("Digit", 0) == 0) return GDK_KEY_0 + (key[5] - '0');
  // The length of 7 limits this branch to single digits, so "NumpadAdd" and the like fall through
  // to the table.
  if (key.size() == 7 && key.rfind("Numpad", 0) == 0 && key[6] >= '0' && key[6] <= '9') {
    return GDK_KEY_KP_0 + (key[6] - '0');
  }
  if (key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    // Function keys take the whole number after the F: "F12" gives GDK_KEY_F1 + 11.
    return GDK_KEY_F1 + (std::stoi(key.substr(1)) - 1);
  }
  // W3C code values to X key symbol names.
  static const std::map<std::string, const char*> names = {
      {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
      {"Home", "Home"}, {"End", "End"}, {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"},
      {"Insert", "Insert"}, {"Delete", "Delete"}, {"Escape", "Escape"}, {"Backspace", "BackSpace"},
      {"Enter", "Return"}, {"Space", "space"}, {"Tab", "Tab"}, {"CapsLock", "Caps_Lock"},
      {"NumLock", "Num_Lock"}, {"ScrollLock", "Scroll_Lock"}, {"PrintScreen", "Print"},
      {"Backquote", "grave"}, {"Backslash", "backslash"}, {"BracketLeft", "bracketleft"},
      {"BracketRight", "bracketright"}, {"Comma", "comma"}, {"Period", "period"}, {"Semicolon", "semicolon"},
      {"Quote", "apostrophe"}, {"Slash", "slash"}, {"Minus", "minus"}, {"Equal", "equal"},
      {"NumpadAdd", "KP_Add"}, {"NumpadSubtract", "KP_Subtract"}, {"NumpadMultiply", "KP_Multiply"},
      {"NumpadDivide", "KP_Divide"}, {"NumpadDecimal", "KP_Decimal"}, {"NumpadEnter", "KP_Enter"},
      {"NumpadEqual", "KP_Equal"}, {"AudioVolumeDown", "XF86AudioLowerVolume"},
      {"AudioVolumeUp", "XF86AudioRaiseVolume"}, {"AudioVolumeMute", "XF86AudioMute"},
  };
  auto it = names.find(key);
  if (it == names.end()) return 0;
  // A name the running GDK doesn't know yields VoidSymbol, which is reported as 0 like an unmapped
  // key.
  guint keyval = gdk_keyval_from_name(it->second);
  return keyval == GDK_KEY_VoidSymbol ? 0 : keyval;
}

GdkModifierType modifiers_of(const Accelerator& accelerator) {
  int mask = 0;
  if (accelerator.control) mask |= GDK_CONTROL_MASK;
  // GDK names Alt as Mod1.
  if (accelerator.alt) mask |= GDK_MOD1_MASK;
  if (accelerator.shift) mask |= GDK_SHIFT_MASK;
  if (accelerator.super) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

// Example: "Save && _Exit" becomes "Save & __Exit". A doubled '&' is a literal ampersand, and
// underscores are doubled so GTK shows them instead of reading them as mnemonics.
std::string gtk_mnemonic_text(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orvel::host::linux_gtk
