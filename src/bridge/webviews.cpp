/*
 * Keeps a map from web view label to its window label and script runner, guarded by one mutex.
 * evaluate hands scripts to the main thread, where run_now looks the label up again, so a web view
 * removed between request and execution just drops the script.
 */
#include "bridge/webviews.hpp"

#include "app/shell.hpp"
#include "host/main_thread.hpp"

namespace orvel::bridge {

void Webviews::add(const std::string& label, const std::string& window_label, ScriptRunner run_script) {
  std::lock_guard guard(lock_);
  // Adding an existing label again replaces its window and runner.
  entries_.insert_or_assign(label, Entry{window_label, std::move(run_script)});
}

void Webviews::remove(const std::string& label) {
  std::lock_guard guard(lock_);
  entries_.erase(label);
}

bool Webviews::contains(const std::string& label) const {
  std::lock_guard guard(lock_);
  return entries_.count(label) > 0;
}

std::optional<std::string> Webviews::window_of(const std::string& label) const {
  std::lock_guard guard(lock_);
  auto it = entries_.find(label);
  if (it == entries_.end()) return std::nullopt;
  return it->second.window_label;
}

std::vector<std::string> Webviews::labels() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> out;
  // The map is ordered, so labels come back sorted.
  for (const auto& [label, entry] : entries_) out.push_back(label);
  return out;
}

std::vector<std::string> Webviews::labels_in_window(const std::string& window_label) const {
  std::lock_guard guard(lock_);
  std::vector<std::string> out;
  for (const auto& [label, entry] : entries_) {
    if (entry.window_label == window_label) out.push_back(label);
  }
  return out;
}

void Webviews::evaluate(const std::string& label, std::string script) {
  host::MainThread* main = shell_.main_thread;
  // Without a main thread, the script runs at once on the calling thread.
  if (!main) {
    run_now(label, script);
    return;
  }
  // Always queued, even on the main thread, so that scripts keep the order
  // in which they were asked for whichever thread asked.
  main->post([this, label, script = std::move(script)] { run_now(label, script); });
}

void Webviews::run_now(const std::string& label, const std::string& script) const {
  ScriptRunner runner;
  {
    std::lock_guard guard(lock_);
    auto it = entries_.find(label);
    if (it == entries_.end()) return;
    // The runner is copied so that it can be called after the lock is released, even if remove
    // runs meanwhile.
    runner = it->second.run_script;
  }
  // Outside the lock: the engine may call back into the shell.
  if (runner) runner(script);
}

}  // namespace orvel::bridge
