// Running processes from /proc, with the program file name that a Windows process list
// (szExeFile) shows. Callers compare names as they need.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace win {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent_pid = 0;
  uid_t uid = static_cast<uid_t>(-1);  // the real user; -1 when unreadable
  std::wstring exe_file;  // file name only, e.g. L"Game.exe"
};

// Every process that can be named: the target of /proc/<pid>/exe, else argv[0]. Processes
// with neither (kernel threads) are left out. A program run by wine ("wine", "wine64",
// "wine-preloader", "wine64-preloader") whose argv[0] names a ".exe" is listed by that name.
std::vector<ProcessEntry> ListProcesses();

// The rest of an open file. A read error ends it with what was read by then: a /proc file
// of a process that ended after it was opened fails with ESRCH.
std::string ReadOpenFile(int fd);

// The file name a process is listed under, from its exe link target and its argv[0] (either
// may be empty); a " (deleted)" mark is dropped, and "\" as well as "/" separate folders.
std::wstring ProcessFileName(const std::string& exe_target, const std::string& argv0);

}  // namespace win
