// The page views' key and drag rules, run by the engine in every frame of every page before
// the page's own scripts, in a script world of their own that pages cannot reach:
// - space, when the page's scripts left it alone and no form control has the focus: every
//   event of the key is taken (the page does not scroll), and each key-down shows the alert
//   "You pressed the space bar!";
// - a drag of a link, of a text fragment or of an image whose file extension holds ".png",
//   ".jpg" or ".gif" is refused; other drags go on.
#pragma once

#include <string>

namespace browser {

// The script of the rules above.
const std::string& PageInputRulesScript();

}  // namespace browser
