/*
 * Builds the application's fixed configuration and the package metadata derived from it.
 * build_config fills every field with constants, including one main window, and build_package_info
 * then turns its version string into a SemVer and fails if that string is malformed.
 * application_url picks the development or frontend address at compile time.
 */
#include "app/config.hpp"

#include <charconv>

namespace orvel::app {
namespace {

// Accepts exactly three dot-separated unsigned numbers: "0.1.0" gives 0, 1, 0, while "1.2" fails
// at the missing dot and "1.2.3-rc" fails on the trailing text.
Expected<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc() || next == p) return fail("invalid version `" + std::string(text) + "`");
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return fail("invalid version `" + std::string(text) + "`");
      ++p;
    }
  }
  if (p != end) return fail("invalid version `" + std::string(text) + "`");
  return v;
}

WindowRecord main_window() {
  WindowRecord w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Orvel \U0001F347";
  w.width = 1280;
  w.height = 800;
  w.min_width = 940;
  w.min_height = 600;
  w.center = true;
  w.decorations = false;
  w.background_color = Color{14, 11, 20, 255};
  return w;
}

}  // namespace

std::string SemVer::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The choice is fixed by ORVEL_DEV at build time, so one binary only ever serves one of the two
// addresses.
std::string application_url(const Config& config) {
#if ORVEL_DEV
  return config.dev_url;
#else
  return config.frontend_url;
#endif
}

Expected<Config> build_config() {
  Config c;
  c.product_name = "Orvel";
  c.version = "0.1.0";
  c.identifier = "app.orvel.desktop";
  c.dev_url = "http://localhost:3000/";
  c.frontend_url = ORVEL_FRONTEND_URL;
  c.windows = {main_window()};
  c.freeze_prototype = false;
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
  return c;
}

// Fails unless config.version has the strict three-number form that parse_semver requires.
Expected<PackageInfo> build_package_info(const Config& config) {
  auto version = parse_semver(config.version);
  if (!version) return fail(version.error());
  PackageInfo p;
  p.name = config.product_name;
  p.version = *version;
  p.description = config.product_name + " \u2014 a sua caixa de correio digital, no seu ambiente de trabalho";
  p.short_name = "orvel";
  return p;
}

}  // namespace orvel::app
