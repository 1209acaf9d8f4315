// What frames of a page may do to the views around them. The engine tells the program nothing
// of the frame that starts a navigation, a popup or a download; it judges that frame itself by
// the frame's sandbox. So a frame whose origin is not its parent's runs sandboxed: it opens no
// popup, navigates no other frame or window (a hook address in the top frame or a popup
// included) and starts no download. Elements that take no sandbox (object, embed, frame) show
// only pages of their parent's origin.
#pragma once

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace web {

// What a sandboxed frame of another origin may do: run scripts, keep its origin, send forms
// and show dialogs; no popup, no navigation of other frames or windows, no download.
inline constexpr char kForeignFrameRights[] = "allow-scripts allow-same-origin allow-forms allow-modals";

// Puts the script that keeps these rules into a view's content manager: it runs in every frame,
// in a script world of its own that the pages' scripts cannot see.
void AddFrameRules(WebKitUserContentManager* manager);

}  // namespace web
