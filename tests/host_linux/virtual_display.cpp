/*
 * Starts a private Xvfb server with openbox for the life of the test program. The constructor
 * picks an unused display number, starts Xvfb at a size scaled by GDK_SCALE and waits for its
 * socket, points DISPLAY at it, then starts openbox and waits for its root property before setting
 * ok_. The destructor stops both processes and reaps them.
 */
#include "virtual_display.hpp"

#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace orvel::testing {

namespace {

// argv is taken by value so the pointers in args stay valid through the spawn; stdout and stderr
// go to /dev/null, PATH is searched, and -1 means the spawn failed.
int spawn(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool wait_for(auto predicate, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return predicate();
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  // For pid 12345, the search starts at 90 + 345 = 435 and moves up past each number with a lock
  // file.
  int number = 90 + static_cast<int>(::getpid() % 400);
  while (exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
  name_ = ":" + std::to_string(number);
  // A 1920x1080 desktop in logical pixels, whatever GDK_SCALE says.
  const char* scale_text = std::getenv("GDK_SCALE");
  // GDK_SCALE=2 gives "3840x2160x24"; unset, zero or negative gives scale 1.
  const int scale = scale_text != nullptr && std::atoi(scale_text) > 0 ? std::atoi(scale_text) : 1;
  const std::string screen = std::to_string(1920 * scale) + "x" + std::to_string(1080 * scale) + "x24";
  xvfb_ = spawn({"Xvfb", name_, "-screen", "0", screen, "-nolisten", "tcp"});
  // ok_ stays false if Xvfb did not start or its socket did not appear within ten seconds.
  if (xvfb_ < 0 || !wait_for([&] { return exists("/tmp/.X11-unix/X" + std::to_string(number)); }, 10000)) return;
  ::setenv("DISPLAY", name_.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  wm_ = spawn({"openbox", "--sm-disable"});
  // openbox announces itself through a property on the root window.
  wait_for([] { return std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window") == 0; },
           10000);
  ok_ = true;
}

VirtualDisplay::~VirtualDisplay() {
  // The window manager stops before the server it is connected to; unstarted processes are
  // skipped.
  for (int pid : {wm_, xvfb_}) {
    if (pid <= 0) continue;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace orvel::testing
