#pragma once
// The resolved capability: which command may be called from which origin, in
// which window. Built once at start-up from the compiled-in manifests and
// read-only afterwards.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/glob.hpp"
#include "acl/url_pattern.hpp"
#include "common/expected.hpp"

namespace orvel::acl {

// Where a request comes from: the shell's own frontend (local) or a remote URL.
struct Origin {
  bool local = true;
  std::string url;  // remote only
  static Origin Local() { return {}; }
  static Origin Remote(std::string url) { return {false, std::move(url)}; }
};

struct ResolvedCommand {
  bool local = false;                        // origin kind
  std::shared_ptr<const UrlPattern> remote;  // remote entries only
  std::vector<std::shared_ptr<const Glob>> windows;
  std::vector<std::shared_ptr<const Glob>> webviews;
  std::optional<std::uint64_t> scope_id;
};

struct AccessTable {
  std::map<std::string, std::vector<ResolvedCommand>, std::less<>> allowed;
  std::map<std::string, std::vector<ResolvedCommand>, std::less<>> denied;
  bool app_acl = false;

  // The entries that grant `command` to this origin in this window and web
  // view; empty when the command is not granted. Thread-safe.
  std::vector<ResolvedCommand> lookup(std::string_view command, const Origin& origin, std::string_view window_label,
                                      std::string_view webview_label) const;

 private:
  mutable std::mutex lock_;
};

}  // namespace orvel::acl
