#include "host/linux/gtk_event_loop.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host/linux/menu_gtk.hpp"

namespace orvel::host::linux_gtk {

GtkEventLoop::GtkEventLoop(WebKitEngineOptions engine_options) : engine_options_(std::move(engine_options)) {}

GtkEventLoop::~GtkEventLoop() {
  // Menus and web views go before their windows, windows before the
  // engine's contexts.
  menus_.reset();
  windows_.reset();
  engine_.reset();
  main_thread_.reset();
}

Expected<void> GtkEventLoop::create(Shell& shell) {
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display (is DISPLAY set?)");
  main_thread_ = std::make_unique<GtkMainThread>();
  windows_ = std::make_unique<GtkWindowSystem>([this](int code) { end(code); });
  windows_->set_default_icon(shell.context.default_window_icon);
  engine_ = std::make_unique<WebKitEngine>(engine_options_);
  // The answer is kept; a missing runtime surfaces when a web view is made.
  (void)engine_->runtime_available();
  shell.main_thread = main_thread_.get();
  shell.windows = windows_.get();
  shell.engine = engine_.get();
  menus_ = make_gtk_menu_host(*windows_);
  shell.menus = menus_.get();
  return {};
}

void GtkEventLoop::end(int exit_code) {
  if (ended_) return;
  ended_ = true;
  exit_code_ = exit_code;
  if (running_) gtk_main_quit();
}

int GtkEventLoop::run(Shell&, std::function<Expected<void>()> ready) {
  struct Start {
    GtkEventLoop* loop;
    std::function<Expected<void>()> ready;
  };
  // The ready point is the loop's first turn.
  auto* start = new Start{this, std::move(ready)};
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Start*>(data);
        if (s->ready && !s->ready()) s->loop->end(app::kExitFatal);
        return G_SOURCE_REMOVE;
      },
      start, [](gpointer data) { delete static_cast<Start*>(data); });
  if (!ended_) {
    running_ = true;
    gtk_main();
    running_ = false;
  }
  main_thread_->close();
  return exit_code_;
}

std::string default_extensions_dir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto dir = error ? std::filesystem::current_path() : exe.parent_path();
  return (dir / "webkit-extensions").string();
}

}  // namespace orvel::host::linux_gtk

namespace orvel::host {

std::unique_ptr<app::EventLoop> make_event_loop() {
  linux_gtk::WebKitEngineOptions options;
  options.extensions_dir = linux_gtk::default_extensions_dir();
#if ORVEL_DEV
  // Development builds only: switches for the end-to-end tests (a missing
  // runtime, an extension folder without the extension).
  if (const char* missing = std::getenv("ORVEL_DEV_WEBVIEW_RUNTIME_MISSING"); missing && *missing == '1')
    options.runtime_missing = true;
  if (const char* dir = std::getenv("ORVEL_DEV_WEB_EXTENSIONS_DIR"); dir && *dir) options.extensions_dir = dir;
#endif
  return std::make_unique<linux_gtk::GtkEventLoop>(std::move(options));
}

}  // namespace orvel::host
