/* The floor of the start-up benchmark (bench/startup_time): a bare GTK window holding one
 * WebKitGTK page view, loading the page the program's main window loads.
 *   startup_bare <url>
 * Prints "window ready" once the window is shown with the view created and its load started,
 * then "page loaded" when the page has loaded, and exits 0; exits 1 when the load fails. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static int status = 1;

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  printf("page loaded\n");
  fflush(stdout);
  status = 0;
  gtk_main_quit();
}

static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, gpointer data) {
  (void)view;
  (void)event;
  (void)data;
  fprintf(stderr, "startup_bare: %s: %s\n", uri, error->message);
  gtk_main_quit();
  return TRUE;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: startup_bare <url>\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 680);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  printf("window ready\n");
  fflush(stdout);
  gtk_main();
  return status;
}
