/*
 * Builds GTK 3 menus from menu snapshots and carries out the predefined menu actions for the
 * window system's windows. fill and native_item turn each entry, recursively, into a native item:
 * accelerators go into a group, and activation goes to an idle callback that receives the window's
 * label. A window's menu bar is stored as object data on its GtkWindow under kBarKey, so replacing
 * or removing it goes through remove_bar and the data's destroy notify. Popup menus are built the
 * same way without accelerators and are destroyed from an idle callback after they close. Editing
 * actions are sent to whichever web view holds focus.
 */
#include "host/linux/menu_gtk.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "host/linux/menu_gtk_keys.hpp"
#include "host/linux/native_parent.hpp"

namespace orvel::host::linux_gtk {
namespace {

// Object data key on the GtkWindow that holds its Bar; set_menu_bar replaces any previous bar, so
// a window has at most one.
constexpr const char* kBarKey = "orvel-menu-bar";

// The activation of one native item: the entry's callback and its window.
struct Activation {
  std::function<void(const std::string&)> callback;
  std::string window;
};

// `data` is the Activation owned by the item's signal closure. A heap copy goes to the idle source
// and is deleted by that source's destroy notify, so it stays valid even if the item is destroyed
// before the idle runs.
void on_item_activate(GtkMenuItem*, gpointer data) {
  // Run after the menu has finished its own work: the action may close the
  // window that holds this very item.
  auto* copy = new Activation(*static_cast<Activation*>(data));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* activation = static_cast<Activation*>(p);
        activation->callback(activation->window);
        return G_SOURCE_REMOVE;
      },
      copy, [](gpointer p) { delete static_cast<Activation*>(p); });
}

// Check entries always get a check item and never show an icon; other entries get a plain mnemonic
// item unless they carry an icon.
GtkWidget* labelled_item(const MenuEntry& entry) {
  const std::string text = gtk_mnemonic_text(entry.text);
  if (entry.type == MenuEntry::Type::Check) return gtk_check_menu_item_new_with_mnemonic(text.c_str());
  if (!entry.icon) return gtk_menu_item_new_with_mnemonic(text.c_str());

  // An icon before the label, as the item's own child.
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  const auto& icon = *entry.icon;
  // The pixbuf wraps the entry's RGBA bytes without copying (null free function) and expects
  // tightly packed rows of width*4 bytes. It is valid only while `entry` lives, which is why the
  // scaled copy is made next.
  GdkPixbuf* pixels = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               static_cast<int>(icon.width * 4), nullptr, nullptr);
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixels, 16, 16, GDK_INTERP_BILINEAR);  // copies the pixels
  g_object_unref(pixels);
  // The image takes its own reference to the scaled pixbuf, so ours is dropped at once.
  GtkWidget* image = gtk_image_new_from_pixbuf(scaled);
  g_object_unref(scaled);
  GtkWidget* label = gtk_accel_label_new("");
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // Linking the label to the item lets it show the item's accelerator beside the text, as the
  // stock mnemonic items do.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  return item;
}

void fill(GtkMenuShell* shell, const MenuSnapshot& entries, const std::string& window, GtkAccelGroup* accels);

// Returns a new widget for one entry; separators ignore every other field. Sensitivity is set
// first, then the submenu branch returns early, so a submenu item gets no accelerator and no
// activate handler of its own.
GtkWidget* native_item(const MenuEntry& entry, const std::string& window, GtkAccelGroup* accels) {
  if (entry.type == MenuEntry::Type::Separator) return gtk_separator_menu_item_new();
  GtkWidget* item = labelled_item(entry);
  gtk_widget_set_sensitive(item, entry.enabled);

  if (entry.type == MenuEntry::Type::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    // The submenu shares the window's group so its items' accelerators fire from the window;
    // popups pass null and get none.
    if (accels) gtk_menu_set_accel_group(GTK_MENU(submenu), accels);
    fill(GTK_MENU_SHELL(submenu), entry.children, window, accels);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    return item;
  }
  // Setting the state activates a check item: before the handler is connected.
  if (entry.type == MenuEntry::Type::Check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
  // A key that keyval_of cannot map (result 0) leaves the item without an accelerator.
  if (accels && entry.accelerator) {
    if (guint keyval = keyval_of(*entry.accelerator)) {
      gtk_widget_add_accelerator(item, "activate", accels, keyval, modifiers_of(*entry.accelerator),
                                 GTK_ACCEL_VISIBLE);
    }
  }
  if (entry.on_activate) {
    // The Activation is deleted by the closure's destroy notify when the handler is disconnected
    // or the item is destroyed.
    g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate), new Activation{entry.on_activate, window},
                          [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                          static_cast<GConnectFlags>(0));
  }
  return item;
}

