/*
 * Walks the loaded shared objects with dl_iterate_phdr and patches those whose file name starts
 * with a prefix. For each, it reads the dynamic section to find the symbol table, the string table
 * and the two RELA tables (the PLT one and the general one). Every JUMP_SLOT or GLOB_DAT
 * relocation whose symbol name matches a replacement has its slot, at load base plus r_offset,
 * overwritten with the replacement pointer. Slots inside the page-aligned RELRO range are briefly
 * made writable with mprotect. Search carries the prefix, the list and the running count through
 * the C callback.
 */
#include "platform/bt/import_slots.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

namespace bt {
namespace {

#if defined(__x86_64__)
// Relocations of these two types put a symbol's address into a pointer slot; every other type is
// left alone.
constexpr std::uint32_t kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr std::uint32_t kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr std::uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr std::uint32_t kGlobalData = R_AARCH64_GLOB_DAT;
#else
#error "import slots: relocation types of this architecture are not known"
#endif

// Passed through dl_iterate_phdr's void* argument; `replaced` also counts slots that already held
// their replacement.
struct Search {
  const std::string* prefix;
  const std::vector<ImportReplacement>* replacements;
  int replaced = 0;
};

// Writes `value` into `slot`. Slots inside the library's read-only-after-relocation range
// (`protected_from` to `protected_to`) get their page made writable for the time.
bool WriteSlot(void** slot, void* value, std::uintptr_t protected_from, std::uintptr_t protected_to) {
  // A slot that already holds the value counts as written and needs no protection change, so
  // calling again returns the same count.
  if (__atomic_load_n(slot, __ATOMIC_SEQ_CST) == value) return true;
  const auto address = reinterpret_cast<std::uintptr_t>(slot);
  if (address < protected_from || address >= protected_to) {
    __atomic_store_n(slot, value, __ATOMIC_SEQ_CST);
    return true;
  }
  const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounds down to the page start; e.g. with 4096-byte pages, address 0x7f0012345678 gives page
  // 0x7f0012345000.
  auto* page = reinterpret_cast<void*>(address & ~(page_size - 1));
  if (mprotect(page, page_size, PROT_READ | PROT_WRITE) != 0) return false;
  __atomic_store_n(slot, value, __ATOMIC_SEQ_CST);
  mprotect(page, page_size, PROT_READ);
  return true;
}

void ReplaceIn(const dl_phdr_info& info, Search& search) {
  const ElfW(Dyn)* dynamic = nullptr;
  // The loader makes the whole pages of the RELRO segment read-only.
  const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uintptr_t protected_from = 0, protected_to = 0;
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info.dlpi_phdr[i];
    if (header.p_type == PT_DYNAMIC)
      dynamic = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr);
    if (header.p_type == PT_GNU_RELRO) {
      // The end is rounded down as well, because the loader protects whole pages only: slots on a
      // trailing partial page are written directly.
      protected_from = (info.dlpi_addr + header.p_vaddr) & ~(page_size - 1);
      protected_to = (info.dlpi_addr + header.p_vaddr + header.p_memsz) & ~(page_size - 1);
    }
  }
  // An object without a dynamic section has no import slots to patch.
  if (dynamic == nullptr) return;
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  // Index 0 holds the PLT relocations (DT_JMPREL, DT_PLTRELSZ) and index 1 the general ones
  // (DT_RELA, DT_RELASZ); both are searched.
  const ElfW(Rela)* tables[2] = {nullptr, nullptr};
  std::size_t sizes[2] = {0, 0};
  for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
    // The loader has made these addresses absolute already.
    switch (entry->d_tag) {
      case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(entry->d_un.d_ptr); break;
      case DT_STRTAB: names = reinterpret_cast<const char*>(entry->d_un.d_ptr); break;
      case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela)*>(entry->d_un.d_ptr); break;
      case DT_PLTRELSZ: sizes[0] = entry->d_un.d_val; break;
      case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela)*>(entry->d_un.d_ptr); break;
      case DT_RELASZ: sizes[1] = entry->d_un.d_val; break;
      default: break;
    }
  }
  if (symbols == nullptr || names == nullptr) return;
  for (int t = 0; t < 2; ++t) {
    if (tables[t] == nullptr) continue;
    // The sizes are in bytes; e.g. a DT_PLTRELSZ of 48 with 24-byte Elf64_Rela entries gives 2
    // relocations.
    const std::size_t count = sizes[t] / sizeof(ElfW(Rela));
    for (std::size_t i = 0; i < count; ++i) {
      const ElfW(Rela)& relocation = tables[t][i];
      const auto type = static_cast<std::uint32_t>(ELF64_R_TYPE(relocation.r_info));
      if (type != kJumpSlot && type != kGlobalData) continue;
      // The symbol index in r_info selects the symbol entry, whose st_name is an offset into the
      // string table.
      const char* name = names + symbols[ELF64_R_SYM(relocation.r_info)].st_name;
      // There is no break: a symbol listed twice is written and counted twice, and the last entry
      // wins.
      for (const ImportReplacement& replacement : *search.replacements) {
        if (std::strcmp(name, replacement.symbol) != 0) continue;
        auto** slot = reinterpret_cast<void**>(info.dlpi_addr + relocation.r_offset);
        if (WriteSlot(slot, replacement.replacement, protected_from, protected_to)) ++search.replaced;
      }
    }
  }
}

}  // namespace

int ReplaceImports(const std::string& library_prefix,
                   const std::vector<ImportReplacement>& replacements) {
  Search search{&library_prefix, &replacements};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& search = *static_cast<Search*>(data);
        if (info->dlpi_name == nullptr) return 0;
        const std::string file = std::filesystem::path(info->dlpi_name).filename().string();
        // rfind at position 0 tests for a prefix against the bare file name; e.g. prefix "libfoo"
        // matches /usr/lib/libfoo.so.1.
        if (file.rfind(*search.prefix, 0) == 0) ReplaceIn(*info, search);
        return 0;
      },
      &search);
  return search.replaced;
}

}  // namespace bt
