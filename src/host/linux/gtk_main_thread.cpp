#include "host/linux/gtk_main_thread.hpp"

#include <glib.h>

namespace orvel::host::linux_gtk {

namespace {
// Tasks run per dispatch before the loop looks at input again.
constexpr int kTasksPerTurn = 64;
}  // namespace

GtkMainThread::GtkMainThread() : owner_(std::this_thread::get_id()) {}

GtkMainThread::~GtkMainThread() {
  std::lock_guard lock(mutex_);
  if (source_ != nullptr) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
}

void GtkMainThread::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    task = nullptr;  // destroyed outside the lock: it may post in turn
    return;
  }
  queue_.push_back(std::move(task));
  if (source_ != nullptr) return;
  // One source for the whole queue keeps tasks in posting order. It may
  // recurse, so a task that spins a nested loop (a modal dialog, a web view
  // waiting for its process) does not stall the tasks queued behind it.
  source_ = g_idle_source_new();
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_set_can_recurse(source_, TRUE);
  g_source_set_callback(source_, &GtkMainThread::drain, this, nullptr);
  g_source_attach(source_, nullptr);
}

void GtkMainThread::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
}

bool GtkMainThread::is_current() const { return std::this_thread::get_id() == owner_; }

int GtkMainThread::drain(void* self_ptr) {
  auto* self = static_cast<GtkMainThread*>(self_ptr);
  for (int i = 0; i < kTasksPerTurn; ++i) {
    std::function<void()> task;
    {
      std::lock_guard lock(self->mutex_);
      if (self->queue_.empty()) {
        // A nested run of this source may already have retired it and a
        // newer one may be pending; only the current source is ours to drop.
        if (self->source_ != nullptr && self->source_ == g_main_current_source()) {
          g_source_unref(self->source_);
          self->source_ = nullptr;
        }
        return G_SOURCE_REMOVE;
      }
      task = std::move(self->queue_.front());
      self->queue_.pop_front();
    }
    task();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace orvel::host::linux_gtk
