#pragma once
// The GTK main thread as a host::MainThread: a FIFO queue drained by one
// source of the default main context.
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "host/main_thread.hpp"

struct _GSource;

namespace orvel::host::linux_gtk {

class GtkMainThread final : public MainThread {
 public:
  // Must be constructed on the thread that runs the GTK loop.
  GtkMainThread();
  ~GtkMainThread() override;

  void post(std::function<void()> task) override;
  bool is_current() const override;

  // The loop has ended: pending and later tasks are dropped unrun, so a
  // worker waiting in call() gets a broken promise instead of waiting forever.
  void close();

 private:
  static int drain(void* self);

  std::thread::id owner_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  _GSource* source_ = nullptr;
  bool closed_ = false;
};

}  // namespace orvel::host::linux_gtk
