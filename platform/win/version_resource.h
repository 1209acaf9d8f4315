// Version resources of our own programs and libraries.
//
// A Windows module carries its version in a resource; here an ELF file carries it as the text
// of the section ".parvolo.version", which the build writes into each program
// (parvolo_version_resource in cmake/ParvoloTargets.cmake). The text is UTF-8, one entry a line:
//
//   PARVOLO VERSION RESOURCE 1
//   FIXED 1.0.0.1                          the fixed part's file version
//   TRANSLATION 0804 04b0                  a language and code page pair, in order
//   STRING 080404b0 FileVersion=1.0.0.1    a value of a string table
//
// Files of other formats (a Windows executable among them) have no version resource here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

inline constexpr char kVersionSectionName[] = ".parvolo.version";

struct VersionResource {
  // VS_FIXEDFILEINFO's file version: major << 16 | minor, build << 16 | revision.
  std::uint32_t file_version_ms = 0;
  std::uint32_t file_version_ls = 0;
  // VarFileInfo\Translation: language and code page pairs in their order.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
  // StringFileInfo: block name (eight lower-case hex digits) -> value name -> text.
  std::map<std::string, std::map<std::string, std::string>> string_tables;

  // VerQueryValue of "\StringFileInfo\<block>\<name>"; block and name match in any case.
  std::optional<std::string> QueryString(const std::string& block, const std::string& name) const;
};

std::string SerializeVersionResource(const VersionResource& resource);
// Absent when the text does not begin with the resource's header line.
std::optional<VersionResource> ParseVersionResource(std::string_view text);

// "1.2.3.4" into the fixed part's two words; false unless it is one to four numbers below
// 65536 separated by dots (missing parts are 0).
bool ParseFixedVersion(std::string_view text, std::uint32_t& ms, std::uint32_t& ls);

// The resource of a host file (ELF, 32 or 64-bit, in the host byte order); absent when the file has none.
std::optional<VersionResource> ReadVersionResource(const std::filesystem::path& host_file);

}  // namespace win
