// Names below one host folder mapped as ToHostPath maps them (the exact name when it exists,
// else the first name in byte order that differs only in letter case), reading each folder at
// most once: many names in few folders (unpacking an archive) cost one listing per folder,
// not one per name. It knows what it read and what it was told was made; nothing else may
// change the folders while it is in use.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace win {

class HostFolderIndex {
 public:
  explicit HostFolderIndex(std::filesystem::path base);

  const std::filesystem::path& base() const { return base_; }

  // The host path of `name` inside `folder` (a host path below the base).
  std::filesystem::path Child(const std::filesystem::path& folder, const std::wstring& name);

  // Makes the folders `parts` name below the base, those that exist already reused (in
  // another letter case too). The host path of the last one; empty when one cannot be made.
  std::filesystem::path CreateFolders(const std::vector<std::wstring>& parts);

  // Records that `name` (a host name, UTF-8) was made inside `folder`.
  void Added(const std::filesystem::path& folder, const std::string& name);

 private:
  struct Listing {
    std::unordered_set<std::string> names;                  // host names as they are
    std::unordered_map<std::wstring, std::string> by_case;  // folded name -> first host name
  };
  Listing& ListingOf(const std::filesystem::path& folder);
  std::filesystem::path Find(const std::filesystem::path& folder, const std::wstring& name, bool* known);
  static void Add(Listing& listing, const std::string& name);

  std::filesystem::path base_;
  std::unordered_map<std::string, Listing> listings_;
};

}  // namespace win
