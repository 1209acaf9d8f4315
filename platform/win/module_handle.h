// Module handles (HINSTANCE): the running program is one module, at the usual image base.
#pragma once

#include <cstdint>

namespace win {

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

inline constexpr std::uintptr_t kProgramImageBase = 0x00400000;

// GetModuleHandleW(nullptr): the running program's handle. Other modules are not known here
// (null).
inline HMODULE GetModuleHandleW(const wchar_t* module_name) {
  return module_name == nullptr ? reinterpret_cast<HMODULE>(kProgramImageBase) : nullptr;
}

}  // namespace win
