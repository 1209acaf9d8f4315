#include "platform/win/elf_check.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace win {
namespace {

bool ReadAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t size) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
}

bool ReadHeader(const std::filesystem::path& file, ElfW(Ehdr)* header) {
  std::ifstream in(file, std::ios::binary);
  return in && ReadAt(in, 0, header, sizeof *header);
}

bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

}  // namespace

bool IsCompleteSharedLibrary(const std::filesystem::path& file) {
  std::error_code error;
  const std::uint64_t file_size = std::filesystem::file_size(file, error);
  if (error) return false;
  ElfW(Ehdr) header;
  ElfW(Ehdr) own;
  if (!ReadHeader(file, &header) || !ReadHeader("/proc/self/exe", &own)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
      header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine ||
      header.e_type != ET_DYN)
    return false;
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      !Inside(header.e_phoff, std::uint64_t{header.e_phnum} * header.e_phentsize, file_size))
    return false;
  if (header.e_shnum != 0 && (header.e_shentsize != sizeof(ElfW(Shdr)) ||
                              !Inside(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, file_size)))
    return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!ReadAt(in, header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr)))) return false;
  for (const auto& segment : segments) {
    if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
        !Inside(segment.p_offset, segment.p_filesz, file_size))
      return false;
  }
  return true;
}

}  // namespace win
