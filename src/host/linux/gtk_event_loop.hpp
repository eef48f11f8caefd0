#pragma once
// The program's event loop on GTK: builds the main thread queue, the window
// system and the WebKit engine, and runs gtk_main until the shell ends it.
#include <memory>

#include "app/startup.hpp"
#include "host/linux/gtk_main_thread.hpp"
#include "host/linux/gtk_window_system.hpp"
#include "host/menu_host.hpp"
#include "host/linux/webkit_engine.hpp"

namespace orvel::host::linux_gtk {

class GtkEventLoop final : public app::EventLoop {
 public:
  explicit GtkEventLoop(WebKitEngineOptions engine_options);
  ~GtkEventLoop() override;

  Expected<void> create(Shell& shell) override;
  int run(Shell& shell, std::function<Expected<void>()> ready) override;

  // Ends run() with that code; safe from the main thread only.
  void end(int exit_code);

 private:
  WebKitEngineOptions engine_options_;
  std::unique_ptr<GtkMainThread> main_thread_;
  std::unique_ptr<GtkWindowSystem> windows_;
  std::unique_ptr<MenuHost> menus_;
  std::unique_ptr<WebKitEngine> engine_;
  int exit_code_ = app::kExitOk;
  bool running_ = false;
  bool ended_ = false;
};

// Where the web-process extension sits: next to the running executable.
std::string default_extensions_dir();

}  // namespace orvel::host::linux_gtk
