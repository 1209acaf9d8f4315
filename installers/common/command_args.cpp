/*
 * Splits a command line with the platform splitter and converts each argument to the ANSI code
 * page.
 */
#include "installers/common/command_args.h"

#include "foundation/text_conversions.h"
#include "platform/win/command_line.h"

namespace installers {

std::vector<std::string> CommandLineArgsOf(const std::wstring& command_line) {
  const std::vector<std::wstring> wide = win::CommandLineToArgv(command_line);
  std::vector<std::string> arguments;
  // One element is the program path alone, so the result is empty rather than a one-element list.
  if (wide.size() <= 1) return arguments;
  for (const std::wstring& argument : wide) arguments.push_back(foundation::WideToAnsi(argument));
  return arguments;
}

std::vector<std::string> GetCommandLineArgs() { return CommandLineArgsOf(win::GetCommandLine()); }

}  // namespace installers
