// Resolution of the capability into the access table: permission references
// are expanded through their sets, and every command a permission allows or
// denies gets one entry per origin kind.
#include <functional>

#include "acl/manifest.hpp"

namespace orvel::acl {
namespace {

struct Reference {
  std::string manifest;
  std::string identifier;
};

// "core:window:allow-close" -> (core:window, allow-close); a bare identifier
// names something in the manifest that holds the set it appears in.
Reference split_reference(const std::string& text, const std::string& current_manifest) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return {current_manifest, text};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

std::string plugin_of(const std::string& manifest_key) {
  const std::string prefix = "core:";
  return manifest_key.rfind(prefix, 0) == 0 ? manifest_key.substr(prefix.size()) : manifest_key;
}

}  // namespace

Expected<std::unique_ptr<AccessTable>> resolve(const std::vector<Manifest>& manifests, const Capability& capability) {
  auto find_manifest = [&](const std::string& key) -> const Manifest* {
    for (const auto& m : manifests)
      if (m.key == key) return &m;
    return nullptr;
  };

  // The origin kinds every granted command gets, in order: local, then one
  // per remote URL. Patterns are compiled once and shared by the entries.
  std::vector<ResolvedCommand> template_entries;
  std::vector<std::shared_ptr<const Glob>> windows, webviews;
  for (const auto& w : capability.windows) {
    auto g = Glob::compile(w);
    if (!g) return fail("invalid window label pattern `" + w + "`: " + g.error());
    windows.push_back(std::make_shared<const Glob>(std::move(*g)));
  }
  for (const auto& w : capability.webviews) {
    auto g = Glob::compile(w);
    if (!g) return fail("invalid webview label pattern `" + w + "`: " + g.error());
    webviews.push_back(std::make_shared<const Glob>(std::move(*g)));
  }
  if (capability.local) template_entries.push_back(ResolvedCommand{true, nullptr, windows, webviews, std::nullopt});
  for (const auto& url : capability.remote_urls) {
    auto pattern = UrlPattern::compile_capability(url);
    if (!pattern) return fail("invalid remote URL pattern `" + url + "`: " + pattern.error());
    template_entries.push_back(ResolvedCommand{
        false, std::make_shared<const UrlPattern>(std::move(*pattern)), windows, webviews, std::nullopt});
  }

  auto table = std::make_unique<AccessTable>();
  std::function<Expected<void>(const Reference&, int)> expand = [&](const Reference& ref, int depth) -> Expected<void> {
    if (depth > 16) return fail("permission set nesting too deep at `" + ref.identifier + "`");
    const Manifest* manifest = find_manifest(ref.manifest);
    if (!manifest) return fail("unknown permission manifest `" + ref.manifest + "`");
    if (ref.identifier == "default") {
      if (!manifest->default_set) return fail("manifest `" + ref.manifest + "` has no default set");
      for (const auto& member : manifest->default_set->members)
        if (auto r = expand(split_reference(member, manifest->key), depth + 1); !r) return r;
      return {};
    }
    auto it = manifest->permissions.find(ref.identifier);
    if (it == manifest->permissions.end())
      return fail("unknown permission `" + ref.manifest + ":" + ref.identifier + "`");
    const std::string plugin = plugin_of(manifest->key);
    for (const auto& command : it->second.allow) {
      auto& entries = table->allowed["plugin:" + plugin + "|" + command];
      entries.insert(entries.end(), template_entries.begin(), template_entries.end());
    }
    for (const auto& command : it->second.deny) {
      auto& entries = table->denied["plugin:" + plugin + "|" + command];
      entries.insert(entries.end(), template_entries.begin(), template_entries.end());
    }
    return {};
  };

  for (const auto& permission : capability.permissions)
    if (auto r = expand(split_reference(permission, ""), 0); !r) return fail(r.error());
  table->app_acl = false;  // the application declares no commands of its own
  return table;
}

}  // namespace orvel::acl
