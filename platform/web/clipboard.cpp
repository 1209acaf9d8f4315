/*
 * Puts text on the GTK clipboard using the text's byte length; with no default display nothing is
 * copied and false is returned.
 */
#include "platform/web/clipboard.h"

#include <gtk/gtk.h>

namespace web {

bool SetClipboardText(const std::string& text) {
  if (!gdk_display_get_default()) return false;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return false;
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  return true;
}

}  // namespace web
