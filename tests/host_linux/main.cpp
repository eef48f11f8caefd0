// The platform tests run against a private Xvfb display with openbox.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <iostream>

#include "virtual_display.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  orvel::testing::VirtualDisplay display;
  if (!display.ok()) {
    std::cerr << "could not start Xvfb and openbox\n";
    return 1;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "GTK could not open " << display.name() << "\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}
