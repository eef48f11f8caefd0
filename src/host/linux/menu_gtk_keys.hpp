#pragma once
// Accelerators as GTK key values and modifier masks.
#include <gtk/gtk.h>

#include "host/menu_host.hpp"

namespace orvel::host::linux_gtk {

// 0 when the key has no GTK key value.
guint keyval_of(const Accelerator& accelerator);
GdkModifierType modifiers_of(const Accelerator& accelerator);

// "&File" -> "_File": the page writes mnemonics the Windows way.
std::string gtk_mnemonic_text(const std::string& text);

}  // namespace orvel::host::linux_gtk
