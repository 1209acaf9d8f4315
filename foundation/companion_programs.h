// Programs that start-up starts from the program's own folder without waiting for them: the
// URL-protocol registrar and the two outside sibling programs. A program that is not there
// is not started; failures are not reported.
#pragma once

#include <string>

namespace foundation {

inline constexpr wchar_t kRegistrarProgram[] = L"Kestrum.exe";
inline constexpr wchar_t kFirstSiblingProgram[] = L"Velmont.exe";
inline constexpr wchar_t kSecondSiblingProgram[] = L"Corvel.exe";

// `program_folder` is a Windows path ending with "\". True when the program was started.
bool StartUrlProtocolRegistrar(const std::wstring& program_folder);

// Starts the first sibling shown (no parameters), then the second hidden with the instance
// handle printed in decimal as its parameter. The number of programs started.
int StartSiblingPrograms(const std::wstring& program_folder, long long instance_handle);

}  // namespace foundation
