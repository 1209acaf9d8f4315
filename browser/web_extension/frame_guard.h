// Rights of a frame's document, judged as its window object is made: before any script of its
// own runs and with the address it came from after redirections. A document of another origin
// than its parent's, in a frame the parent did not sandbox (an iframe sent on by a redirection
// or a later navigation, an object, an embed, a frame of a frameset), never runs there: its
// iframe is replaced by a sandboxed copy that loads again, other elements by an empty copy.
// A sandboxed document opens no popup, navigates no other frame or window and starts no
// download. A top-level document loses its opener when the opener is of another origin.
#pragma once

typedef struct _WebKitWebPage WebKitWebPage;
typedef struct _WebKitFrame WebKitFrame;

namespace web_extension {

// True when the frame's document was stopped (its frame replaced): nothing else is to be set
// up in it.
bool GuardFrameDocument(WebKitWebPage* page, WebKitFrame* frame);

}  // namespace web_extension
