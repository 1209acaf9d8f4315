// The folders of this user's local channels (window sockets, named objects): made private
// when missing, and trusted only when they are private.
#pragma once

#include <filesystem>
#include <string>

namespace win {

// Makes `folder` (mode 0700; its parents as needed) unless it exists, then checks that it is
// the user's own: a directory, not a link, owned by the effective user, with no rights for
// group or others. False with a log line otherwise (an existing folder is left as it is).
bool EnsurePrivateFolder(const std::filesystem::path& folder);
// The same without the log line: why the folder (made when missing) is refused, empty when it
// is the user's private folder.
std::string PrivateFolderRefusal(const std::filesystem::path& folder);

}  // namespace win
