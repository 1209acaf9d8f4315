// The rectangle type of the page views: client coordinates of the parent window, right and
// bottom exclusive.
#pragma once

#include "platform/ui/geometry.h"

namespace browser {

using RECT = ui::Rect;

}  // namespace browser
