// The minutes played of a game, sent when its process ends; the minutes go out enciphered
// with the configured DES setting.
#pragma once

#include <string>

namespace webservices {

// Posts the play time; the reply is not examined.
void ReportPlayTime(const std::string& user_id, int game_id, int minutes);

}  // namespace webservices
