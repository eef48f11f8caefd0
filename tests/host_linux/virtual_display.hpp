#pragma once
// Xvfb with openbox on a free display number, for the life of the test
// program; maximize and minimize need a window manager to mean anything.
#include <csignal>
#include <string>

namespace orvel::testing {

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }

 private:
  int xvfb_ = -1, wm_ = -1;
  bool ok_ = false;
  std::string name_;
};

}  // namespace orvel::testing
