/*
 * Converts a version resource to and from a line-based text form, and extracts that text from a
 * named section of an ELF file. ReadVersionResource checks the ELF magic and host byte order,
 * picks the 32- or 64-bit header layout, and finds the section through the section-name string
 * table. It hands the section's text to ParseVersionResource. SerializeVersionResource writes the
 * same three line kinds the parser reads, and the parser lower-cases block names on the way back.
 */
#include "platform/win/version_resource.h"

#include <elf.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace win {
namespace {

constexpr std::string_view kHeader = "PARVOLO VERSION RESOURCE 1";
// Caps every section read, so a header's size field cannot force a large allocation.
constexpr std::uint64_t kMaxSectionBytes = 64 * 1024;
// Only files in the host byte order are accepted, because header fields are used as read, without
// swapping.
constexpr unsigned char kHostData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Characters pass through unsigned char so a negative char value never reaches std::tolower.
std::string LowerKey(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Exactly four hex digits: "00ff" gives 255. from_chars takes no sign or prefix, and the end check
// rejects partial parses.
bool ParseHex16(std::string_view text, std::uint16_t& value) {
  if (text.size() != 4) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + 4, value, 16);
  return error == std::errc() && end == text.data() + 4;
}

// clear() resets the eof and fail flags from an earlier short read, so this seek and read can
// succeed.
bool ReadBytesAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t size) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
}

// The contents of the named section of an ELF file of one class.
template <class Ehdr, class Shdr>
std::optional<std::string> ReadElfSection(std::ifstream& in, const char* wanted) {
  Ehdr header;
  if (!ReadBytesAt(in, 0, &header, sizeof header)) return std::nullopt;
  // Rejects files without section headers, an entry size that differs from this class's struct, or
  // an out-of-range name-table index.
  if (header.e_shoff == 0 || header.e_shentsize != sizeof(Shdr) ||
      header.e_shstrndx >= header.e_shnum)
    return std::nullopt;
  // Entry offsets are computed in 64 bits: e_shoff + index * sizeof(Shdr).
  auto section = [&](unsigned index, Shdr& out) {
    return ReadBytesAt(in, header.e_shoff + std::uint64_t(index) * sizeof(Shdr), &out, sizeof out);
  };
  Shdr names_header;
  if (!section(header.e_shstrndx, names_header) || names_header.sh_size > kMaxSectionBytes)
    return std::nullopt;
  std::string names(names_header.sh_size, '\0');
  if (!ReadBytesAt(in, names_header.sh_offset, names.data(), names.size())) return std::nullopt;

  // Index 0 is the null section and is skipped.
  for (unsigned index = 1; index < header.e_shnum; ++index) {
    Shdr candidate;
    if (!section(index, candidate)) return std::nullopt;
    // SHT_NOBITS sections occupy no file bytes; names outside the table are skipped.
    if (candidate.sh_name >= names.size() || candidate.sh_type == SHT_NOBITS) continue;
    // c_str() adds a terminator after the table, so strcmp stops there even if the last name lacks
    // its own.
    if (std::strcmp(names.c_str() + candidate.sh_name, wanted) != 0) continue;
    // Only the first section with the name is used; if it is too large, the search ends there.
    if (candidate.sh_size > kMaxSectionBytes) return std::nullopt;
    std::string contents(candidate.sh_size, '\0');
    if (!ReadBytesAt(in, candidate.sh_offset, contents.data(), contents.size())) return std::nullopt;
    return contents;
  }
  return std::nullopt;
}

}  // namespace

// The block is lower-cased before lookup, so only tables stored under lower-case keys, as the
// parser stores them, are found. Names are matched by a case-insensitive scan, and the first match
// in map order wins.
std::optional<std::string> VersionResource::QueryString(const std::string& block,
                                                        const std::string& name) const {
  const auto table = string_tables.find(LowerKey(block));
  if (table == string_tables.end()) return std::nullopt;
  for (const auto& [key, value] : table->second)
    if (LowerKey(key) == LowerKey(name)) return value;
  return std::nullopt;
}

