#pragma once
#include "app/context.hpp"

namespace orvel::app {

// The 32x32 window icon, decoded from resources/icons/32x32.png at build time.
RgbaImage default_window_icon();

}  // namespace orvel::app
