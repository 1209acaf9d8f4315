/*
 * Validates raw shared-library bytes and treats every header offset and count as untrusted. One
 * check compares the header with the running executable's own header, which is read once and
 * cached, and then bounds the library's tables. The other walks the section headers to slice out
 * the bytes of one dynamic data symbol.
 */
#include "platform/win/elf_check.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>

namespace win {
namespace {

// Tests offset first so that total - offset cannot wrap, and never computes offset + size.
// Example: offset 10, size 5 and total 12 give 5 <= 2, so false; zero bytes at offset == total
// pass.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

template <typename T>
bool ReadStruct(std::string_view image, std::uint64_t offset, T* out) {
  if (!Inside(offset, sizeof(T), image.size())) return false;
  // Copied, not cast, because offsets inside the image need not be aligned.
  std::memcpy(out, image.data() + offset, sizeof(T));
  return true;
}

const ElfW(Ehdr)& OwnHeader() {
  static const ElfW(Ehdr) header = [] {
    ElfW(Ehdr) own{};
    std::ifstream("/proc/self/exe", std::ios::binary).read(reinterpret_cast<char*>(&own), sizeof own);
    return own;
  }();
  return header;
}

}  // namespace

bool IsCompleteSharedLibrary(std::string_view image) {
  ElfW(Ehdr) header;
  if (!ReadStruct(image, 0, &header)) return false;
  const ElfW(Ehdr)& own = OwnHeader();
  // Class, byte order and machine must equal the running program's, so the native ElfW layouts
  // used below fit the file.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
      header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine ||
      header.e_type != ET_DYN)
    return false;
  // Counts are widened to 64 bits before multiplying: 7 entries of 56 bytes must fit in 392 bytes
  // from e_phoff. Section headers may be absent, but program headers may not.
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      !Inside(header.e_phoff, std::uint64_t{header.e_phnum} * header.e_phentsize, image.size()))
    return false;
  if (header.e_shnum != 0 && (header.e_shentsize != sizeof(ElfW(Shdr)) ||
                              !Inside(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, image.size())))
    return false;
  for (std::uint32_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    if (!ReadStruct(image, header.e_phoff + std::uint64_t{i} * sizeof segment, &segment)) return false;
    if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
        !Inside(segment.p_offset, segment.p_filesz, image.size()))
      return false;
  }
  return true;
}

std::optional<std::string_view> DynamicObjectBytes(std::string_view image, std::string_view name) {
  ElfW(Ehdr) header;
  if (!ReadStruct(image, 0, &header) || header.e_shentsize != sizeof(ElfW(Shdr))) return std::nullopt;
  const auto section = [&](std::uint32_t index, ElfW(Shdr)* out) {
    return index < header.e_shnum && ReadStruct(image, header.e_shoff + std::uint64_t{index} * sizeof(ElfW(Shdr)), out);
  };
  for (std::uint32_t i = 0; i < header.e_shnum; ++i) {
    ElfW(Shdr) symbols;
    ElfW(Shdr) names;
    // A symbol table's sh_link indexes its string table; a section that is not a dynamic symbol
    // table, or whose tables do not fit, is skipped.
    if (!section(i, &symbols) || symbols.sh_type != SHT_DYNSYM || !section(symbols.sh_link, &names) ||
        !Inside(symbols.sh_offset, symbols.sh_size, image.size()) ||
        !Inside(names.sh_offset, names.sh_size, image.size()))
      continue;
    const std::string_view name_table = image.substr(names.sh_offset, names.sh_size);
    for (std::uint64_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.sh_size; at += sizeof(ElfW(Sym))) {
      ElfW(Sym) symbol;
      if (!ReadStruct(image, symbols.sh_offset + at, &symbol)) break;
      // Skips undefined symbols, special section indexes at or above e_shnum (which have no header
      // to read) and anything that is not a data object.
      if (symbol.st_name >= name_table.size() || symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= header.e_shnum ||
          ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT)
        continue;
      const std::string_view symbol_name = name_table.substr(symbol.st_name);
      if (symbol_name.substr(0, symbol_name.find('\0')) != name) continue;
      ElfW(Shdr) holder;
      // The first symbol with the name decides. Its bytes lie at st_value - sh_addr within its
      // section: sh_addr 0x4000, sh_offset 0x3000 and st_value 0x4010 give file offset 0x3010.
      // NOBITS sections hold no file bytes.
      if (!section(symbol.st_shndx, &holder) || holder.sh_type == SHT_NOBITS || symbol.st_value < holder.sh_addr ||
          !Inside(symbol.st_value - holder.sh_addr, symbol.st_size, holder.sh_size) ||
          !Inside(holder.sh_offset, holder.sh_size, image.size()))
        return std::nullopt;
      return image.substr(holder.sh_offset + (symbol.st_value - holder.sh_addr), symbol.st_size);
    }
  }
  return std::nullopt;
}

}  // namespace win