void fill(GtkMenuShell* shell, const MenuSnapshot& entries, const std::string& window, GtkAccelGroup* accels) {
  for (const auto& entry : entries) gtk_menu_shell_append(shell, native_item(entry, window, accels));
}

// The bar of one window and its accelerators; lives as data of the window.
// The widget belongs to the window's box, so a window that goes takes it along.
struct Bar {
  GtkWidget* widget = nullptr;
  GtkAccelGroup* accels = nullptr;
  // Only the group is released here; the widget belongs to the window's box.
  ~Bar() { g_object_unref(accels); }
};

// Setting the data to null runs the destroy notify registered in set_menu_bar, which deletes the
// Bar and drops its group reference.
void remove_bar(GtkWindow* window) {
  auto* bar = static_cast<Bar*>(g_object_get_data(G_OBJECT(window), kBarKey));
  if (!bar) return;
  gtk_window_remove_accel_group(window, bar->accels);
  gtk_widget_destroy(bar->widget);
  g_object_set_data(G_OBJECT(window), kBarKey, nullptr);
}

WebKitWebView* focused_web_view(GtkWindow* window) {
  GtkWidget* focus = gtk_window_get_focus(window);
  // Walks up from the focused widget, so focus on a child inside the web view still finds the
  // view.
  for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
    if (WEBKIT_IS_WEB_VIEW(w)) return WEBKIT_WEB_VIEW(w);
  }
  // Nothing focused yet: the window's own web view.
  if (GtkOverlay* slot = content_slot_of(NativeParent{window})) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(slot));
    if (child && WEBKIT_IS_WEB_VIEW(child)) return WEBKIT_WEB_VIEW(child);
  }
  return nullptr;
}

// Maps clipboard and undo actions to WebKit editing commands; null tells perform to try the window
// actions instead.
const char* editing_command(MenuAction action) {
  switch (action) {
    case MenuAction::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case MenuAction::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case MenuAction::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case MenuAction::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    case MenuAction::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case MenuAction::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    default: return nullptr;
  }
}

class GtkMenuHost final : public MenuHost {
 public:
  explicit GtkMenuHost(WindowSystem& windows) : windows_(windows) {}

  bool has_window(std::string_view label) override { return windows_.find(label) != nullptr; }
  std::vector<std::string> window_labels() override { return windows_.labels(); }

  // An absent snapshot only removes the current bar. Fails if the label is unknown or the window
  // has no menu box.
  Expected<void> set_menu_bar(const std::string& label, std::optional<MenuSnapshot> snapshot) override {
    NativeWindow* native = windows_.find(label);
    if (!native) return fail("window not found");
    GtkWindow* window = gtk_window_of(native->native_parent());
    GtkBox* box = menu_box_of(native->native_parent());
    if (!box) return fail("This window cannot show a menu bar");
    // Removing first makes a repeated call replace the bar instead of stacking a second one.
    remove_bar(window);
    if (!snapshot) return {};

    auto* bar = new Bar{gtk_menu_bar_new(), gtk_accel_group_new()};
    gtk_window_add_accel_group(window, bar->accels);
    fill(GTK_MENU_SHELL(bar->widget), *snapshot, label, bar->accels);
    gtk_box_pack_start(box, bar->widget, FALSE, FALSE, 0);
    // Moved to position 0 so the bar sits above the content that was packed into the box before
    // it.
    gtk_box_reorder_child(box, bar->widget, 0);
    gtk_widget_show_all(bar->widget);
    // The window owns the Bar from here; its destroy notify deletes it when the window is
    // finalized or when remove_bar clears the key.
    g_object_set_data_full(G_OBJECT(window), kBarKey, bar, [](gpointer p) { delete static_cast<Bar*>(p); });
    return {};
  }

