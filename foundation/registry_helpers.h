// Small registry helpers: read a string value, write one only when it changed, find an
// installed product's uninstall entry, and record where the client program lives.
// Failures give an empty text or false.
#pragma once

#include <string>
#include <vector>

#include "platform/win/registry.h"

namespace foundation {

// HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS for exactly those
// texts; null for any other.
win::HKEY RegistryRootFromName(const std::wstring& name);

// A string value (REG_SZ or REG_EXPAND_SZ) of up to 2047 characters; "" when the key cannot
// be opened or the value cannot be read. An empty value name reads the default value.
std::wstring ReadRegStringW(win::HKEY root, const std::wstring& sub_key,
                            const std::wstring& value_name);
// The same with the root given by name ("HKEY_LOCAL_MACHINE", ...).
std::wstring ReadRegStringW(const std::wstring& root_name, const std::wstring& sub_key,
                            const std::wstring& value_name);
// A string value to read with ReadRegStringsW: the root by name as above.
struct RegStringRequest {
  std::wstring root_name;
  std::wstring sub_key;
  std::wstring value_name;
};
// ReadRegStringW of every request, read in one pass over the registry; the texts in the
// order of the requests.
std::vector<std::wstring> ReadRegStringsW(std::vector<RegStringRequest> requests);

// ANSI text, up to 4095 bytes.
std::string ReadRegStringA(win::HKEY root, const std::string& sub_key,
                           const std::string& value_name);

// Writes `text` as REG_SZ under HKEY_CURRENT_USER\sub_key (created when missing) unless the
// value already holds it. True when the value holds the text afterwards.
bool WriteRegStringIfChanged(const std::string& sub_key, const std::string& value_name,
                             const std::string& text);
// The same under another root (the registrar works under HKEY_CLASSES_ROOT).
bool WriteRegStringIfChanged(win::HKEY root, const std::string& sub_key,
                             const std::string& value_name, const std::string& text);

// The key under HKEY_LOCAL_MACHINE that holds the installed products' uninstall entries.
inline constexpr wchar_t kUninstallKeyPrefix[] =
    L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

inline constexpr int kUninstallInstallLocation = 0;
inline constexpr int kUninstallUninstallString = 1;

// "InstallLocation" (which 0) or "UninstallString" (which 1) of the product's key under
// HKEY_LOCAL_MACHINE\SoftWare\Microsoft\Windows\CurrentVersion\Uninstall; "" on any failure.
std::wstring GetUninstallValue(const std::wstring& product_key, int which);

// Stores the program's full path as "boxpath" under SOFTWARE\Brenta\Parvolo\ and
// SOFTWARE\TesselClient\TesselClient of HKEY_CURRENT_USER.
void WriteBoxPathToRegistry();

}  // namespace foundation
