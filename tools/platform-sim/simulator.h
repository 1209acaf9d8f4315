// The platform simulator: the web services on 127.0.0.1, one listener per service host.
// It records every request raw, answers with the request families' stateful defaults, and
// takes scripted replies per route for error tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/platform-sim/families/service_family.h"
#include "tools/platform-sim/recorded_request.h"
#include "tools/platform-sim/reply.h"
#include "tools/platform-sim/smtp_server.h"

namespace platform_sim {

struct SimulatorOptions {
  // Serve https with a fresh self-signed certificate (written to trusted_ca_file).
  bool tls = false;
  // Where the endpoint settings are written once every listener runs; empty: not written.
  std::filesystem::path settings_file;
  // Where the certificate goes when tls is on; empty: "platform-sim-ca.pem" beside the
  // settings file, else in the data root.
  std::filesystem::path trusted_ca_file;
  // An admin listener (plain http) for scripting and reading the records over HTTP.
  bool admin = false;
  // The folder the package service serves (see ServePackages).
  std::filesystem::path packages_folder;
  // Bytes a second that the package service's replies share; 0: no limit.
  std::uint64_t package_bytes_per_second = 0;
  // The first of kSimulatorPortCount fixed ports (the services in their table's order, then
  // the package service, the mail server and the admin listener); 0: free ports.
  int first_port = 0;
};

// How many ports a simulator with fixed ports takes, from its first one.
inline constexpr int kSimulatorPortCount = 15;

// The setting that names the package service (plain http, ending in "/").
inline constexpr const char* kPackageServiceSetting = "PackageServiceUrl";
// The VIP web seed: the same package files under the package service's "vip/", never paced.
inline constexpr const char* kVipWebSeedSetting = "VipWebSeedUrl";
// The package service's listener.
inline constexpr const char* kPackageService = "packages";

// The sender and the recipient that the mail settings name.
inline constexpr const char* kSimMailFrom = "feedback@platform-sim.test";
inline constexpr const char* kSimMailRecipient = "support@platform-sim.test";

class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Starts every listener; false (with nothing left running) on failure. Ignores SIGPIPE
  // for the process, as the TLS listeners write to sockets that clients may have closed.
  bool Start(const SimulatorOptions& options = {});
  // Why the last Start failed (e.g. "127.0.0.1:47810 (account) is taken"); empty after a
  // successful one.
  std::string error() const;
  // Stops every listener; delays and stalls in progress end at once.
  void Stop();

  // Serves the files of `folder` on the package service (torrents, pictures, the web seed);
  // an empty folder serves nothing. May be called at any time.
  void ServePackages(const std::filesystem::path& folder);
  // Paces the package service's replies together to `rate` bytes a second (0: no limit),
  // so that a person can watch a download, pause and resume it. May be called at any time.
  void SetPackageBandwidth(std::uint64_t rate);
  // The package service's URL ("http://127.0.0.1:<port>/"); empty before Start.
  std::string PackageUrl() const;

  // The mail server (STARTTLS offered when serving TLS); nullptr before Start.
  SmtpServer* Smtp() const;

  // Endpoint settings: setting name -> URL, plus "TrustedCaFile" when serving TLS, plus the
  // feedback mail settings of the mail server (with TLS also its account as at Start, the
  // password protected for the current user; without TLS it takes mail without a login).
  std::map<std::string, std::string> Settings() const;
  std::string SettingsJson() const;
  bool WriteSettingsFile(const std::filesystem::path& path) const;
  std::string Url(std::string_view setting) const;
  // "http://127.0.0.1:<port>" of a listener; empty for an unknown one.
  std::string BaseUrl(std::string_view service) const;
  int Port(std::string_view service) const;
  const std::filesystem::path& trusted_ca_file() const;
  std::string AdminUrl() const;

  // Scripted replies, taken before the families' routes.
  bool Script(std::string_view setting, const ScriptedReply& reply);
  void Script(const Route& route, const ScriptedReply& reply);
  void ClearScripts();
  // Lets every held reply go, and every one held later.
  void ReleaseHeldReplies();

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(const Route& route) const;
  std::vector<RecordedRequest> RequestsTo(std::string_view setting) const;
  void ClearRequests();
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Called with each request as it is recorded (on the listener's thread).
  void SetRequestListener(std::function<void(const RecordedRequest&)> listener);
  // Called with the log line of each request once it is answered (request_log.h), on the
  // listener's thread; nullptr: none.
  void SetRequestLog(std::function<void(const std::string& line)> log);

  // The request family of type F (to seed or read its state); nullptr when absent.
  template <class F>
  F* Family() const {
    for (ServiceFamily* family : families())
      if (auto* found = dynamic_cast<F*>(family)) return found;
    return nullptr;
  }

 private:
  std::vector<ServiceFamily*> families() const;

  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform_sim
