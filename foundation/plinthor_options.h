// The main program's options: read from the command line at start-up and from URL commands
// of our scheme, shared by start-up and the client core.
#pragma once

#include <boost/program_options.hpp>
#include <climits>
#include <memory>
#include <string>

#include "foundation/url_command_router.h"

namespace foundation {

// PlinthorOptions::mode
inline constexpr int kModeNone = 0;
inline constexpr int kModeInstall = 1;
inline constexpr int kModeViewGame = 2;  // also the URL command rungame
inline constexpr int kModeRunGame = 3;   // the command-line option rungame
inline constexpr int kModeUninstall = 4;

class PlinthorOptions {
 public:
  using Handler = UrlCommandRouter::Handler;

  PlinthorOptions();

  // Reads the process command line (GetCommandLineW), or the given one: applies the first
  // option found in the order help, autorun, skipupdate, clearcache, rungame, viewgame and,
  // unless autorun was applied, registers the URL commands and dispatches the first argument
  // that begins with "tesselclient". Parse errors are written to standard output and leave
  // the options read so far; nothing is thrown.
  void Parse();
  void Parse(const std::wstring& command_line);

  // Registers the start-up handlers and dispatches the first argument of the command line
  // given to Parse (program name included) that begins with "tesselclient".
  void RegisterUrlCommands();
  // Replaces the handlers of the four URL commands.
  void SetUrlCommandHandlers(Handler install, Handler rungame, Handler viewgame, Handler uninstall);

  // Start-up handlers: they only record what was asked; a query without the keys they need
  // changes nothing.
  void OnInstallCommand(const std::string& query);
  void OnViewGameCommand(const std::string& query);
  void OnUninstallCommand(const std::string& query);

  bool autorun = false;
  bool skipupdate = false;
  bool clearcache = false;
  int mode = kModeNone;
  int type = INT_MAX;  // ProductType of an install command; 0 for the other URL commands
  int id = INT_MAX;
  std::unique_ptr<UrlCommandRouter> router;

 private:
  std::wstring command_line_;
};

std::shared_ptr<PlinthorOptions> MakePlinthorOptions();

// Splits the command line by the Windows rules, parses the arguments after the program name
// against `description` with the wide parser in its default style (arguments that are not
// options are passed over), stores the result in `variables` and notifies it. On an error its
// text goes to standard output, `variables` keeps what was stored before it, and the result
// is false. `extra` (optional) reads tokens of its own before the normal rules.
bool ParseCommandLineOptions(const boost::program_options::options_description& description,
                             boost::program_options::variables_map& variables);
bool ParseCommandLineOptions(const boost::program_options::options_description& description,
                             boost::program_options::variables_map& variables,
                             const std::wstring& command_line,
                             const boost::program_options::ext_parser& extra = {});

}  // namespace foundation
