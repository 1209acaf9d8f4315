/*
 * Derives the program's path, folder and file name from the module file name, and finds the
 * shell's special folders. Folders end in a backslash, and the narrow forms are the wide ones
 * converted to the ANSI code page.
 */
#include "foundation/program_paths.h"

#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace foundation {
namespace {

std::string ToAnsi(const std::wstring& text) { return win::EncodeCodePage(win::kCodePageAnsi, text); }

bool EndsWithSeparator(const std::wstring& path) {
  return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

}  // namespace

std::wstring GetProgramPathW() { return win::GetModuleFileName(); }

std::string GetProgramPathA() { return ToAnsi(GetProgramPathW()); }

std::wstring GetProgramFolderW() { return GetParentFolder(GetProgramPathW()); }

std::string GetProgramFolderA() { return ToAnsi(GetProgramFolderW()); }

std::wstring FileNameOfPath(const std::wstring& path, bool with_extension) {
  // Only "\" separates here, so "C:/a/b.exe" is returned whole as the name.
  const auto last = path.find_last_of(L'\\');
  std::wstring name = last == std::wstring::npos ? path : path.substr(last + 1);
  // With no "." in the name, find gives npos and substr keeps the whole name.
  if (!with_extension) name = name.substr(0, name.find(L'.'));
  return name;
}

std::wstring GetProgramFileName(bool with_extension) {
  return FileNameOfPath(GetProgramPathW(), with_extension);
}

std::string GetProgramBaseNameA() { return ToAnsi(GetProgramFileName(false)); }

std::wstring GetSpecialFolder(int csidl) {
  const std::wstring folder = win::SHGetFolderPath(csidl);
  // A failed lookup gives "\" rather than "", so a file name appended to it still forms a path.
  if (folder.empty()) return L"\\";
  return EndsWithSeparator(folder) ? folder : folder + L"\\";
}

std::wstring GetDesktopFolder() { return GetSpecialFolder(win::CSIDL_DESKTOPDIRECTORY); }

std::wstring GetDocumentsFolder() { return GetSpecialFolder(win::CSIDL_PERSONAL); }

std::wstring AppendPathSeparator(const std::wstring& path) {
  if (path.empty() || EndsWithSeparator(path)) return path;
  return path + L"\\";
}

std::wstring GetParentFolder(const std::wstring& path) {
  const auto last = path.find_last_of(L'\\');
  // Keeps the trailing "\": "C:\a\b.exe" gives "C:\a\".
  return last == std::wstring::npos ? L"" : path.substr(0, last + 1);
}

}  // namespace foundation
