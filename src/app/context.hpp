#pragma once
// The application context: everything the start-up thread builds and hands
// whole to the main thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "acl/access_table.hpp"
#include "acl/manifest.hpp"
#include "app/config.hpp"

namespace orvel::app {

struct RgbaImage {
  std::vector<std::uint8_t> rgba;  // straight RGBA, rows top to bottom
  std::uint32_t width = 0, height = 0;
};

struct AppContext {
  Config config;
  PackageInfo package;
  RgbaImage default_window_icon;  // 32x32
  std::shared_ptr<const std::vector<acl::Manifest>> manifests;
  std::shared_ptr<const acl::AccessTable> access_table;
};

// Builds the context; an error here is fatal to start-up.
Expected<AppContext> build_context();

}  // namespace orvel::app
