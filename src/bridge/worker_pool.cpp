/*
 * Runs submitted tasks on a fixed set of threads that share one queue under a mutex and wait on a
 * condition variable for work or for shutdown.
 */
#include "bridge/worker_pool.hpp"

namespace orvel::bridge {

WorkerPool::WorkerPool(std::size_t threads) {
  // Zero threads would leave every submitted task unrun, so at least one thread is started.
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
      // The queue can only be empty here when stopping, so queued tasks are drained before any
      // thread exits.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      // Runs outside the lock, so other threads can take tasks meanwhile.
      task();
    } catch (...) {
      // A task's failure must not take its thread with it.
    }
  }
}

}  // namespace orvel::bridge
