// Writes a minimal ELF file with one named section, for tests of the version resource reader.
#pragma once

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/version_resource.h"

namespace test_support {

// Lays the file out as the ELF header, the section contents, the section-name table, zero padding
// to a multiple of 8, and then three section headers: the null entry at index 0, the named section
// at 1 and the name table at 2.
template <class Ehdr, class Shdr>
void WriteElfWithSection(const std::filesystem::path& path, const std::string& name,
                         const std::string& contents, unsigned char elf_class) {
  // For the name ".ver" this is 16 bytes: a leading NUL for section 0's empty name, ".ver" at
  // offset 1, its NUL at 5, and ".shstrtab" at offset 6.
  const std::string names = std::string(1, '\0') + name + '\0' + ".shstrtab" + '\0';
  const std::size_t contents_at = sizeof(Ehdr);
  const std::size_t names_at = contents_at + contents.size();
  // Rounds up to 8: with a 64-byte header and 10 content bytes, the names start at 74 and end at
  // 90, so the section headers start at 96.
  const std::size_t headers_at = (names_at + names.size() + 7) / 8 * 8;

  Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = elf_class;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_EXEC;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  header.e_shoff = headers_at;
  header.e_ehsize = sizeof(Ehdr);
  header.e_shentsize = sizeof(Shdr);
  header.e_shnum = 3;
  header.e_shstrndx = 2;

  Shdr sections[3] = {};
  sections[1].sh_name = 1;
  sections[1].sh_type = SHT_PROGBITS;
  sections[1].sh_offset = contents_at;
  sections[1].sh_size = contents.size();
  // Adding 2 to name.size() steps past the leading NUL, the name and its terminator, landing on
  // ".shstrtab".
  sections[2].sh_name = static_cast<decltype(sections[2].sh_name)>(name.size() + 2);
  sections[2].sh_type = SHT_STRTAB;
  sections[2].sh_offset = names_at;
  sections[2].sh_size = names.size();

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  // The zeros fill the gap between the end of the names and e_shoff, so the section headers start
  // exactly where the header says they do.
  out << contents << names << std::string(headers_at - names_at - names.size(), '\0');
  out.write(reinterpret_cast<const char*>(sections), sizeof sections);
}

inline void WriteElf64WithSection(const std::filesystem::path& path, const std::string& name,
                                  const std::string& contents) {
  WriteElfWithSection<Elf64_Ehdr, Elf64_Shdr>(path, name, contents, ELFCLASS64);
}

inline void WriteElf32WithSection(const std::filesystem::path& path, const std::string& name,
                                  const std::string& contents) {
  WriteElfWithSection<Elf32_Ehdr, Elf32_Shdr>(path, name, contents, ELFCLASS32);
}

// An ELF program file that carries the given version resource.
inline void WriteVersionedFile(const std::filesystem::path& path,
                               const win::VersionResource& resource) {
  std::filesystem::create_directories(path.parent_path());
  WriteElf64WithSection(path, win::kVersionSectionName, win::SerializeVersionResource(resource));
}

}  // namespace test_support
