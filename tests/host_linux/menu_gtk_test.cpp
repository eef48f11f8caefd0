// Native menus under a real X server: a menu bar whose accelerator fires from
// the keyboard, a context menu, and the predefined actions.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gtk_test_support.hpp"
#include "host/linux/gtk_window_system.hpp"
#include "host/linux/menu_gtk.hpp"

namespace orvel::host::linux_gtk {
namespace {

using orvel::testing::spin_for;
using orvel::testing::spin_until;

// The label is the key menus_ uses to find the window, as "main" in the tests below.
app::WindowRecord frameless(const std::string& label) {
  app::WindowRecord r;
  r.label = label;
  r.width = 600;
  r.height = 400;
  r.center = true;
  r.decorations = false;
  return r;
}

// Keys go to the focused window through the XTEST extension.
void send_keys(const std::string& keys) {
  // A failed ASSERT here returns only from this helper; the calling test goes on but is marked
  // failed.
  ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + keys).c_str()), 0);
}

// Open pop-up menus: mapped pop-up windows of type menu.
int visible_menus() {
  // Counts mapped pop-up toplevels whose child is a GtkMenu; g_list_free frees only the list, not
  // the windows in it.
  int count = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(w)) &&
        GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(w)))) {
      ++count;
    }
  }
  g_list_free(all);
  return count;
}

class MenuGtkTest : public ::testing::Test {
 protected:
  // system_ is declared before menus_, so it is built first and can be handed to
  // make_gtk_menu_host; its exit callback records the code the Quit test checks.
  MenuGtkTest() : system_([this](int code) { exit_code_ = code; }), menus_(make_gtk_menu_host(system_)) {}

  NativeWindow* open(const std::string& label = "main") {
    auto created = system_.create_window(frameless(label), {});
    EXPECT_TRUE(created.ok());
    if (!created.ok()) return nullptr;
    NativeWindow* window = *created;
    // Focus is awaited, and 300 ms more given, because send_keys types into whichever window has
    // focus.
    spin_until([&] { return window->is_visible() && window->is_focused(); }, 5000);
    spin_for(300);
    return window;
  }

  MenuEntry item(const std::string& text, std::optional<Accelerator> accelerator = std::nullopt) {
    MenuEntry entry;
    entry.text = text;
    entry.accelerator = std::move(accelerator);
    // text is captured by value, so a record keeps any ampersand, as "main:&Open".
    entry.on_activate = [this, text](const std::string& window) { activated_.push_back(window + ":" + text); };
    return entry;
  }

  GtkWindowSystem system_;
  std::optional<int> exit_code_;
  std::unique_ptr<MenuHost> menus_;
  std::vector<std::string> activated_;
};

TEST_F(MenuGtkTest, AcceleratorOfTheMenuBarFiresWhileTheWindowIsActive) {
  NativeWindow* window = open();
  ASSERT_NE(window, nullptr);
  MenuEntry file;
  file.type = MenuEntry::Type::Submenu;
  file.text = "&File";
  // ctrl+shift+k is the key combination the test presses for this accelerator.
  file.children = {item("&Open", Accelerator{true, false, true, false, "KeyK"}), item("Plain")};
  ASSERT_TRUE(menus_->set_menu_bar("main", MenuSnapshot{file}).ok());
  spin_for(200);

  // A menu bar accelerator fires without any menu being opened.
  send_keys("ctrl+shift+k");
  EXPECT_TRUE(spin_until([&] { return !activated_.empty(); }, 3000));
  EXPECT_EQ(activated_, std::vector<std::string>{"main:&Open"});

  // Replacing the bar drops the old accelerators.
  ASSERT_TRUE(menus_->set_menu_bar("main", MenuSnapshot{item("Other")}).ok());
  spin_for(100);
  send_keys("ctrl+shift+k");
  spin_for(300);
  // Still one: the second press reached no handler once the bar was replaced.
  EXPECT_EQ(activated_.size(), 1u);
  // Setting a bar for a label with no window fails.
  EXPECT_FALSE(menus_->set_menu_bar("nowhere", std::nullopt).ok());
  window->destroy();
}

TEST_F(MenuGtkTest, ContextMenuPopsUpAndReportsTheChosenItem) {
  NativeWindow* window = open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(menus_->popup("main", MenuSnapshot{item("First"), item("Second")}, PopupPoint{40, 30, true}).ok());
  EXPECT_TRUE(spin_until([] { return visible_menus() == 1; }, 3000));
  // The resulting record shows that two Down presses and Return pick the second item.
  send_keys("Down Down Return");
  EXPECT_TRUE(spin_until([&] { return !activated_.empty(); }, 3000));
  EXPECT_EQ(activated_, std::vector<std::string>{"main:Second"});
  // Choosing an item also closes the pop-up.
  EXPECT_TRUE(spin_until([] { return visible_menus() == 0; }, 3000));

  // At the cursor.
  ASSERT_TRUE(menus_->popup("main", MenuSnapshot{item("Here")}, std::nullopt).ok());
  EXPECT_TRUE(spin_until([] { return visible_menus() == 1; }, 3000));
  send_keys("Escape");
  EXPECT_TRUE(spin_until([] { return visible_menus() == 0; }, 3000));
  window->destroy();
}

TEST_F(MenuGtkTest, QuitEndsTheLoopWithZeroAndWindowActionsReachTheWindow) {
  NativeWindow* window = open();
  ASSERT_NE(window, nullptr);
  menus_->perform(MenuAction::Minimize, "main");
  // A longer wait, since the window manager carries out the minimize.
  EXPECT_TRUE(spin_until([&] { return window->is_minimized(); }, 10000));
  menus_->perform(MenuAction::Quit, "main");
  // Checked without spinning the loop, so perform() must run the exit callback before it returns.
  EXPECT_EQ(exit_code_, 0);
  window->destroy();
}

}  // namespace
}  // namespace orvel::host::linux_gtk
