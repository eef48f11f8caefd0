/*
 * Assembles the application context in a fixed order: configuration, package info derived from it,
 * default icon, then the access table resolved from the built-in manifests. The first failing
 * step's error is returned.
 */
#include "app/context.hpp"

#include "app/default_icon.hpp"

namespace orvel::app {

Expected<AppContext> build_context() {
  AppContext context;
  auto config = build_config();
  if (!config) return fail(config.error());
  context.config = std::move(*config);

  auto package = build_package_info(context.config);
  if (!package) return fail(package.error());
  context.package = std::move(*package);

  context.default_window_icon = default_window_icon();

  // The access table is resolved from the same manifest vector that the context keeps.
  auto manifests = std::make_shared<const std::vector<acl::Manifest>>(acl::builtin_manifests());
  auto table = acl::resolve(*manifests, acl::builtin_capability(ORVEL_PRODUCTION_ORIGIN));
  if (!table) return fail(table.error());
  context.manifests = std::move(manifests);
  context.access_table = std::move(*table);
  return context;
}

}  // namespace orvel::app
