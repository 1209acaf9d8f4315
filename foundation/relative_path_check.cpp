/*
 * Decides whether a path from outside stays inside the folder it is joined to. It walks the path
 * once, rejects any ":" or NUL, and checks each component between separators; JoinUnderFolder
 * joins only paths that pass.
 */
#include "foundation/relative_path_check.h"

namespace foundation {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Windows drops trailing blanks and dots of a component, so "..", ". ." and "... " all
// name the parent or the folder itself.
bool IsDotComponent(std::wstring_view component) {
  if (component.empty()) return false;
  for (wchar_t c : component)
    if (c != L'.' && c != L' ') return false;
  // A component made only of blanks, such as " ", has no dot and so passes.
  return component.find(L'.') != std::wstring_view::npos;
}

}  // namespace

bool IsSafeRelativePath(std::wstring_view path) {
  if (path.empty() || IsSeparator(path.front())) return false;
  std::size_t start = 0;
  // at == size acts as a final separator so the last component is checked too: "a\\.. " fails on
  // its last piece.
  for (std::size_t at = 0; at <= path.size(); ++at) {
    if (at < path.size()) {
      const wchar_t c = path[at];
      if (c == L'\0' || c == L':') return false;
      if (!IsSeparator(c)) continue;
    }
    if (IsDotComponent(path.substr(start, at - start))) return false;
    start = at + 1;
  }
  return true;
}

bool IsSafeFolderName(std::wstring_view name) {
  if (!IsSafeRelativePath(name)) return false;
  for (wchar_t c : name)
    if (IsSeparator(c)) return false;
  return true;
}

std::wstring JoinUnderFolder(const std::wstring& folder, const std::wstring& relative) {
  if (!IsSafeRelativePath(relative)) return L"";
  // An empty folder gives the relative path alone.
  if (folder.empty() || IsSeparator(folder.back())) return folder + relative;
  return folder + L"\\" + relative;
}

}  // namespace foundation
