#pragma once
// The main thread owns every window and web view. Other threads reach it only
// through this queue, which runs tasks in the order they were posted.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace orvel::host {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Queues a task; safe from any thread. Tasks run in posting order.
  virtual void post(std::function<void()> task) = 0;
  virtual bool is_current() const = 0;

  // Runs fn on the main thread and waits for its result. Called on the main
  // thread itself it runs fn at once, so it never deadlocks there.
  template <class F>
  auto call(F fn) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (is_current()) return fn();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto result = task->get_future();
    post([task] { (*task)(); });
    return result.get();
  }
};

}  // namespace orvel::host
