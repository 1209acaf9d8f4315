#include "tools/platform-sim/simulator.h"

#include <algorithm>
#include <csignal>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "tools/platform-sim/admin_server.h"
#include "tools/platform-sim/families/family_list.h"
#include "tools/platform-sim/listener.h"
#include "tools/platform-sim/package_service.h"
#include "tools/platform-sim/recorder.h"
#include "tools/platform-sim/request_log.h"
#include "tools/platform-sim/route_table.h"
#include "tools/platform-sim/script_book.h"
#include "tools/platform-sim/service_table.h"
#include "tools/platform-sim/site_pages.h"
#include "tools/platform-sim/tls_identity.h"
#include "tools/platform-sim/wire_format.h"
#include "webservices/feedback_mail_settings.h"
#include "webservices/service_endpoints.h"

namespace platform_sim {

class Simulator::Impl {
 public:
  // Routes are registered once, at construction, so they survive any number of Start and Stop
  // cycles.
  explicit Impl(Simulator& owner) : owner_(owner), families_(MakeServiceFamilies()) {
    for (const auto& family : families_) family->Register(routes_);
  }

  bool Start(const SimulatorOptions& options);
  void Stop();

  // Sleeps for duration unless the simulator stops first; false when it stopped.
  bool WaitUnlessStopping(std::chrono::milliseconds duration) {
    // The predicate makes a wake-up without a stop count as still sleeping, so the result is true
    // only when the full duration passes.
    std::unique_lock lock(stop_mutex_);
    return !stop_signal_.wait_for(lock, duration, [&] { return stopping_; });
  }
  // False when the simulator stops or `bound` passes first.
  bool WaitForRelease(std::chrono::milliseconds bound) {
    std::unique_lock lock(stop_mutex_);
    // wait_for gives the predicate's value: true when released or stopping. The trailing check
    // turns a stop into false. With a 5 s bound, a release after 2 s gives true; no release gives
    // false after 5 s.
    return stop_signal_.wait_for(lock, bound, [&] { return stopping_ || held_released_; }) && !stopping_;
  }

  void Handle(const std::string& service, const httplib::Request& request,
              httplib::Response& response);
  // Answers the request; the outcome for the log when it is not the response's status.
  std::optional<std::string> Answer(const std::string& service, const httplib::Request& request,
                                    httplib::Response& response);
  std::optional<std::string> Deliver(const ScriptedReply& script, const httplib::Request& request,
                                     httplib::Response& response);

  // Handed to families, the admin handler and settings writing, all of which need the public
  // interface.
  Simulator& owner_;
  std::vector<std::unique_ptr<ServiceFamily>> families_;
  RouteTable routes_;
  ScriptBook scripts_;
  Recorder recorder_;
  std::unique_ptr<TlsIdentity> tls_;
  std::filesystem::path trusted_ca_file_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::unique_ptr<Listener> admin_;
  PackageService packages_;
  std::unique_ptr<SmtpServer> smtp_;
  // Set only by a failing Start; cleared at the start of each one.
  std::string error_;
  // Computed once per Start from the mail server's password, then reused by every Settings call.
  std::string protected_mail_password_;

  std::mutex stop_mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  // Stays true from ReleaseHeldReplies until the next Start, so replies held later are released
  // immediately.
  bool held_released_ = false;

