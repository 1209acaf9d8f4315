// Writing registry values for a test (into the test's own registry under its PARVOLO_ROOT).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win/registry.h"

namespace test_support {

inline void SetRegString(win::HKEY root, const std::wstring& path, const std::wstring& name,
                         const std::wstring& text) {
  win::UniqueHKey key;
  ASSERT_EQ(win::RegCreateKeyW(root, path.c_str(), key.put()), win::ERROR_SUCCESS);
  ASSERT_EQ(win::RegSetValueExW(key.get(), name.c_str(), 0, win::REG_SZ,
                                reinterpret_cast<const win::BYTE*>(text.c_str()),
                                static_cast<win::DWORD>((text.size() + 1) * sizeof(wchar_t))),
            win::ERROR_SUCCESS);
}

}  // namespace test_support