  // The window is presented first, and the menu is placed relative to its GdkWindow, so a window
  // without one fails.
  Expected<void> popup(const std::string& label, MenuSnapshot snapshot, std::optional<PopupPoint> at) override {
    NativeWindow* native = windows_.find(label);
    if (!native) return fail("window not found");
    GtkWindow* window = gtk_window_of(native->native_parent());
    gtk_window_present(window);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (!surface) return fail("the window is not shown");

    GdkRectangle rect{0, 0, 1, 1};
    if (at) {
      // Physical coordinates are divided by the scale factor: with factor 2, x=300 becomes 150
      // logical pixels. Logical points pass through unchanged.
      double scale = at->logical ? 1.0 : gtk_widget_get_scale_factor(GTK_WIDGET(window));
      rect.x = static_cast<int>(at->x / scale);
      rect.y = static_cast<int>(at->y / scale);
    } else {
      GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      // Without a seat or pointer the 1x1 rectangle stays at the window's top-left corner.
      if (pointer) gdk_window_get_device_position(surface, pointer, &rect.x, &rect.y, nullptr);
    }

    GtkWidget* menu = gtk_menu_new();
    // A null accel group means popup items neither show nor bind accelerators.
    fill(GTK_MENU_SHELL(menu), snapshot, label, nullptr);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
    // The chosen item is activated after the menu closes; destroy it later still.
    // The reference keeps it safe when its window went first.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                       g_idle_add(
                           [](gpointer w) -> gboolean {
                             // The reference taken in the handler keeps the menu valid until this
                             // destroy runs.
                             gtk_widget_destroy(GTK_WIDGET(w));
                             g_object_unref(w);
                             return G_SOURCE_REMOVE;
                           },
                           g_object_ref(shell));
                     }),
                     nullptr);
    gtk_widget_show_all(menu);
    gtk_menu_popup_at_rect(GTK_MENU(menu), surface, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    return {};
  }

  // Quit ignores the label and ends the loop with exit code 0. Editing actions go to the focused
  // web view and do nothing without one. For an unknown label every other action is a no-op.
  void perform(MenuAction action, const std::string& label) override {
    if (action == MenuAction::Quit) {
      windows_.quit(0);
      return;
    }
    NativeWindow* native = windows_.find(label);
    if (!native) return;
    if (const char* command = editing_command(action)) {
      if (WebKitWebView* view = focused_web_view(gtk_window_of(native->native_parent()))) {
        webkit_web_view_execute_editing_command(view, command);
      }
      return;
    }
    switch (action) {
      case MenuAction::Minimize: native->minimize(); break;
      case MenuAction::Maximize: native->maximize(); break;
      case MenuAction::Hide: native->hide(); break;
      case MenuAction::CloseWindow: native->close_request(); break;
      default: break;
    }
  }

  void show_about(const std::string& label, const std::string& title, const std::string& text) override {
    MessageDialog dialog;
    dialog.kind = MessageDialog::Kind::Info;
    dialog.title = title;
    dialog.text = text;
    // For an unknown label the dialog is shown without an owner instead of failing.
    if (NativeWindow* native = windows_.find(label)) dialog.owner = native->native_parent();
    windows_.show_message_dialog(dialog);
  }

 private:
  WindowSystem& windows_;
};

}  // namespace

std::unique_ptr<MenuHost> make_gtk_menu_host(WindowSystem& windows) { return std::make_unique<GtkMenuHost>(windows); }

}  // namespace orvel::host::linux_gtk
