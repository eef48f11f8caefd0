#pragma once
// Native menus as the portable menu commands need them. The commands keep the
// menu model; a MenuHost only shows snapshots of it (a window's menu bar, a
// context menu) and reports activations back through each entry's callback.
// Everything here runs on the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"

namespace orvel::host {

// A parsed key combination. `key` is a W3C UI Events code value ("KeyK",
// "Digit1", "F5", "ArrowUp", "NumpadAdd", ...).
struct Accelerator {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;  // the Windows (logo) key
  std::string key;
  bool operator==(const Accelerator&) const = default;
};

struct IconPixels {
  std::vector<std::uint8_t> rgba;  // straight RGBA, checked to match the size
  std::uint32_t width = 0, height = 0;
};

// What the shell does itself when a predefined item is activated.
enum class MenuAction {
  Copy, Cut, Paste, SelectAll, Undo, Redo,  // on the focused web view
  Minimize, Maximize, Hide, CloseWindow,    // on the window showing the menu
  Quit,                                     // ends the program with exit code 0
};

// One entry of a menu snapshot. Texts keep the page's "&" mnemonic markers.
struct MenuEntry {
  enum class Type { Item, Check, Submenu, Separator } type = Type::Item;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::optional<IconPixels> icon;
  std::vector<MenuEntry> children;  // submenus
  // Called when the user activates the entry, with the label of the window
  // whose menu it was. Empty for entries that report nothing.
  std::function<void(const std::string& window)> on_activate;
};

using MenuSnapshot = std::vector<MenuEntry>;

// A point in a window's client area.
struct PopupPoint {
  double x = 0, y = 0;
  bool logical = false;  // logical pixels, else physical
};

class MenuHost {
 public:
  virtual ~MenuHost() = default;

  virtual bool has_window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;

  // Shows the snapshot as the window's menu bar, replacing the previous one;
  // nullopt removes the bar. Accelerators of its entries work while the
  // window is active.
  virtual Expected<void> set_menu_bar(const std::string& window, std::optional<MenuSnapshot> bar) = 0;

  // Brings the window to the front and shows the snapshot as a context menu
  // at the point, or at the mouse cursor when there is none.
  virtual Expected<void> popup(const std::string& window, MenuSnapshot menu, std::optional<PopupPoint> at) = 0;

  virtual void perform(MenuAction action, const std::string& window) = 0;

  // The About dialog: an information box with an OK button.
  virtual void show_about(const std::string& window, const std::string& title, const std::string& text) = 0;
};

}  // namespace orvel::host
