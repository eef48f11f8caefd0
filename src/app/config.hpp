#pragma once
// The compiled-in application configuration and package information.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/window_record.hpp"

namespace orvel::app {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string text() const;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string short_name;
};

struct Config {
  std::string product_name;  // "Orvel"
  std::string version;       // "0.1.0"
  std::string identifier;    // "app.orvel.desktop"
  std::string dev_url;       // "http://localhost:3000/"
  std::string frontend_url;  // the production origin, a build setting
  std::vector<WindowRecord> windows;
  bool freeze_prototype = false;
  std::vector<std::string> icons;
};

// The URL the main window's app path is resolved against: the development
// URL in a development build, else the frontend URL.
std::string application_url(const Config& config);

// Builds the compiled-in configuration of this program.
Expected<Config> build_config();
Expected<PackageInfo> build_package_info(const Config& config);

}  // namespace orvel::app
