#include "platform/win/elf_check.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>

namespace win {
namespace {

bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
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
  if (image.size() < sizeof header) return false;
  std::memcpy(&header, image.data(), sizeof header);
  const ElfW(Ehdr)& own = OwnHeader();
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
      header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine ||
      header.e_type != ET_DYN)
    return false;
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      !Inside(header.e_phoff, std::uint64_t{header.e_phnum} * header.e_phentsize, image.size()))
    return false;
  if (header.e_shnum != 0 && (header.e_shentsize != sizeof(ElfW(Shdr)) ||
                              !Inside(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, image.size())))
    return false;
  for (std::uint32_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, image.data() + header.e_phoff + std::uint64_t{i} * sizeof segment, sizeof segment);
    if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
        !Inside(segment.p_offset, segment.p_filesz, image.size()))
      return false;
  }
  return true;
}

}  // namespace win
