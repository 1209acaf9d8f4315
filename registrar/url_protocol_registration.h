// The URL-protocol registrar's work: the scheme's keys under HKEY_CLASSES_ROOT and the
// desktop's default handler of the scheme, both naming the main program beside the
// registrar.
#pragma once

#include <string>

namespace registrar {

inline constexpr wchar_t kMainProgramName[] = L"Parvolo.exe";

// "URL:<scheme> protocol".
std::string MakeProtocolDescription(const std::string& scheme);

// The registrar's folder + "Parvolo.exe" (the program built without ".exe" when only that
// file is there), in the ANSI code page.
std::string GetMainProgramPath();

// Writes the four values of the registration under HKEY_CLASSES_ROOT unless
// IsUrlProtocolRegistered says it is in place; each value only when it differs. False (and
// one log line with the cause) when a value could not be written.
bool RegisterUrlProtocol(const std::string& scheme, const std::string& program_path);

// Registers the program's host file as the desktop's handler of the scheme unless it is
// already. False (and one log line with the cause) when that fails.
bool RegisterDesktopHandler(const std::string& scheme, const std::string& program_path);

}  // namespace registrar
