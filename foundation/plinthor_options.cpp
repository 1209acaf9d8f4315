/*
 * Reads the start-up options from the Windows command line with boost::program_options, and from
 * URL commands of the "tesselclient" scheme through a UrlCommandRouter. Parse keeps the command
 * line, parses it into a variables map and applies only the first option found. Unless autorun was
 * set, it then calls RegisterUrlCommands. That method binds the On...Command handlers, which
 * capture this, to the router and dispatches the first matching argument, so a URL command can
 * override the mode, type and id from the options. SetUrlCommandHandlers registers other handlers
 * under the same four names.
 */
#include "foundation/plinthor_options.h"

#include <iostream>
#include <vector>

#include "foundation/product_types.h"
#include "foundation/query_helpers.h"
#include "platform/win/code_page.h"
#include "platform/win/command_line.h"

namespace foundation {
namespace po = boost::program_options;
namespace {

// The update program passes "-su"; the short-option rules would read it as -s followed by
// -u without its value, so it is taken whole as skipupdate.
std::pair<std::string, std::string> ReadSkipUpdateShortcut(const std::string& token) {
  // An empty pair tells boost the token is not this parser's, so the normal rules take it.
  if (token == "-su") return {"skipupdate", ""};
  return {};
}

}  // namespace

bool ParseCommandLineOptions(const po::options_description& description, po::variables_map& variables) {
  return ParseCommandLineOptions(description, variables, win::GetCommandLine());
}

bool ParseCommandLineOptions(const po::options_description& description, po::variables_map& variables,
                             const std::wstring& command_line, const po::ext_parser& extra) {
  try {
    std::vector<std::wstring> argv = win::CommandLineToArgv(command_line);
    // The program name is dropped; the empty check keeps begin() + 1 from passing end() when argv
    // is empty.
    const std::vector<std::wstring> arguments(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    po::wcommand_line_parser parser(arguments);
    parser.options(description).style(po::command_line_style::default_style);
    if (extra) parser.extra_parser(extra);
    po::wparsed_options parsed = parser.run();
    // Arguments that are not options (a URL of our scheme, say) are passed over.
    std::erase_if(parsed.options, [](const po::woption& option) { return option.position_key >= 0; });
    po::store(parsed, variables);
    // notify runs the value notifiers; anything they throw is caught below as well.
    po::notify(variables);
    return true;
  } catch (const std::exception& error) {
    std::cout << error.what() << std::endl;
  } catch (...) {
    std::cout << "command line: unknown error" << std::endl;
  }
  return false;
}

PlinthorOptions::PlinthorOptions() : router(std::make_unique<UrlCommandRouter>()) {}

std::shared_ptr<PlinthorOptions> MakePlinthorOptions() { return std::make_shared<PlinthorOptions>(); }

void PlinthorOptions::Parse() { Parse(win::GetCommandLine()); }

void PlinthorOptions::Parse(const std::wstring& command_line) {
  command_line_ = command_line;
  po::options_description description("options");
  description.add_options()
      ("help,h", "produce help message")
      ("autorun,a", "autorun")
      ("skipupdate,s", "skipupdate")
      ("clearcache,c", "clear browser cache")
      ("rungame,r", po::value<int>(), "run game")
      ("viewgame,v", po::value<int>(), "view game")
      ("uninstall,u", po::value<int>(), "uninstall game");
  po::variables_map variables;
  // The result is ignored: on a parse error the defaults stay, and the URL commands are still
  // registered.
  ParseCommandLineOptions(description, variables, command_line_, ReadSkipUpdateShortcut);

  // A value left empty by a failed conversion counts as absent.
  auto given = [&](const char* name) { return variables.count(name) != 0 && !variables[name].empty(); };
  // Only the first option present counts: "-h -r 5" changes nothing, and "-a -r 5" sets only
  // autorun and skips the URL commands.
  if (given("help")) {
  } else if (given("autorun")) {
    autorun = true;
  } else if (given("skipupdate")) {
    skipupdate = true;
  } else if (given("clearcache")) {
    clearcache = true;
  } else if (given("rungame")) {
    mode = kModeRunGame;
    id = variables["rungame"].as<int>();
  } else if (given("viewgame")) {
    mode = kModeViewGame;
    id = variables["viewgame"].as<int>();
  }
  if (!autorun) RegisterUrlCommands();
}

void PlinthorOptions::RegisterUrlCommands() {
  router->Register("install", [this](const std::string& query) { OnInstallCommand(query); });
  // The URL command rungame goes to the view handler, so it gives kModeViewGame, not kModeRunGame.
  router->Register("rungame", [this](const std::string& query) { OnViewGameCommand(query); });
  router->Register("viewgame", [this](const std::string& query) { OnViewGameCommand(query); });
  router->Register("uninstall", [this](const std::string& query) { OnUninstallCommand(query); });
  // Called without Parse, it falls back to the process command line.
  if (command_line_.empty()) command_line_ = win::GetCommandLine();
  for (const std::wstring& argument : win::CommandLineToArgv(command_line_)) {
    // rfind with position 0 is a prefix test; only the first matching argument is dispatched, in
    // UTF-8.
    if (argument.rfind(L"tesselclient", 0) == 0) {
      router->Dispatch(win::EncodeCodePage(win::kCodePageUtf8, argument));
      break;
    }
  }
}

void PlinthorOptions::SetUrlCommandHandlers(Handler install, Handler rungame, Handler viewgame,
                                            Handler uninstall) {
  router->Register("install", std::move(install));
  router->Register("rungame", std::move(rungame));
  router->Register("viewgame", std::move(viewgame));
  router->Register("uninstall", std::move(uninstall));
}

void PlinthorOptions::OnInstallCommand(const std::string& query) {
  const auto pairs = ParseQueryString(query);
  const auto found_type = pairs.find("type");
  int product_id = 0;
  // Both type and id are required. An unknown type name still sets kModeInstall, with type
  // INT_MAX. A non-numeric id reads as 0.
  if (found_type == pairs.end() || !GetQueryInt(pairs, "id", product_id)) return;
  mode = kModeInstall;
  type = ProductTypeFromName(found_type->second);
  id = product_id;
}

void PlinthorOptions::OnViewGameCommand(const std::string& query) {
  int product_id = 0;
  if (!GetQueryInt(ParseQueryString(query), "id", product_id)) return;
  mode = kModeViewGame;
  // Type 0 marks the commands that are not install commands.
  type = 0;
  id = product_id;
}

void PlinthorOptions::OnUninstallCommand(const std::string& query) {
  int product_id = 0;
  if (!GetQueryInt(ParseQueryString(query), "id", product_id)) return;
  mode = kModeUninstall;
  type = 0;
  id = product_id;
}

}  // namespace foundation
