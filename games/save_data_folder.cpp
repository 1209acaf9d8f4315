// A game's save-data folder from the catalogue's kind of base folder and sub-folder.
#include <string>

#include "foundation/relative_path_check.h"
#include "foundation/text_conversions.h"
#include "games/product_info.h"
#include "games/utf8_text.h"
#include "platform/win/paths.h"

namespace games {
namespace {

std::wstring FolderWithSeparator(std::wstring path) {
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path;
}

// The base folders of the save-data kinds, as Windows paths ending in "\". They depend
// only on the user, so they are looked up once (the catalogue parser asks for every game).
struct SaveDataBases {
  std::wstring documents;
  std::wstring profile;
  std::wstring roaming;
};

const SaveDataBases& SaveDataBaseFolders() {
  static const SaveDataBases bases = [] {
    SaveDataBases found;
    const std::wstring documents = win::SHGetFolderPath(win::CSIDL_PERSONAL);
    found.documents = FolderWithSeparator(documents);
    found.profile = documents.substr(0, documents.find_last_of(L'\\') + 1);  // holds Documents
    found.roaming = FolderWithSeparator(win::SHGetFolderPath(win::CSIDL_APPDATA));
    return found;
  }();
  return bases;
}

// Appends WideToAnsi(wide): ASCII text is the same in the ANSI code pages (a catalogue's
// folders mostly are) and is narrowed in place.
void AppendAnsi(std::string& out, const std::wstring& wide) {
  for (const wchar_t c : wide) {
    if (c <= 0 || c >= 0x80) {
      out += foundation::WideToAnsi(wide);
      return;
    }
  }
  const std::size_t at = out.size();
  out.resize(at + wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) out[at + i] = static_cast<char>(wide[i]);
}

std::string AnsiOf(const std::wstring& wide) {
  std::string ansi;
  AppendAnsi(ansi, wide);
  return ansi;
}

}  // namespace

void GameInfo::ResolveSaveDataFolder(int kind, const std::string& sub_folder) {
  RefreshInstallState();
  ApplySaveDataFolder(kind, sub_folder);
}

void GameInfo::ApplySaveDataFolder(int kind, const std::string& sub_folder) {
  const std::wstring* base = nullptr;
  switch (kind) {
    case 1: base = &SaveDataBaseFolders().documents; break;
    case 2: base = &SaveDataBaseFolders().profile; break;
    case 3:
    case 4: base = &SaveDataBaseFolders().roaming; break;
    case 5: base = &installpath; break;
    default: return;
  }
  const std::wstring sub = Utf8ToWideText(sub_folder);
  if (!sub.empty() && !foundation::IsSafeRelativePath(sub)) return;
  // Both parts straight into the folder, made once (exactly, for ASCII folders).
  std::string folder;
  folder.reserve(base->size() + sub.size());
  AppendAnsi(folder, *base);
  AppendAnsi(folder, sub);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  savedataFolder = std::move(folder);
}

std::string GameInfo::SaveDataFolderPath() const {
  const std::string& folder = savedataFolder;
  const bool absolute = (folder.size() >= 2 && folder[1] == ':') ||
                        (!folder.empty() && (folder[0] == '\\' || folder[0] == '/'));
  if (folder.empty() || absolute) return folder;
  if (installpath.empty()) return std::string();
  // The stored folder is checked again: it may come from the local game database.
  const std::wstring joined = foundation::JoinUnderFolder(installpath, foundation::AnsiToWide(folder));
  return joined.empty() ? std::string() : AnsiOf(joined);
}

}  // namespace games
