#pragma once
// The live web views of the shell: which window hosts each one, and how to
// run script in it. Script evaluation is safe from any thread: it is queued to
// the main thread, so the scripts of one web view run in the order requested.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvel {
struct Shell;
}

namespace orvel::bridge {

using ScriptRunner = std::function<void(const std::string& script)>;

class Webviews {
 public:
  explicit Webviews(Shell& shell) : shell_(shell) {}

  // Called on the main thread when a web view is created and destroyed.
  void add(const std::string& label, const std::string& window_label, ScriptRunner run_script);
  void remove(const std::string& label);

  bool contains(const std::string& label) const;
  std::optional<std::string> window_of(const std::string& label) const;
  std::vector<std::string> labels() const;
  // Web views hosted by that window, in label order.
  std::vector<std::string> labels_in_window(const std::string& window_label) const;

  // Fire and forget. A web view that is gone by the time the script would run
  // is skipped silently.
  void evaluate(const std::string& label, std::string script);

 private:
  void run_now(const std::string& label, const std::string& script) const;

  struct Entry {
    std::string window_label;
    ScriptRunner run_script;
  };
  Shell& shell_;
  mutable std::mutex lock_;
  std::map<std::string, Entry> entries_;
};

}  // namespace orvel::bridge
