#pragma once
// A main thread for tests: tasks posted from any thread wait until the test
// pumps them on the thread that created the queue.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "host/main_thread.hpp"

namespace orvel::testing {

class ManualMainThread : public host::MainThread {
 public:
  void post(std::function<void()> task) override {
    {
      std::lock_guard guard(lock_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }
  bool is_current() const override { return std::this_thread::get_id() == owner_; }

  // Runs queued tasks (and those they post) until none is left; returns how many ran.
  int pump() {
    int ran = 0;
    while (auto task = next()) {
      task();
      ++ran;
    }
    return ran;
  }

  // Pumps until `done` holds or the time runs out; for work that comes back
  // from the worker threads.
  template <class Pred>
  bool pump_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      pump();
      if (done()) return true;
      std::unique_lock guard(lock_);
      if (!posted_.wait_until(guard, deadline, [&] { return !tasks_.empty(); })) return done();
    }
  }

  std::size_t pending() const {
    std::lock_guard guard(lock_);
    return tasks_.size();
  }

 private:
  std::function<void()> next() {
    std::lock_guard guard(lock_);
    if (tasks_.empty()) return {};
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }

  std::thread::id owner_ = std::this_thread::get_id();
  mutable std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace orvel::testing
