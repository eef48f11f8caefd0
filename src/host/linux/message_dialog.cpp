/*
 * Shows a blocking GTK message dialog for a MessageDialog request, turning its text into escaped
 * markup with an optional clickable link.
 */
#include "host/linux/message_dialog.hpp"

#include <gtk/gtk.h>

namespace orvel::host::linux_gtk {

namespace {

GtkMessageType message_type(MessageDialog::Kind kind) {
  switch (kind) {
    case MessageDialog::Kind::Warning: return GTK_MESSAGE_WARNING;
    case MessageDialog::Kind::Error: return GTK_MESSAGE_ERROR;
    // Info, and any value not listed, gives an info dialog.
    case MessageDialog::Kind::Info: break;
  }
  return GTK_MESSAGE_INFO;
}

std::string escaped(const std::string& text) {
  // Escapes <, > and & so the caller's text is never read as markup.
  gchar* e = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = e;
  g_free(e);
  return out;
}

}  // namespace

void run_message_dialog(const MessageDialog& request) {
  GtkWindow* owner = request.owner.handle != nullptr ? GTK_WINDOW(request.owner.handle) : nullptr;
  // The null message format leaves the primary text empty; the markup set below supplies it.
  GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, message_type(request.kind), GTK_BUTTONS_OK, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  // The text goes in as markup so the link can be a real, clickable one;
  // GTK opens it with the desktop's default handler.
  std::string markup = escaped(request.text);
  if (request.link) {
    const std::string link = escaped(*request.link);
    // Only the first "{link}" is replaced. Its braces survive escaping, so it is still found.
    // Without a placeholder the anchor is appended directly after the text.
    const auto at = markup.find("{link}");
    const std::string anchor = "<a href=\"" + link + "\">" + link + "</a>";
    if (at != std::string::npos) {
      markup.replace(at, 6, anchor);
    } else {
      markup += anchor;
    }
  }
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), markup.c_str());
  // Blocks in a nested main loop until the dialog responds, then destroys it.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace orvel::host::linux_gtk
