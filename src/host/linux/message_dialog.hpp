#pragma once
#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

// A modal GTK message dialog with one OK button; Esc and the close box
// dismiss it too. Returns when it is closed.
void run_message_dialog(const MessageDialog& dialog);

}  // namespace orvel::host::linux_gtk