  std::mutex log_mutex_;
  // Read under log_mutex_ into a copy, so it can be replaced while requests are being logged.
  std::function<void(const std::string&)> log_;
};

namespace {

// The HTTP library does not see a request pipelined behind another on a kept-alive
// connection until its keep-alive time-out; a web seed pipelines its requests. So every
// package reply closes its connection and the next request comes on a new one at once.
constexpr std::size_t kPackageRequestsPerConnection = 1;

// Headers that the HTTP library adds to the request itself: never on the wire.
bool IsAddedByLibrary(const std::string& name) {
  // Only the exact upper-case spellings are matched.
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

// Headers are stored with their names passed through HeldHeaderName, while the body and target are
// kept as received.
RecordedRequest ToRecorded(const std::string& service, const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.service = service;
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.version = request.version;
  for (const auto& [name, value] : request.headers)
    if (!IsAddedByLibrary(name)) recorded.headers.emplace_back(HeldHeaderName(name), value);
  recorded.body = request.body;
  return recorded;
}

std::filesystem::path DefaultCaFile(const SimulatorOptions& options) {
  // Without a settings file, the folder of the default service endpoints file is used.
  const std::filesystem::path folder = options.settings_file.empty()
                                           ? webservices::DefaultServiceEndpointsPath().parent_path()
                                           : options.settings_file.parent_path();
  return folder / "platform-sim-ca.pem";
}

}  // namespace

bool Simulator::Impl::Start(const SimulatorOptions& options) {
  // Affects the whole process, not only this simulator.
  std::signal(SIGPIPE, SIG_IGN);
  error_.clear();
  // The n-th listener's port, and why it could not listen.
  int next_port = options.first_port;
  // With first_port 0 every listener asks for a free port. Otherwise ports are handed out in
  // creation order: with first_port 47800 the services take 47800 onward, then the package
  // service, the mail server and the admin listener take the next ones.
  auto port_for = [&]() { return options.first_port == 0 ? 0 : next_port++; };
  // Stops whatever has started so far before reporting, so a failed Start leaves nothing
  // listening.
  auto refused = [&](int port, const std::string& name) {
    error_ = port == 0 ? "cannot listen for " + name
                       : "127.0.0.1:" + std::to_string(port) + " (" + name + ") is taken";
    Stop();
    return false;
  };
  // The highest first port allowed is 65535 − 15 = 65520. Checking here comes before any state is
  // touched.
  if (options.first_port < 0 || options.first_port > 65535 - kSimulatorPortCount) {
    error_ = "the first port must lie between 1 and " + std::to_string(65535 - kSimulatorPortCount);
    return false;
  }
  // Clears the state of a previous run so that a Start without TLS does not keep an old identity
  // or CA path.
  tls_.reset();
  trusted_ca_file_.clear();
  {
    std::lock_guard lock(stop_mutex_);
    // Both flags reset so that a simulator stopped earlier can hold and delay replies again.
    stopping_ = false;
    held_released_ = false;
  }
  if (options.tls) {
    tls_ = TlsIdentity::Generate();
    trusted_ca_file_ = options.trusted_ca_file.empty() ? DefaultCaFile(options)
                                                       : options.trusted_ca_file;
    std::error_code ignored;
    // Any error in creating the folder is ignored here; a failed write below is what reports it.
    std::filesystem::create_directories(trusted_ca_file_.parent_path(), ignored);
    // Returns before any listener starts, so nothing is left to stop.
    if (!tls_ || !tls_->WriteCertificate(trusted_ca_file_)) return false;
  }
  for (const ServiceDefinition& definition : ServiceDefinitions()) {
    const std::string service(definition.service);
    // The service name is captured by value because the loop's string goes out of scope.
    auto listener = std::make_unique<Listener>(
        service, tls_.get(),
        [this, service](const httplib::Request& request, httplib::Response& response) {
          Handle(service, request, response);
        });
    const int port = port_for();
    // A listener that failed to start is destroyed here and never added to listeners_.
    if (!listener->Start(port)) return refused(port, service);
    listeners_.push_back(std::move(listener));
  }
  // Plain http even with TLS: the BitTorrent engine's web seed trusts no private authority.
  if (!options.packages_folder.empty()) packages_.SetFolder(options.packages_folder);
  // Always set, so a zero rate from the options also clears any limit from an earlier run.
  packages_.SetBytesPerSecond(options.package_bytes_per_second);
  auto packages = std::make_unique<Listener>(
      kPackageService, nullptr,
      [this](const httplib::Request& request, httplib::Response& response) {
        Handle(kPackageService, request, response);
      });
  packages->SetKeepAliveMaxCount(kPackageRequestsPerConnection);
  const int packages_port = port_for();
  if (!packages->Start(packages_port)) return refused(packages_port, kPackageService);
  listeners_.push_back(std::move(packages));
  smtp_ = std::make_unique<SmtpServer>(tls_.get());
  // The mail account's password goes over TLS only: without TLS the server takes mail
  // without a login and the settings name no account.
  smtp_->SetLoginRequired(tls_ != nullptr);
  smtp_->SetMailLog([this](const std::string& line) {
    // The log is copied under the lock and called outside it, so a slow log does not block
    // SetRequestLog or other requests.
    std::function<void(const std::string&)> log;
    {
      std::lock_guard lock(log_mutex_);
      log = log_;
    }
    if (log) log(line);
  });
  const int smtp_port = port_for();
  if (!smtp_->Start(smtp_port)) return refused(smtp_port, "mail");
  protected_mail_password_ = webservices::ProtectMailPassword(smtp_->password());
  // Families are told after the services, the package service and mail listen, but before the
  // admin listener and the settings file exist.
  for (const auto& family : families_) family->Started(owner_);
  if (options.admin) {
    admin_ = std::make_unique<Listener>(
        "admin", nullptr, [this](const httplib::Request& request, httplib::Response& response) {
          // The admin handler works on the public Simulator, not on Impl.
          HandleAdminRequest(owner_, request, response);
        });
    const int admin_port = port_for();
    if (!admin_->Start(admin_port)) return refused(admin_port, "admin");
  }
  // Written last, once every port is known, so a reader of the file only sees a simulator that has
  // started.
  if (!options.settings_file.empty() && !owner_.WriteSettingsFile(options.settings_file)) {
    error_ = "cannot write " + options.settings_file.string();
    Stop();
    return false;
  }
  return true;
}

void Simulator::Impl::Stop() {
  {
    std::lock_guard lock(stop_mutex_);
    // Set before notifying, under the same mutex as the waits, so no waiter misses it.
    stopping_ = true;
  }
  // Every waiting held, delayed or stalled reply returns false and finishes.
  stop_signal_.notify_all();
  if (admin_) admin_->Stop();
  for (auto& listener : listeners_) listener->Stop();
  if (smtp_) smtp_->Stop();
  // The mail server is stopped but kept, so Smtp() still returns it. Clearing listeners_ empties
  // BaseUrl, PackageUrl and Settings.
  admin_.reset();
  listeners_.clear();
}

void Simulator::Impl::Handle(const std::string& service, const httplib::Request& request,
                             httplib::Response& response) {
  // The time includes any hold, delay or stall inside Answer.
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::string> outcome = Answer(service, request, response);
  std::function<void(const std::string&)> log;
  {
    std::lock_guard lock(log_mutex_);
    log = log_;
  }
  // Without a log, no time is measured and no line is built.
  if (!log) return;
  const auto taken = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  // Uses Deliver's outcome text when there is one, else the status code, e.g. "404".
  log(RequestLogLine(service, request.method, request.target, outcome.value_or(std::to_string(response.status)), taken));
}

std::optional<std::string> Simulator::Impl::Answer(const std::string& service, const httplib::Request& request,
                                                   httplib::Response& response) {
  RecordedRequest recorded = ToRecorded(service, request);
  const std::string path(recorded.Path());
  // Recorded before any scripting or routing, so scripted, dropped and unanswered requests all
  // appear in the record.
  recorder_.Add(recorded);
  // Scripts are matched by service, path and body, and take precedence over both the package
  // service and the routes.
  if (std::optional<ScriptedReply> script = scripts_.Take(service, path, recorded.body))
    return Deliver(*script, request, response);
  if (service == kPackageService) {
    packages_.Serve(request, response);
    return std::nullopt;
  }
  if (const RouteTable::Handler* handler = routes_.Find(recorded)) {
    const Reply reply = (*handler)(recorded);
    response.status = reply.status;
    response.set_content(reply.body, reply.content_type.c_str());
    return std::nullopt;
  }
  // No route matched: an empty 404 body.
  response.status = 404;
  return std::nullopt;
}

std::optional<std::string> Simulator::Impl::Deliver(const ScriptedReply& script, const httplib::Request& request,
                                                    httplib::Response& response) {
  // A hold comes before a delay. A held reply waits at most script.stall for ReleaseHeldReplies;
  // if it is not released in time, or the simulator stops, the connection is dropped.
  if (script.held && !WaitForRelease(script.stall)) {
    DropConnection(request);
    return "dropped (held, not released)";
  }
  if (script.delay.count() > 0 && !WaitUnlessStopping(script.delay)) {
    DropConnection(request);
    return "dropped (stopping)";
  }
  switch (script.delivery) {
    case Delivery::Reply:
      response.status = script.status;
      response.set_content(script.body, script.content_type.c_str());
      return "scripted " + std::to_string(script.status);
    case Delivery::DropConnection:
      DropConnection(request);
      // DropConnection has already cut the socket; the status only fills in the response object.
      response.status = 500;  // never reaches the client
      return "scripted drop";
    case Delivery::PartialThenStall: {
      // Shared because the provider lambda may outlive this call. substr clamps: with
      // partial_bytes 500 and a 100-byte body, all 100 bytes are sent.
      auto partial = std::make_shared<std::string>(script.body.substr(0, script.partial_bytes));
      // Announce more than is sent, so that the client waits for the rest.
      const std::size_t announced = std::max(script.body.size(), partial->size() + 1);
      const std::chrono::milliseconds stall = script.stall;
      // The file is cut after partial_bytes: a range request gets the part it asked for
      // (206), of which only the bytes before the cut.
      response.status = script.status == 200 && request.ranges.size() == 1 ? 206 : script.status;
      response.set_content_provider(
          announced, script.content_type.c_str(),
          [this, partial, stall](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // Writes only the part of the requested window that lies before the cut. Past the cut,
            // nothing is written and the provider just stalls.
            if (offset < partial->size())
              sink.write(partial->data() + offset, std::min(length, partial->size() - offset));
            WaitUnlessStopping(stall);
            return false;  // closes the connection
          });
      return "scripted " + std::to_string(response.status) + " cut after " + std::to_string(partial->size()) + " bytes";
    }
    case Delivery::ChunkedThenStall: {
      auto partial = std::make_shared<std::string>(script.body.substr(0, script.partial_bytes));
      const std::chrono::milliseconds stall = script.stall;
      response.status = script.status;
      response.set_chunked_content_provider(
          script.content_type.c_str(),
          [this, partial, stall](std::size_t, httplib::DataSink& sink) {
            // The whole partial body goes out as one chunk, then the stall, then the connection
            // closes before the final chunk.
            if (!partial->empty()) sink.write(partial->data(), partial->size());
            WaitUnlessStopping(stall);
            return false;  // closes the connection
          });
      return "scripted " + std::to_string(script.status) + " chunked, cut after " + std::to_string(partial->size()) +
             " bytes";
    }
  }
  // Reached only for a Delivery value outside the cases above.
  return std::nullopt;
}

Simulator::Simulator() : impl_(std::make_unique<Impl>(*this)) {}

// Stops the listeners before Impl is destroyed, so no handler runs on a half-destroyed object.
Simulator::~Simulator() { Stop(); }

bool Simulator::Start(const SimulatorOptions& options) {
  // A second Start first stops everything from the first.
  Stop();
  return impl_->Start(options);
}

void Simulator::Stop() { impl_->Stop(); }

std::string Simulator::error() const { return impl_->error_; }

std::map<std::string, std::string> Simulator::Settings() const {
  std::map<std::string, std::string> settings;
  for (const ServiceDefinition& definition : ServiceDefinitions()) {
    // A service without a running listener gives an empty base and none of its settings.
    const std::string base = BaseUrl(definition.service);
    if (base.empty()) continue;
    for (std::string_view setting : definition.settings)
      settings[std::string(setting)] = base + "/" + std::string(EndpointPath(setting));
  }
  const std::string packages = PackageUrl();
  if (!packages.empty()) {
    settings[kPackageServiceSetting] = packages;
    // The package URL already ends in "/", so the VIP prefix is added without its first character.
    settings[kVipWebSeedSetting] = packages + std::string(PackageService::kVipPrefix.substr(1));
  }
  if (const std::string sites = BaseUrl(kSitesService); !sites.empty())
    for (const auto& [setting, url] : SiteSettings(sites)) settings[setting] = url;
  // Added only when some URL exists, i.e. while listeners run.
  if (impl_->tls_ && !settings.empty())
    settings[std::string(webservices::kTrustedCaFileSetting)] = impl_->trusted_ca_file_.string();
  // The mail settings depend on listeners_ being non-empty, because smtp_ is kept after Stop.
  if (impl_->smtp_ && !impl_->listeners_.empty()) {
    namespace ws = webservices;
    settings[std::string(ws::kFeedbackMailServer)] = "smtp://127.0.0.1";
    settings[std::string(ws::kFeedbackMailPort)] = std::to_string(impl_->smtp_->port());
    // Without TLS no user or password is named, matching the server taking mail without a login.
    if (impl_->tls_) {
      settings[std::string(ws::kFeedbackMailUser)] = impl_->smtp_->user();
      settings[std::string(ws::kFeedbackMailPassword)] = impl_->protected_mail_password_;
    }
    settings[std::string(ws::kFeedbackMailFrom)] = kSimMailFrom;
    settings[std::string(ws::kFeedbackMailRecipient)] = kSimMailRecipient;
  }
  return settings;
}

std::string Simulator::SettingsJson() const {
  Json::Value root(Json::objectValue);
  for (const auto& [name, value] : Settings()) root[name] = value;
  // One JSON line, followed by a newline.
  return ToJsonLine(root) + "\n";
}

bool Simulator::WriteSettingsFile(const std::filesystem::path& path) const {
  std::error_code error;
  // An error here is ignored; opening the temporary file then fails and returns false.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  std::filesystem::path temporary = path;
  // Written to a ".tmp" beside the target and renamed over it, so a reader sees the old file or
  // the whole new one, never a partial one.
  temporary += ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << SettingsJson();
    if (!file.flush()) return false;
  }
  // The rename overwrites the error code from create_directories, so only the rename's result is
  // returned.
  std::filesystem::rename(temporary, path, error);
  return !error;
}

std::string Simulator::Url(std::string_view setting) const {
  // Builds the whole settings map on each call.
  const auto settings = Settings();
  const auto found = settings.find(std::string(setting));
  return found != settings.end() ? found->second : std::string();
}

std::string Simulator::BaseUrl(std::string_view service) const {
  // Searches only the service and package listeners, so "admin" gives an empty URL; use AdminUrl
  // for it.
  for (const auto& listener : impl_->listeners_)
    if (listener->name() == service) return listener->BaseUrl();
  return {};
}

int Simulator::Port(std::string_view service) const {
  for (const auto& listener : impl_->listeners_)
    if (listener->name() == service) return listener->port();
  // -1 for an unknown service, or after Stop.
  return -1;
}

const std::filesystem::path& Simulator::trusted_ca_file() const {
  return impl_->trusted_ca_file_;
}

void Simulator::ServePackages(const std::filesystem::path& folder) {
  impl_->packages_.SetFolder(folder);
}

void Simulator::SetPackageBandwidth(std::uint64_t rate) { impl_->packages_.SetBytesPerSecond(rate); }

std::string Simulator::PackageUrl() const {
  const std::string base = BaseUrl(kPackageService);
  return base.empty() ? base : base + "/";
}

SmtpServer* Simulator::Smtp() const { return impl_->smtp_.get(); }

std::string Simulator::AdminUrl() const {
  return impl_->admin_ ? impl_->admin_->BaseUrl() : std::string();
}

bool Simulator::Script(std::string_view setting, const ScriptedReply& reply) {
  const std::optional<Route> route = RouteForSetting(setting);
  // An unknown setting adds no script and returns false.
  if (!route) return false;
  Script(*route, reply);
  return true;
}

void Simulator::Script(const Route& route, const ScriptedReply& reply) {
  impl_->scripts_.Add(route, reply);
}

void Simulator::ClearScripts() { impl_->scripts_.Clear(); }

void Simulator::ReleaseHeldReplies() {
  {
    std::lock_guard lock(impl_->stop_mutex_);
    // Set under stop_mutex_, so a wait that checks its predicate cannot miss the release.
    impl_->held_released_ = true;
  }
  impl_->stop_signal_.notify_all();
}

std::vector<RecordedRequest> Simulator::Requests() const { return impl_->recorder_.All(); }

std::vector<RecordedRequest> Simulator::RequestsTo(const Route& route) const {
  std::vector<RecordedRequest> matching;
  // Filters a copy of every record by exact service and path, and moves each match out of that
  // copy.
  for (RecordedRequest& request : impl_->recorder_.All())
    if (request.service == route.service && request.Path() == route.path)
      matching.push_back(std::move(request));
  return matching;
}

std::vector<RecordedRequest> Simulator::RequestsTo(std::string_view setting) const {
  const std::optional<Route> route = RouteForSetting(setting);
  // An unknown setting gives an empty list.
  return route ? RequestsTo(*route) : std::vector<RecordedRequest>();
}

void Simulator::ClearRequests() { impl_->recorder_.Clear(); }

bool Simulator::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->recorder_.WaitForCount(count, timeout);
}

void Simulator::SetRequestListener(std::function<void(const RecordedRequest&)> listener) {
  impl_->recorder_.SetListener(std::move(listener));
}

void Simulator::SetRequestLog(std::function<void(const std::string& line)> log) {
  std::lock_guard lock(impl_->log_mutex_);
  impl_->log_ = std::move(log);
}

std::vector<ServiceFamily*> Simulator::families() const {
  std::vector<ServiceFamily*> families;
  for (const auto& family : impl_->families_) families.push_back(family.get());
  return families;
}

}  // namespace platform_sim
