/*
 * Finds the local error page file, builds its file address with the failed address percent-encoded
 * as the query, and reads that address back. ChooseLocalErrorPage decides between the copy beside
 * the program and the build's copy. LocalErrorPageAddress and IsLocalErrorPage both locate the
 * file through ErrorPageFile, and FailedAddressOf undoes the encoding.
 */
#include "browser/local_error_page.h"

#include <glib.h>

#include "foundation/program_paths.h"
#include "platform/win/paths.h"

namespace browser {
namespace {

namespace fs = std::filesystem;

constexpr char kErrorPage[] = "HTML/404.html";

// `inner` lies inside `outer`, both with links followed.
bool Within(const fs::path& inner, const fs::path& outer) {
  std::error_code error;
  const fs::path a = fs::weakly_canonical(inner, error);
  if (error) return false;
  const fs::path b = fs::weakly_canonical(outer, error);
  const fs::path relative = a.lexically_relative(b);
  // lexically_relative is empty when the paths share no root and starts with ".." when inner lies
  // outside: /a/b/c under /a/b gives "c" and /a/x gives "../x"; equal paths give "." and count as
  // inside.
  return !error && !relative.empty() && *relative.begin() != "..";
}

fs::path ErrorPageFile() {
  const auto program = win::ToHostPath(foundation::GetProgramFolderW());
#ifdef PARVOLO_LOCAL_PAGES_DIR
  const fs::path build = PARVOLO_LOCAL_PAGES_DIR;
#else
  const fs::path build;
#endif
  // Without the build folder definition, only the page beside the program can be chosen.
  return program ? ChooseLocalErrorPage(*program, build) : fs::path();
}

std::string FileAddress(const fs::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  std::string address = uri ? uri : "";
  g_free(uri);
  return address;
}

// Every byte but letters, digits and "-._~" as "%XX", as the page's decodeURIComponent reads it.
std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

fs::path ChooseLocalErrorPage(const fs::path& program_folder, const fs::path& build_folder) {
  std::error_code error;
  const fs::path beside = program_folder / kErrorPage;
  if (fs::is_regular_file(beside, error)) return beside;
  // The build's copy serves only a program of that build (a development run, a test).
  const fs::path built = build_folder / kErrorPage;
  if (!build_folder.empty() && Within(program_folder, build_folder) && fs::is_regular_file(built, error))
    return built;
  return {};
}

std::string LocalErrorPageAddress(const std::string& failed_url) {
  const fs::path file = ErrorPageFile();
  if (file.empty()) return {};
  const std::string address = FileAddress(file);
  return address.empty() ? address : address + "?" + PercentEncode(failed_url);
}

bool IsLocalErrorPage(const std::string& url) {
  if (g_ascii_strncasecmp(url.c_str(), "file:", 5) != 0) return false;
  const fs::path file = ErrorPageFile();
  if (file.empty()) return false;
  // Query and fragment are cut off first, so only the file path is compared; equivalent gives
  // false, not an exception, when either file is missing.
  const std::string address = url.substr(0, url.find_first_of("?#"));
  gchar* name = g_filename_from_uri(address.c_str(), nullptr, nullptr);
  if (!name) return false;
  const fs::path page = name;
  g_free(name);
  std::error_code error;
  return fs::equivalent(page, file, error);
}

std::string FailedAddressOf(const std::string& error_page_url) {
  const auto query = error_page_url.find('?');
  if (query == std::string::npos) return {};
  // Takes the text between the first "?" and the next "#", or the end; an invalid escape makes the
  // unescape fail and the result empty.
  const std::string encoded = error_page_url.substr(query + 1, error_page_url.find('#', query) - query - 1);
  gchar* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
  std::string address = decoded ? decoded : "";
  g_free(decoded);
  return address;
}

}  // namespace browser
