#pragma once
// A MenuHost for unit tests: keeps what would be shown, records actions and
// lets a test play the user by activating an entry found by its text path.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/menu_host.hpp"

namespace orvel::testing {

class FakeMenuHost : public host::MenuHost {
 public:
  struct Popup {
    std::string window;
    host::MenuSnapshot menu;
    std::optional<host::PopupPoint> at;
  };
  struct About {
    std::string window, title, text;
  };

  bool has_window(std::string_view label) override { return windows.count(std::string(label)) > 0; }
  std::vector<std::string> window_labels() override { return {windows.begin(), windows.end()}; }

  Expected<void> set_menu_bar(const std::string& window, std::optional<host::MenuSnapshot> bar) override {
    ++bar_updates;
    if (bar) bars[window] = std::move(*bar);
    else bars.erase(window);
    return {};
  }

  Expected<void> popup(const std::string& window, host::MenuSnapshot menu, std::optional<host::PopupPoint> at) override {
    popups.push_back({window, std::move(menu), at});
    return {};
  }

  void perform(host::MenuAction action, const std::string& window) override { actions.emplace_back(action, window); }

  void show_about(const std::string& window, const std::string& title, const std::string& text) override {
    abouts.push_back({window, title, text});
  }

  // The entry reached by following texts from the top of `menu`.
  static host::MenuEntry* find(host::MenuSnapshot& menu, const std::vector<std::string>& path) {
    host::MenuSnapshot* level = &menu;
    host::MenuEntry* entry = nullptr;
    for (const auto& text : path) {
      entry = nullptr;
      for (auto& candidate : *level) {
        if (candidate.text == text) {
          entry = &candidate;
          break;
        }
      }
      if (!entry) return nullptr;
      level = &entry->children;
    }
    return entry;
  }

  // Plays a click on an entry of the window's menu bar; false if not found.
  bool click(const std::string& window, const std::vector<std::string>& path) {
    auto bar = bars.find(window);
    if (bar == bars.end()) return false;
    auto* entry = find(bar->second, path);
    if (!entry || !entry->on_activate) return false;
    entry->on_activate(window);
    return true;
  }

  std::set<std::string> windows{"main"};
  std::map<std::string, host::MenuSnapshot> bars;
  int bar_updates = 0;
  std::vector<Popup> popups;
  std::vector<std::pair<host::MenuAction, std::string>> actions;
  std::vector<About> abouts;
};

}  // namespace orvel::testing
