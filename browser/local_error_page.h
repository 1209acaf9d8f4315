// The program's local error page, "HTML\404.html" beside the program: it tells the person a
// page could not be opened and loads the page's address again when asked. The address travels
// percent-encoded as the page's query (a new query is a new document, where a new fragment would
// not be); the page trusts nothing it brings.
#pragma once

#include <filesystem>
#include <string>

namespace browser {

// The page beside the program when it is there; for a program of this build without one, the
// build's copy; empty when neither is.
std::filesystem::path ChooseLocalErrorPage(const std::filesystem::path& program_folder,
                                           const std::filesystem::path& build_folder);

// The address of the local error page for a page that failed at `failed_url`; empty when the
// program has no error page.
std::string LocalErrorPageAddress(const std::string& failed_url);

// True for an address of the local error page, whatever its query and fragment.
bool IsLocalErrorPage(const std::string& url);

// The failed address that an address of the local error page carries.
std::string FailedAddressOf(const std::string& error_page_url);

}  // namespace browser
