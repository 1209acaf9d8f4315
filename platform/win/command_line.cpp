/*
 * Splits and builds Windows-style command lines over wide text. CommandLineToArgv reads the
 * program name by its own rule and hands the rest to SplitLaterArguments; QuoteArgument and
 * ArgvToCommandLine produce text those rules split back. ProcessArguments and GetCommandLine
 * rebuild this process's line from /proc/self/cmdline.
 */
#include "platform/win/command_line.h"

#include <fstream>
#include <iterator>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace win {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Reads the arguments after the program name, starting at `pos`.
void SplitLaterArguments(const std::wstring& line, size_t pos, std::vector<std::wstring>& out) {
  const size_t size = line.size();
  while (true) {
    while (pos < size && IsBlank(line[pos])) ++pos;
    if (pos >= size) return;
    std::wstring argument;
    bool quoted = false;
    while (pos < size && (quoted || !IsBlank(line[pos]))) {
      const wchar_t c = line[pos];
      // Backslashes are literal unless a quote follows: 2n of them give n and the quote toggles
      // quoting, 2n+1 give n and a literal quote, so a\\\"b yields a\"b.
      if (c == L'\\') {
        size_t backslashes = 0;
        while (pos < size && line[pos] == L'\\') {
          ++backslashes;
          ++pos;
        }
        if (pos < size && line[pos] == L'"') {
          argument.append(backslashes / 2, L'\\');
          if (backslashes % 2 == 1) {
            argument.push_back(L'"');
            ++pos;
          }
          // An even count leaves the quote to the branch below.
        } else {
          argument.append(backslashes, L'\\');
        }
      } else if (c == L'"') {
        // Inside quotes a doubled quote gives one literal quote and quoting continues: "a""b"
        // yields a"b.
        if (quoted && pos + 1 < size && line[pos + 1] == L'"') {
          argument.push_back(L'"');
          pos += 2;
        } else {
          quoted = !quoted;
          ++pos;
        }
      } else {
        argument.push_back(c);
        ++pos;
      }
    }
    // Quotes do not end an argument, so a"b c"d is one argument, ab cd, and "" alone gives an
    // empty one.
    out.push_back(std::move(argument));
  }
}

// The NUL-separated entries of /proc/self/cmdline.
std::vector<std::string> RawProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    entries.push_back(data.substr(start, end - start));
    // A trailing NUL ends the loop without an empty entry; an unreadable file gives no entries.
    start = end + 1;
  }
  return entries;
}

}  // namespace

std::vector<std::wstring> CommandLineToArgv(const std::wstring& command_line) {
  if (command_line.empty()) return {GetModuleFileName()};
  std::vector<std::wstring> argv;
  size_t pos = 0;
  const size_t size = command_line.size();
  // The program name takes no escapes: a quoted one runs to the next quote, an unquoted one to the
  // first blank, so "C:\a b\x.exe" -v gives C:\a b\x.exe and -v.
  if (command_line[0] == L'"') {
    const size_t close = command_line.find(L'"', 1);
    if (close == std::wstring::npos) {
      argv.push_back(command_line.substr(1));
      pos = size;
    } else {
      argv.push_back(command_line.substr(1, close - 1));
      pos = close + 1;
    }
  } else {
    while (pos < size && !IsBlank(command_line[pos])) ++pos;
    argv.push_back(command_line.substr(0, pos));
  }
  SplitLaterArguments(command_line, pos, argv);
  return argv;
}

std::vector<std::wstring> SplitParameters(const std::wstring& parameters) {
  std::vector<std::wstring> arguments;
  SplitLaterArguments(parameters, 0, arguments);
  return arguments;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // Left bare only when non-empty with no blank or quote; an empty argument becomes "" so it is
  // not lost.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes before a quote are doubled and one more escapes the quote: a\"b becomes
      // "a\\\"b".
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes before the closing quote are doubled so that it still closes.
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring ArgvToCommandLine(const std::vector<std::wstring>& argv) {
  std::wstring line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i == 0) {
      // The program name is quoted only when needed and never escaped, matching how
      // CommandLineToArgv reads it.
      const bool needs_quotes = argv[0].empty() || argv[0].find_first_of(L" \t") != std::wstring::npos;
      line += needs_quotes ? L"\"" + argv[0] + L"\"" : argv[0];
    } else {
      line += L" " + QuoteArgument(argv[i]);
    }
  }
  return line;
}

std::vector<std::wstring> ProcessArguments() {
  std::vector<std::wstring> arguments;
  const std::vector<std::string> raw = RawProcessArguments();
  // Entry 0, the program name, is left out; each other entry is decoded as UTF-8.
  for (size_t i = 1; i < raw.size(); ++i) arguments.push_back(Utf8ToWide(raw[i]));
  return arguments;
}

std::wstring GetCommandLine() {
  std::wstring line = L"\"" + GetModuleFileName() + L"\"";
  for (const std::wstring& argument : ProcessArguments()) line += L" " + QuoteArgument(argument);
  return line;
}

}  // namespace win
