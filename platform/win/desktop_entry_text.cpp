/*
 * Escapes text for desktop entry files. QuotedExecArgument and ExecProgramArgument build the
 * quoting of an Exec line, EscapedEntryValue adds the outer backslash escape of a string value,
 * and HasControlCharacter checks values.
 */
#include "platform/win/desktop_entry_text.h"

namespace win {

std::string QuotedExecArgument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string ExecProgramArgument(const std::string& program) {
  if (program.find('%') == std::string::npos) return QuotedExecArgument(program);
  // Example: the path a%b becomes its quoted form with %% as $0 of the sh script. After the
  // launcher turns %% back into %, sh runs a%b with the remaining arguments.
  return "/bin/sh -c " + QuotedExecArgument("exec \"$0\" \"$@\"") + " " + QuotedExecArgument(program);
}

std::string EscapedEntryValue(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace win
