// Popups of pages (target=_blank links, window.open): each gets a plain top-level window of
// its own with a web view related to the opener's (the same settings, scripts and scheme
// rules) under a line showing the page's address, closed by its window's close button or by
// the page. Only a page of the platform's opens them, on a click or key of the person's, and
// only a few at once.
#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitNavigationAction WebKitNavigationAction;

namespace web {

// The "create" answer of a view: the popup's web view, or null (logged) for an address that is
// neither a web address nor empty and for a popup its page may not open. The window is shown when the engine says the page is ready.
GtkWidget* OpenPopup(WebKitWebView* opener, WebKitNavigationAction* action);

}  // namespace web
