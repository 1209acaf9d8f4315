// platform-sim: the platform's web services on 127.0.0.1 for tests and local runs.
// Writes the endpoint settings, prints
//   platform-sim ready admin=<admin URL> settings=<settings file>
// once every listener runs, and serves until SIGTERM, SIGINT or SIGHUP (or the end of its
// standard input with --watch-stdin). One simulator runs per root; with --demo its accounts
// are kept in <root>/platform-sim/accounts.json and their customer-service messages in
// <root>/platform-sim/messages.json between runs.
#include <boost/program_options.hpp>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/platform-sim/account_store.h"
#include "tools/platform-sim/account_users.h"
#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/root_lock.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/families/user_centre_family.h"
#include "tools/platform-sim/message_store.h"
#include "tools/platform-sim/demo_seed.h"
#include "tools/platform-sim/simulator.h"
#include "tools/platform-sim/site_pages.h"
#include "tools/platform-sim/wire_format.h"
#include "platform/win/paths.h"
#include "webservices/service_endpoints.h"

namespace po = boost::program_options;

namespace {

// A text from a request, fit for one log line: control characters replaced, at most 100 bytes.
std::string LogText(std::string text) {
  // Truncation comes before the replacement, so the added "..." is never touched. Every byte below
  // 0x20 and DEL becomes '?', so a newline inside a request value cannot start a false log line.
  if (text.size() > 100) text = text.substr(0, 100) + "...";
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

// One line to standard error in one write, so that a reader of the log never meets half a line.
void WriteLogLine(std::string line) {
  // Anything still buffered in std::cerr is flushed first, so it lands ahead of this line. The
  // loop resumes after a partial write and retries when a signal interrupts the write. It drops
  // the rest of the line on any other error or on a write of zero bytes.
  line += '\n';
  std::cerr << std::flush;
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t wrote = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

// Keeps the previous log as <file>.1 and sends standard error to a new <file>; false, with
// standard error unchanged, when the file cannot be opened.
bool WriteLogTo(const std::filesystem::path& file) {
  // Errors from creating the folder and from keeping the old log are ignored, and only a failing
  // open gives false. If the rename fails, the old log is truncated by the open below.
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  if (std::filesystem::exists(file, ignored)) {
    std::filesystem::path kept = file;
    kept += ".1";
    std::filesystem::rename(file, kept, ignored);
  }
  // O_APPEND sends each write to the current end of the file. O_CLOEXEC keeps this descriptor out
  // of started programs, while dup2 gives descriptor 2 a copy without that flag, so the original
  // can be closed once the copy exists.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool moved = ::dup2(fd, STDERR_FILENO) >= 0;
  ::close(fd);
  return moved;
}

// Raises SIGTERM when standard input ends, so that the simulator goes when its parent does.
void WatchStandardInput() {
  // The detached thread reads and discards input until read returns 0 at the end or fails. It is
  // started after the stop signals are blocked, so the SIGTERM it raises stays pending until the
  // sigwait in main takes it.
  std::thread([] {
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();
}

}  // namespace

// Exit codes are 2 for bad options, 3 when another simulator holds the root, and 1 when the log,
// record file, listeners, demo catalogue or seed cannot be set up. It exits with 0 after the help
// text or after a stop signal.
int main(int argc, char** argv) {
  po::options_description described("platform-sim options");
  described.add_options()
      ("help", "this text")
      ("settings-file", po::value<std::string>(), "where the endpoint settings go (default <root>/services.json)")
      ("tls", "serve https with a fresh self-signed certificate")
      ("ca-file", po::value<std::string>(), "where that certificate goes (default beside the settings file)")
      ("record-file", po::value<std::string>(), "also append every request to this file, one JSON object a line")
      ("watch-stdin", "stop when standard input ends")
      ("log-file", po::value<std::string>(), "write the log (standard error) to this file once this simulator holds its root, the previous one kept as <file>.1")
      ("demo", "serve a catalogue of seven demo games that download, install and run, one with two prerequisites (packages in <root>/platform-sim/demo)")
      ("ports-from", po::value<int>()->default_value(0), "listen on fixed ports from this one on (15 of them: the services, packages, mail, admin); 0: free ports")
      ("package-rate", po::value<std::uint64_t>()->default_value(0), "bytes a second that the package service sends at most, all downloads together (0: no limit)")
      ("demo-seed", po::value<std::string>(), "with --demo, also seed the packages over BitTorrent from this loopback address (e.g. 127.0.0.2)")
      ("demo-setup-program", po::value<std::string>()->default_value(PARVOLO_DEMO_SETUP), "the demo setup program")
      ("demo-game-program", po::value<std::string>()->default_value(PARVOLO_DEMO_GAME), "the demo game program")
      ("demo-art", po::value<std::string>()->default_value(PARVOLO_DEMO_ART), "the folder of the demo games' drawn pictures");
  po::variables_map values;
  try {
    po::store(po::parse_command_line(argc, argv, described), values);
    po::notify(values);
  } catch (const po::error& error) {
    std::cerr << "platform-sim: " << error.what() << "\n" << described;
    return 2;
  }
  if (values.count("help")) {
    std::cout << described;
    return 0;
  }

  // A second simulator would rewrite the settings and the demo packages of the first.
  const std::filesystem::path root = win::ParvoloRoot();
  // The lock lives until main returns, so it covers the whole run and the saves made after the
  // stop signal.
  platform_sim::RootLock lock(root);
  if (!lock.held()) {
    std::cerr << "platform-sim: another simulator is running in " << root.string();
    if (lock.holder()) std::cerr << " (process " << *lock.holder() << ")";
    std::cerr << "; it keeps its settings. Stop it first, or give this one another "
                 "PARVOLO_ROOT.\n";
    return 3;
  }
  // Only the simulator that holds the root touches its log.
  if (values.count("log-file") && !WriteLogTo(values["log-file"].as<std::string>())) {
    std::cerr << "platform-sim: cannot write the log file " << values["log-file"].as<std::string>() << "\n";
    return 1;
  }

  // Every thread started from here on leaves these signals to sigwait below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGHUP);
  // The signals are blocked before the simulator or any other thread starts, since new threads
  // inherit the mask. Without this, a stop signal could end the process by its default action on a
  // listener thread, before the accounts and messages are saved.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  platform_sim::SimulatorOptions options;
  options.admin = true;
  options.tls = values.count("tls") > 0;
  options.settings_file = values.count("settings-file")
                              ? std::filesystem::path(values["settings-file"].as<std::string>())
                              : webservices::DefaultServiceEndpointsPath();
  options.package_bytes_per_second = values["package-rate"].as<std::uint64_t>();
  options.first_port = values["ports-from"].as<int>();
  if (values.count("ca-file")) options.trusted_ca_file = values["ca-file"].as<std::string>();

  platform_sim::Simulator simulator;
  std::ofstream record_file;
  std::mutex record_mutex;
  if (values.count("record-file")) {
    record_file.open(values["record-file"].as<std::string>(), std::ios::binary | std::ios::app);
    if (!record_file) {
      std::cerr << "platform-sim: cannot open the record file\n";
      return 1;
    }
    // Requests arrive on listener threads, so the mutex keeps each JSON line whole. The flush puts
    // each line in the file at once, so it can be read while the simulator runs.
    simulator.SetRequestListener([&](const platform_sim::RecordedRequest& request) {
      std::lock_guard lock(record_mutex);
      record_file << platform_sim::ToJsonLine(platform_sim::RecordToJson(request)) << '\n'
                  << std::flush;
    });
  }
  std::mutex log_mutex;
  // Request lines and verification codes share log_mutex, so lines from different threads come out
  // one after another.
  simulator.SetRequestLog([&](const std::string& line) {
    std::lock_guard lock(log_mutex);
    WriteLogLine("platform-sim: " + line);
  });
  // The code a phone or a mailbox would receive: the person reads it here.
  simulator.Family<platform_sim::AccountFamily>()->SetCodeSentListener(
      [&](const std::string& account, const std::string& code) {
        std::lock_guard lock(log_mutex);
        // An account holding '@', such as "a@b", is logged as mailed, and any other account as
        // texted. Both the code and the account pass through LogText first.
        WriteLogLine("platform-sim: verification code " + LogText(code) + " for " + LogText(account) +
                     (account.find('@') != std::string::npos ? " (the mail sent to that address)"
                                                             : " (the text message sent to that phone)"));
      });
  if (!simulator.Start(options)) {
    std::cerr << "platform-sim: could not start the listeners: " << simulator.error() << "\n";
    // With fixed ports, the hint names the whole range: --ports-from 20000 names ports 20000 to
    // 20000 + kSimulatorPortCount - 1.
    if (options.first_port != 0)
      std::cerr << "platform-sim: ports " << options.first_port << " to "
                << options.first_port + platform_sim::kSimulatorPortCount - 1
                << " must be free; choose others with --ports-from (make run SIM_PORTS=<first>)\n";
    return 1;
  }
  // seed is declared outside the demo block, so seeding goes on until the stop signal; it is the
  // first thing reset at shutdown.
  std::unique_ptr<platform_sim::DemoSeed> seed;
  const std::filesystem::path accounts_file = root / "platform-sim" / "accounts.json";
  const std::filesystem::path messages_file = root / "platform-sim" / "messages.json";
  auto* accounts = simulator.Family<platform_sim::AccountFamily>();
  auto* users = simulator.Family<platform_sim::UserCentreFamily>();
  if (values.count("demo")) {
    platform_sim::PublishDemoAccounts(simulator);
    std::string failure;
    // A kept file that cannot be read only gives a warning, and the run goes on without that kept
    // state.
    if (!platform_sim::LoadAccounts(*accounts, accounts_file, failure))
      std::cerr << "platform-sim: the kept accounts are not used: " << failure << "\n";
    if (!platform_sim::LoadMessages(*users, messages_file, failure))
      std::cerr << "platform-sim: the kept messages are not used: " << failure << "\n";
    platform_sim::DemoCatalogue demo(
        win::ParvoloRoot() / "platform-sim" / "demo",
        {values["demo-setup-program"].as<std::string>(), values["demo-game-program"].as<std::string>(),
         values["demo-art"].as<std::string>()});
    // The games go to one Publish call in this order: standard, installer, cloud-save, then
    // prerequisite games.
    std::vector<platform_sim::DemoGame> games = platform_sim::StandardDemoGames();
    for (const platform_sim::DemoGame& game : platform_sim::InstallerDemoGames()) games.push_back(game);
    for (const platform_sim::DemoGame& game : platform_sim::CloudSaveDemoGames()) games.push_back(game);
    for (const platform_sim::DemoGame& game : platform_sim::PrerequisiteDemoGames()) games.push_back(game);
    if (!demo.Publish(simulator, games)) {
      std::cerr << "platform-sim: demo catalogue: " << demo.error() << "\n";
      return 1;
    }
    simulator.Family<platform_sim::CatalogueFamily>()->SetVersion(platform_sim::kDemoCatalogueVersion);
    if (values.count("demo-seed")) {
      seed = std::make_unique<platform_sim::DemoSeed>(values["demo-seed"].as<std::string>());
      if (!seed->Seed(demo)) {
        std::cerr << "platform-sim: cannot seed the demo packages\n";
        return 1;
      }
      std::cerr << "platform-sim: seeding the demo packages on " << seed->address() << ":"
                << seed->Port() << "\n";
    }
    // Standard output carries the ready line first.
    std::cerr << "platform-sim: demo packages in " << demo.folder().string() << "\n";
  }
  // The ready line is flushed at once, since a pipe to a parent would otherwise hold it in the
  // buffer.
  std::printf("platform-sim ready admin=%s settings=%s\n", simulator.AdminUrl().c_str(),
              options.settings_file.c_str());
  std::fflush(stdout);
  {
    std::lock_guard lock(log_mutex);
    WriteLogLine("platform-sim: ready, sites on " + simulator.BaseUrl(platform_sim::kSitesService) +
                 ", settings in " + options.settings_file.string());
  }
  // Watching starts only after the ready line, and its thread inherits the signal mask set above.
  if (values.count("watch-stdin")) WatchStandardInput();

  int received = 0;
  // sigwait returns on any one of the three blocked signals; which one arrived is not used.
  sigwait(&stop_signals, &received);
  // Seeding stops first, then the listeners. After that, the callbacks that capture main's locals
  // (the record file and the mutexes) are cleared before those locals go out of scope.
  seed.reset();
  simulator.Stop();
  simulator.SetRequestListener(nullptr);
  simulator.SetRequestLog(nullptr);
  accounts->SetCodeSentListener(nullptr);
  // The demo state is saved only after the listeners are stopped. A failed save only warns, and
  // the exit code stays 0.
  if (values.count("demo") && !platform_sim::SaveAccounts(*accounts, accounts_file))
    std::cerr << "platform-sim: cannot keep the accounts in " << accounts_file.string() << "\n";
  if (values.count("demo") && !platform_sim::SaveMessages(*users, messages_file))
    std::cerr << "platform-sim: cannot keep the messages in " << messages_file.string() << "\n";
  return 0;
}