// Example: "1.2.3" gives parts 1, 2, 3, 0, so ms = 0x00010002 and ls = 0x00030000. An empty piece
// ("1..2"), a fifth part or a value above 0xFFFF fails. The outputs are written only on success.
bool ParseFixedVersion(std::string_view text, std::uint32_t& ms, std::uint32_t& ls) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  std::size_t count = 0;
  while (true) {
    if (count == 4) return false;
    const auto dot = text.find('.');
    const std::string_view piece = text.substr(0, dot);
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), parts[count]);
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() ||
        parts[count] > 0xFFFF)
      return false;
    ++count;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  ms = parts[0] << 16 | parts[1];
  ls = parts[2] << 16 | parts[3];
  return true;
}

std::string SerializeVersionResource(const VersionResource& resource) {
  char line[64];
  std::string text(kHeader);
  // The parts are printed in decimal, the form ParseFixedVersion reads.
  std::snprintf(line, sizeof line, "\nFIXED %u.%u.%u.%u\n", resource.file_version_ms >> 16,
                resource.file_version_ms & 0xFFFF, resource.file_version_ls >> 16,
                resource.file_version_ls & 0xFFFF);
  text += line;
  for (const auto& [language, code_page] : resource.translations) {
    // %04x writes the four hex digits that ParseHex16 requires.
    std::snprintf(line, sizeof line, "TRANSLATION %04x %04x\n", language, code_page);
    text += line;
  }
  for (const auto& [block, values] : resource.string_tables)
    for (const auto& [name, value] : values) text += "STRING " + block + " " + name + "=" + value + "\n";
  return text;
}

std::optional<VersionResource> ParseVersionResource(std::string_view text) {
  // Anything after the first NUL byte is ignored.
  text = text.substr(0, text.find('\0'));
  // The first line must equal the header exactly; a trailing carriage return fails.
  if (text.substr(0, text.find('\n')) != kHeader) return std::nullopt;
  VersionResource resource;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    // A malformed FIXED line leaves the earlier values, because ParseFixedVersion writes only on
    // success. A later FIXED line overrides an earlier one. Lines of unknown kind are skipped.
    if (line.rfind("FIXED ", 0) == 0) {
      ParseFixedVersion(line.substr(6), resource.file_version_ms, resource.file_version_ls);
    } else if (line.rfind("TRANSLATION ", 0) == 0 && line.size() == 21 && line[16] == ' ') {
      std::uint16_t language = 0, code_page = 0;
      if (ParseHex16(line.substr(12, 4), language) && ParseHex16(line.substr(17, 4), code_page))
        resource.translations.emplace_back(language, code_page);
    } else if (line.rfind("STRING ", 0) == 0) {
      const std::string_view rest = line.substr(7);
      const auto space = rest.find(' ');
      // '=' is searched for after the space, so the name ends at the first '=' and the value may
      // itself contain '='. A repeated block and name keeps the last value.
      const auto equals = rest.find('=', space);
      if (space == std::string_view::npos || equals == std::string_view::npos) continue;
      resource.string_tables[LowerKey(std::string(rest.substr(0, space)))]
                            [std::string(rest.substr(space + 1, equals - space - 1))] =
          std::string(rest.substr(equals + 1));
    }
  }
  return resource;
}

// Every failure gives an absent result: an unreadable file, a non-ELF file, another byte order, an
// unknown class, or no such section.
std::optional<VersionResource> ReadVersionResource(const std::filesystem::path& host_file) {
  std::ifstream in(host_file, std::ios::binary);
  unsigned char ident[EI_NIDENT];
  if (!in || !ReadBytesAt(in, 0, ident, sizeof ident)) return std::nullopt;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != kHostData)
    return std::nullopt;
  std::optional<std::string> section;
  if (ident[EI_CLASS] == ELFCLASS64)
    section = ReadElfSection<Elf64_Ehdr, Elf64_Shdr>(in, kVersionSectionName);
  else if (ident[EI_CLASS] == ELFCLASS32)
    section = ReadElfSection<Elf32_Ehdr, Elf32_Shdr>(in, kVersionSectionName);
  if (!section) return std::nullopt;
  return ParseVersionResource(*section);
}

}  // namespace win
