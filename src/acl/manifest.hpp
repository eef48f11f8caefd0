#pragma once
// Permission manifests: every command set's permissions and default set, and
// the one capability of this program. Compact source data; the permissions,
// sets and the resolved access table are derived from it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acl/access_table.hpp"
#include "common/expected.hpp"

namespace orvel::acl {

struct Permission {
  std::string identifier;               // allow-set-title
  std::vector<std::string> allow;       // commands allowed
  std::vector<std::string> deny;        // commands denied
};

struct PermissionSet {
  std::string identifier;  // "default"
  std::string description;
  std::vector<std::string> members;  // permission references
};

struct Manifest {
  std::string key;  // "core" or "core:<plugin>"
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;  // ordered by identifier
};

struct Capability {
  std::string identifier;
  bool local = true;
  std::vector<std::string> remote_urls;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;
};

// The manifests of this program, and its capability for the given production origin.
std::vector<Manifest> builtin_manifests();
Capability builtin_capability(const std::string& production_origin);

// Resolves the capability against the manifests into the access table.
// A pattern that does not compile is an error (a defect of the build).
Expected<std::unique_ptr<AccessTable>> resolve(const std::vector<Manifest>& manifests, const Capability& capability);

}  // namespace orvel::acl
