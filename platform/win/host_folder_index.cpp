/*
 * Caches one listing per host folder, keyed by its path string, holding each name as it is and
 * under its case-folded form. Find tries the exact UTF-8 name first and then the folded one.
 * CreateFolders walks the parts with Find, makes what no listing knows and records it, so no
 * folder is read twice.
 */
#include "platform/win/host_folder_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/win/code_page.h"
#include "platform/win/letter_case.h"

namespace win {
namespace fs = std::filesystem;

HostFolderIndex::HostFolderIndex(fs::path base) : base_(std::move(base)) {}

void HostFolderIndex::Add(Listing& listing, const std::string& name) {
  listing.names.insert(name);
  const std::wstring folded = FoldCase(DecodeCodePage(kCodePageUtf8, name));
  auto [it, inserted] = listing.by_case.emplace(folded, name);
  // Among names that fold alike, the smallest in byte order wins whatever order the folder lists
  // them in: "data" and "DATA" keep "DATA".
  if (!inserted && name < it->second) it->second = name;
}

HostFolderIndex::Listing& HostFolderIndex::ListingOf(const fs::path& folder) {
  auto [it, inserted] = listings_.try_emplace(folder.string());
  if (inserted) {
    std::error_code ec;
    // Read only on first use. A folder that cannot be listed is cached as empty, and later lookups
    // see no names in it.
    for (const auto& entry : fs::directory_iterator(folder, ec))
      Add(it->second, entry.path().filename().string());
  }
  return it->second;
}

void HostFolderIndex::Added(const fs::path& folder, const std::string& name) {
  Add(ListingOf(folder), name);
}

fs::path HostFolderIndex::Find(const fs::path& folder, const std::wstring& name, bool* known) {
  const std::string exact = EncodeCodePage(kCodePageUtf8, name);
  Listing& listing = ListingOf(folder);
  *known = true;
  if (listing.names.count(exact) != 0) return folder / exact;
  const auto match = listing.by_case.find(FoldCase(name));
  if (match != listing.by_case.end()) return folder / match->second;
  *known = false;
  return folder / exact;
}

fs::path HostFolderIndex::Child(const fs::path& folder, const std::wstring& name) {
  bool known = false;
  return Find(folder, name, &known);
}

fs::path HostFolderIndex::CreateFolders(const std::vector<std::wstring>& parts) {
  fs::path folder = base_;
  for (const std::wstring& part : parts) {
    bool known = false;
    fs::path child = Find(folder, part, &known);
    if (!known) {
      if (::mkdir(child.c_str(), 0777) == 0) {
        Added(folder, child.filename().string());
        // Recorded as empty so that a lookup inside the new folder does not list the disk.
        listings_.try_emplace(child.string());  // new, so empty
      } else if (errno != EEXIST) {
        return {};
      }
    }
    folder = std::move(child);
  }
  return folder;
}

}  // namespace win
