// File drags onto the web view, made with the real X pointer (XTEST) from a
// drag source window in the same process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gtk_test_support.hpp"
#include "host/linux/gtk_event_loop.hpp"
#include "host/linux/gtk_window_system.hpp"
#include "host/linux/webkit_engine.hpp"

namespace orvel::host::linux_gtk {
namespace {

using orvel::testing::spin_for;
using orvel::testing::spin_until;

void provide_drag_data(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  if (gtk_selection_data_get_target(data) == gdk_atom_intern_static_string("text/uri-list")) {
    const gchar* uris[] = {"file:///tmp/orvel%20drop/a.txt", "file:///tmp/b.png", nullptr};
    gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
  } else {
    gtk_selection_data_set_text(data, "just text", -1);
  }
}

// A small window at the screen's top-left corner that offers `target` when
// dragged: two file URIs, or a line of text.
GtkWidget* drag_source(const char* target) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry entry{const_cast<char*>(target), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &entry, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(provide_drag_data), nullptr);
  gtk_widget_show_all(window);
  return window;
}

// Drags with the real pointer from (50,50) to (x,y) and drops there. Runs
// beside the GTK loop, which must keep turning for the drag to happen.
std::thread drag_to(int x, int y) {
  return std::thread([x, y] {
    std::string steps = "xdotool mousemove 50 50 sleep 0.3 mousedown 1 sleep 0.1 mousemove 60 60 sleep 0.1";
    for (int i = 1; i <= 5; ++i)
      steps += " mousemove " + std::to_string(60 + (x - 60) * i / 5) + " " + std::to_string(60 + (y - 60) * i / 5) +
               " sleep 0.1";
    steps += " sleep 0.3 mouseup 1";
    (void)std::system(steps.c_str());
  });
}

class FileDropTest : public ::testing::Test {
 protected:
  FileDropTest() : windows_([](int) {}), engine_(engine_options()) {}

  static WebKitEngineOptions engine_options() {
    WebKitEngineOptions o;
    o.extensions_dir = default_extensions_dir();
    return o;
  }

  std::unique_ptr<WebView> open_page(NativeWindow*& window) {
    app::WindowRecord record;
    record.width = 800;
    record.height = 600;
    record.center = true;
    record.decorations = false;
    window = *windows_.create_window(record, {});
    spin_until([&] { return window->is_visible() && window->is_focused(); }, 5000);
    WebViewSettings s;
    s.url = "about:blank";
    s.incognito = true;
    s.schemes = {"ipc"};
    WebViewHandlers h;
    h.on_drag = [this](const DragEvent& e) { drags_.push_back(e); };
    auto view = engine_.create_webview(window->native_parent(), s, std::move(h));
    EXPECT_TRUE(view.ok());
    spin_for(300);
    return view.ok() ? std::move(*view) : nullptr;
  }

  GtkWindowSystem windows_;
  WebKitEngine engine_;
  std::vector<DragEvent> drags_;
};

TEST_F(FileDropTest, FilesRaiseEnterOverAndDropWithTheirPaths) {
  NativeWindow* window = nullptr;
  auto view = open_page(window);
  ASSERT_NE(view, nullptr);
  GtkWidget* source = drag_source("text/uri-list");
  spin_for(300);
  const PhysicalPosition at = window->inner_position();
  std::thread pointer = drag_to(at.x + 400, at.y + 300);
  const bool dropped = spin_until([&] { return !drags_.empty() && drags_.back().kind == DragEvent::Kind::Drop; });
  spin_until([] { return false; }, 200);
  pointer.join();
  ASSERT_TRUE(dropped);

  const std::vector<std::string> paths{"/tmp/orvel drop/a.txt", "/tmp/b.png"};
  EXPECT_EQ(drags_.front().kind, DragEvent::Kind::Enter);
  EXPECT_EQ(drags_.front().paths, paths);
  EXPECT_EQ(drags_.back().paths, paths);
  // Positions are the web view's own, in device pixels, like the pointer's.
  const double slack = 2.0 * window->scale_factor();
  EXPECT_NEAR(drags_.back().x, 400.0, slack);
  EXPECT_NEAR(drags_.back().y, 300.0, slack);
  for (std::size_t i = 1; i + 1 < drags_.size(); ++i) {
    EXPECT_EQ(drags_[i].kind, DragEvent::Kind::Over);
    EXPECT_TRUE(drags_[i].paths.empty());
  }
  // A drop is not followed by a leave.
  spin_for(200);
  EXPECT_EQ(drags_.back().kind, DragEvent::Kind::Drop);
  gtk_widget_destroy(source);
  window->destroy();
}

TEST_F(FileDropTest, TextDragsRaiseNothing) {
  NativeWindow* window = nullptr;
  auto view = open_page(window);
  ASSERT_NE(view, nullptr);
  GtkWidget* source = drag_source("text/plain");
  spin_for(300);
  const PhysicalPosition at = window->inner_position();
  std::thread pointer = drag_to(at.x + 400, at.y + 300);
  spin_until([] { return false; }, 2500);
  pointer.join();
  spin_for(300);
  EXPECT_TRUE(drags_.empty());
  gtk_widget_destroy(source);
  window->destroy();
}

}  // namespace
}  // namespace orvel::host::linux_gtk
