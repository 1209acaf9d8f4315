#include "platform/bt/session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>

#include <cerrno>

#include <glog/logging.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/address.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <libtorrent/write_resume_data.hpp>

#include "platform/bt/close_on_exec.h"
#include "platform/bt/disk_back_end.h"
#include "platform/bt/resume_file.h"
#include "platform/bt/web_seed_watch.h"

namespace bt {
namespace fs = std::filesystem;
namespace {

constexpr auto kResumeSaveTimeout = std::chrono::seconds(10);
constexpr auto kRemoveTimeout = std::chrono::seconds(30);
constexpr auto kAlertWait = std::chrono::milliseconds(100);
// libtorrent hands out limited bandwidth once a tick (every 500 ms by default). A connection
// asks for all the bytes it has requested and not yet received, and a web seed requests up
// to 16 MiB in one range; under a download limit that amount is granted in one piece, once
// it is all there or after 20 ticks, and the connection reads nothing meanwhile: 10 s at the
// default tick (a limited web seed download stood still that long, then came in a burst),
// 2 s at this one.
constexpr int kTickMilliseconds = 100;

// A write that found no space (or no quota) left on the disk.
bool IsDiskFull(const lt::error_code& ec) {
  return ec == boost::system::errc::no_space_on_device ||
         ((ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category()) &&
          ec.value() == EDQUOT);
}

// Free bytes for this user on the file system of `folder`; nullopt when it cannot be told.
std::optional<std::uint64_t> FreeBytes(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// `file_failed`: a disk operation failed (libtorrent would only switch to upload mode and
// retry much later; the layer stops the download and reports the error instead).
int TranslateState(const lt::torrent_status& status, bool file_failed) {
  if (status.errc || file_failed) return kStateError;
  switch (status.state) {
    case lt::torrent_status::finished: return kStateFinished;
    case lt::torrent_status::seeding: return kStateSeeding;
    default: break;
  }
  if (status.flags & lt::torrent_flags::paused) return kStatePaused;
  switch (status.state) {
    case lt::torrent_status::checking_files:
    case lt::torrent_status::checking_resume_data: return kStateChecking;
    case lt::torrent_status::downloading_metadata: return kStateMetadata;
    default: return kStateDownloading;
  }
}

// Payload bytes moved since the download was added. libtorrent adds to its all-time counters
// only once a second, so a download that finished (or is released) within the second would
// count nothing; the counter since the last resume is exact and is taken when it is larger.
std::uint64_t BytesThisRun(std::int64_t all_time, std::int64_t all_time_at_start,
                           std::int64_t since_resume) {
  return static_cast<std::uint64_t>(
      std::max<std::int64_t>({0, all_time - all_time_at_start, since_resume}));
}

bool IsHttpUrl(const std::string& url) {
  auto starts = [&](const char* prefix) { return url.rfind(prefix, 0) == 0; };
  return starts("http://") || starts("https://");
}

// libtorrent puts peers of local networks (loopback included) in a class of their own that no
// rate limit reaches; they stay in it (for its unchoke rules) and join the global class too,
// so the session's limits hold for every peer and web seed.
lt::ip_filter PeerClassesWithLimits() {
  const std::uint32_t global = 1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
  const std::uint32_t local = 1u << static_cast<std::uint32_t>(lt::session::local_peer_class_id);
  struct Range {
    const char* first;
    const char* last;
    std::uint32_t classes;
  };
  static const Range kRanges[] = {
      {"0.0.0.0", "255.255.255.255", global},
      {"10.0.0.0", "10.255.255.255", global | local},
      {"172.16.0.0", "172.31.255.255", global | local},
      {"192.168.0.0", "192.168.255.255", global | local},
      {"169.254.0.0", "169.254.255.255", global | local},
      {"127.0.0.0", "127.255.255.255", global | local},
      {"::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", global},
      {"fc00::", "fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", global | local},
      {"fe80::", "febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", global | local},
      {"::1", "::1", global | local},
  };
  lt::ip_filter filter;
  for (const Range& range : kRanges) {
    filter.add_rule(lt::make_address(range.first), lt::make_address(range.last), range.classes);
  }
  return filter;
}

}  // namespace

struct Download {
  Handle id = 0;
  lt::torrent_handle handle;
  lt::info_hash_t hashes;
  fs::path status_folder;
  std::int64_t all_time_download_at_start = 0;
  std::int64_t all_time_upload_at_start = 0;
  // Guarded by Session::Impl::mutex.
  int resume_saves = 0;
  bool discard_resume = false;
  bool removed = false;
  bool delete_done = false;
  std::string error;
  bool disk_full = false;  // the error is a full disk: resumed once there is space
  lt::time_point resumed_at{};  // the last resume in error; errors raised before it are stale
  std::shared_ptr<WebSeedWatch> web_seeds = std::make_shared<WebSeedWatch>();
  std::atomic<bool> executables_marked{false};
};

namespace {

// The disk layer creates every file without execute bits. Once a download is complete, the
// files that the torrent marks executable (attribute "x") get the execute bits of their read
// bits, so that a downloaded program can be started.
void MarkExecutables(Download& download, int state) {
  if (state != kStateFinished && state != kStateSeeding) return;
  if (download.executables_marked.exchange(true)) return;
  try {
    const auto torrent = download.handle.torrent_file();
    if (!torrent) return;
    const fs::path save_path = download.handle.status(lt::torrent_handle::query_save_path).save_path;
    const lt::file_storage& files = torrent->files();
    for (const lt::file_index_t index : files.file_range()) {
      if (files.pad_file_at(index) || !(files.file_flags(index) & lt::file_storage::flag_executable))
        continue;
      const fs::path path = save_path / files.file_path(index);
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      ::chmod(path.c_str(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2));
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

struct Session::Impl {
  Settings settings;
  std::unique_ptr<lt::session> session;
  std::thread alert_thread;
  std::atomic<bool> stop_alerts{false};
  std::atomic<bool> running{false};
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::map<Handle, std::shared_ptr<Download>> downloads;
  // Live downloads and those being removed, for the alerts.
  std::map<lt::info_hash_t, std::shared_ptr<Download>> by_hash;
  Handle next_id = 1;
  std::chrono::steady_clock::time_point next_space_check{};  // alert thread only

  std::shared_ptr<Download> Find(Handle handle) {
    std::lock_guard lock(mutex);
    auto it = downloads.find(handle);
    return it == downloads.end() ? nullptr : it->second;
  }

  std::shared_ptr<Download> FindByHash(const lt::info_hash_t& hashes) {
    auto it = by_hash.find(hashes);
    return it == by_hash.end() ? nullptr : it->second;
  }

  void ApplySettings(const lt::settings_pack& pack) {
    if (running) session->apply_settings(pack);
  }

  void AlertLoop() {
    std::vector<lt::alert*> alerts;
    while (!stop_alerts) {
      if (session->wait_for_alert(kAlertWait) != nullptr) {
        session->pop_alerts(&alerts);
        for (lt::alert* alert : alerts) OnAlert(alert);
      }
      ReAddWaitingWebSeeds();
      if (const auto now = std::chrono::steady_clock::now(); now >= next_space_check) {
        next_space_check = now + std::clamp<std::chrono::milliseconds>(settings.free_space_check_interval,
                                                                        std::chrono::milliseconds(100),
                                                                        std::chrono::minutes(10));
        ResumeWhereSpaceReturned();
      }
    }
  }

  // Downloads stopped by a full disk go on once the rest of them fits on it.
  void ResumeWhereSpaceReturned() {
    std::vector<std::shared_ptr<Download>> waiting;
    {
      std::lock_guard lock(mutex);
      for (auto& [id, download] : downloads)
        if (download->disk_full && !download->error.empty()) waiting.push_back(download);
    }
    for (const auto& download : waiting) {
      lt::torrent_status status;
      try {
        status = download->handle.status(lt::torrent_handle::query_save_path | lt::torrent_handle::query_name);
      } catch (const std::exception&) {
        continue;
      }
      const std::optional<std::uint64_t> free = FreeBytes(status.save_path);
      const std::uint64_t rest =
          static_cast<std::uint64_t>(std::max<std::int64_t>(status.total_wanted - status.total_wanted_done, 1));
      if (!free || *free < rest) continue;
      {
        std::lock_guard lock(mutex);
        if (!download->disk_full || download->error.empty()) continue;  // resumed meanwhile
        if (!ResumeLocked(*download)) continue;
      }
      LOG(INFO) << "download " << status.name << " resumed: the disk of " << status.save_path << " has " << *free
                << " bytes free again, " << rest << " needed";
    }
  }

  // Clears the error and resumes (these calls only queue work for libtorrent); under `mutex`,
  // so that the error's pause cannot overtake it.
  static bool ResumeLocked(Download& download) {
    try {
      download.error.clear();
      download.disk_full = false;
      download.resumed_at = lt::clock_type::now();
      download.handle.clear_error();
      download.handle.unset_flags(lt::torrent_flags::upload_mode);
      // Pieces whose writes failed are found again by a check of the files.
      download.handle.force_recheck();
      download.handle.resume();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  void ReAddWaitingWebSeeds() {
    std::vector<std::shared_ptr<Download>> list;
    {
      std::lock_guard lock(mutex);
      for (auto& [id, download] : downloads) list.push_back(download);
    }
    for (const auto& download : list) download->web_seeds->ReAddDue(download->handle);
  }

  void OnAlert(lt::alert* alert) {
    if (auto* saved = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
      std::shared_ptr<Download> download;
      bool discard = true;
      bool in_error = false;
      {
        std::lock_guard lock(mutex);
        download = FindByHash(saved->params.info_hashes);
        if (download) discard = download->discard_resume;
        if (download) in_error = !download->error.empty();
      }
      if (download && !discard && !download->status_folder.empty()) {
        // The stop after a disk error (upload mode, the pause) is not kept: a download added
        // again tries to write again. Web seeds come from the torrent and the caller each time.
        lt::add_torrent_params params = saved->params;
        params.flags &= ~lt::torrent_flags::upload_mode;
        if (in_error) params.flags &= ~lt::torrent_flags::paused;
        params.url_seeds.clear();
        params.http_seeds.clear();
        WriteFileAtomically(ResumeFileOf(download->status_folder, download->hashes),
                            lt::write_resume_data_buf(params));
      }
      CountResumeSave(download);
    } else if (auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
      std::shared_ptr<Download> download;
      {
        std::lock_guard lock(mutex);
        for (auto& [hashes, candidate] : by_hash) {
          if (candidate->handle == failed->handle) download = candidate;
        }
      }
      CountResumeSave(download);
    } else if (auto* removed = lt::alert_cast<lt::torrent_removed_alert>(alert)) {
      std::lock_guard lock(mutex);
      if (auto download = FindByHash(removed->info_hashes)) download->removed = true;
      changed.notify_all();
    } else if (auto* deleted = lt::alert_cast<lt::torrent_deleted_alert>(alert)) {
      MarkDeleted(deleted->info_hashes);
    } else if (auto* delete_failed = lt::alert_cast<lt::torrent_delete_failed_alert>(alert)) {
      MarkDeleted(delete_failed->info_hashes);
    } else if (auto* file_error = lt::alert_cast<lt::file_error_alert>(alert)) {
      RecordError(file_error->handle, file_error->message(), IsDiskFull(file_error->error), file_error->timestamp());
    } else if (auto* torrent_error = lt::alert_cast<lt::torrent_error_alert>(alert)) {
      RecordError(torrent_error->handle, torrent_error->message(), IsDiskFull(torrent_error->error),
                  torrent_error->timestamp());
    } else if (auto* finished = lt::alert_cast<lt::torrent_finished_alert>(alert)) {
      // A finished download started again must not be checked piece by piece.
      try {
        finished->handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
      } catch (const std::exception&) {
      }
    }
  }

  void CountResumeSave(const std::shared_ptr<Download>& download) {
    if (!download) return;
    std::lock_guard lock(mutex);
    ++download->resume_saves;
    changed.notify_all();
  }

  void MarkDeleted(const lt::info_hash_t& hashes) {
    std::lock_guard lock(mutex);
    if (auto download = FindByHash(hashes)) download->delete_done = true;
    changed.notify_all();
  }

  // `raised` is when the error happened: an error of a write that failed before the last resume
  // in error (its alert still queued then) does not stop the resumed download again. The pause
  // is asked under the lock, so that it cannot overtake a resume asked meanwhile.
  void RecordError(const lt::torrent_handle& handle, const std::string& message, bool disk_full,
                   lt::time_point raised) {
    bool first = false;
    {
      std::lock_guard lock(mutex);
      for (auto& [id, download] : downloads) {
        if (download->handle != handle) continue;
        if (raised < download->resumed_at) return;
        if (!download->error.empty()) continue;
        first = true;
        download->error = message;  // the first cause, which later errors follow from
        download->disk_full = disk_full;
      }
      try {
        handle.pause();  // asynchronous: libtorrent only queues it
      } catch (const std::exception&) {
      }
    }
    if (first) {
      std::string name;
      try {
        name = handle.status(lt::torrent_handle::query_name).name;
      } catch (const std::exception&) {
      }
      if (disk_full)
        LOG(ERROR) << "download " << name << " stopped: the disk is full (" << message
                   << "); it goes on by itself once there is space";
      else
        LOG(ERROR) << "download " << name << " stopped: " << message;
    }
  }

  bool HasError(const std::shared_ptr<Download>& download) {
    std::lock_guard lock(mutex);
    return !download->error.empty();
  }

  // Asks for resume data and waits for it to be written (or to fail).
  void SaveResumeAndWait(const std::vector<std::shared_ptr<Download>>& list) {
    std::vector<int> before;
    std::vector<bool> asked;
    {
      std::lock_guard lock(mutex);
      for (const auto& download : list) before.push_back(download->resume_saves);
    }
    for (const auto& download : list) {
      bool ok = !download->status_folder.empty();
      if (ok) {
        try {
          download->handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
        } catch (const std::exception&) {
          ok = false;
        }
      }
      asked.push_back(ok);
    }
    std::unique_lock lock(mutex);
    changed.wait_for(lock, kResumeSaveTimeout, [&] {
      for (size_t i = 0; i < list.size(); ++i) {
        if (asked[i] && list[i]->resume_saves == before[i]) return false;
      }
      return true;
    });
  }
};

Session::Session(const Settings& settings) : impl_(std::make_unique<Impl>()) {
  MakeLibtorrentDescriptorsCloseOnExec();
  impl_->settings = settings;
  lt::settings_pack pack;
  pack.set_str(lt::settings_pack::listen_interfaces, settings.listen_interfaces);
  if (!settings.outgoing_interfaces.empty())
    pack.set_str(lt::settings_pack::outgoing_interfaces, settings.outgoing_interfaces);
  pack.set_bool(lt::settings_pack::enable_dht, false);
  pack.set_bool(lt::settings_pack::enable_lsd, settings.local_discovery);
  pack.set_bool(lt::settings_pack::enable_upnp, settings.upnp);
  pack.set_bool(lt::settings_pack::enable_natpmp, settings.natpmp);
  // Outgoing connections over TCP: libtorrent tries uTP first otherwise, several times
  // slower here. Peers that connect over uTP are still accepted.
  pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
  pack.set_int(lt::settings_pack::tick_interval, kTickMilliseconds);
  std::string agent = settings.user_agent;
  if (!settings.pool_name.empty()) agent += " " + settings.pool_name;
  pack.set_str(lt::settings_pack::user_agent, agent);
  pack.set_int(lt::settings_pack::alert_mask, lt::alert_category::status |
                                                  lt::alert_category::error |
                                                  lt::alert_category::storage);
  lt::session_params params(std::move(pack));
  // Mapped files where their space is reserved up front, plain reads and writes elsewhere:
  // a full disk becomes a file error, never a SIGBUS in a mapping.
  params.disk_io_constructor = ReservingDiskIo;
  try {
    impl_->session = std::make_unique<lt::session>(std::move(params));
    impl_->session->set_peer_class_filter(PeerClassesWithLimits());
  } catch (const std::exception&) {
    return;
  }
  impl_->running = true;
  impl_->alert_thread = std::thread([this] { impl_->AlertLoop(); });
}

Session::~Session() { PreShutdown(); }

bool Session::IsRunning() const { return impl_->running; }

void Session::PreShutdown() {
  if (!impl_->running.exchange(false)) return;
  std::vector<std::shared_ptr<Download>> all;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& [id, download] : impl_->downloads) all.push_back(download);
    impl_->downloads.clear();
  }
  impl_->session->pause();
  impl_->SaveResumeAndWait(all);
  impl_->stop_alerts = true;
  impl_->alert_thread.join();
  impl_->session.reset();
  std::lock_guard lock(impl_->mutex);
  impl_->by_hash.clear();
}

bool Session::StartDht() {
  if (!impl_->running || !impl_->settings.dht) return false;
  lt::settings_pack pack;
  pack.set_bool(lt::settings_pack::enable_dht, true);
  impl_->ApplySettings(pack);
  return true;
}

void Session::SetDownloadSpeedLimit(int bytes_per_second) {
  const int limit = std::max(bytes_per_second, 0);
  const int before = DownloadSpeedLimit();
  lt::settings_pack pack;
  pack.set_int(lt::settings_pack::download_rate_limit, limit);
  impl_->ApplySettings(pack);
  // A running web-seed connection would first use up the bandwidth granted under the old
  // limit (or none, then its whole range): under a tighter one the connections start again,
  // after the settings are applied (both are queued to the network thread).
  if (limit == 0 || (before != 0 && limit >= before)) return;
  std::lock_guard lock(impl_->mutex);
  for (auto& [id, download] : impl_->downloads) download->web_seeds->RestartConnections();
}

void Session::SetUploadSpeedLimit(int bytes_per_second) {
  lt::settings_pack pack;
  pack.set_int(lt::settings_pack::upload_rate_limit, bytes_per_second > 0 ? bytes_per_second : 0);
  impl_->ApplySettings(pack);
}

int Session::DownloadSpeedLimit() const {
  if (!impl_->running) return 0;
  return impl_->session->get_settings().get_int(lt::settings_pack::download_rate_limit);
}

int Session::UploadSpeedLimit() const {
  if (!impl_->running) return 0;
  return impl_->session->get_settings().get_int(lt::settings_pack::upload_rate_limit);
}

int Session::ListenPort() const {
  if (!impl_->running) return 0;
  return impl_->session->listen_port();
}

Handle Session::AddDownloader(const fs::path& torrent_file, const fs::path& save_folder,
                              const fs::path& status_folder, const DownloaderOptions& options) {
  if (!impl_->running || save_folder.empty()) return 0;
  lt::error_code ec;
  auto info = std::make_shared<lt::torrent_info>(torrent_file.string(), ec);
  if (ec || !info->is_valid()) return 0;

  lt::add_torrent_params params;
  if (!status_folder.empty()) {
    if (auto bytes = ReadWholeFile(ResumeFileOf(status_folder, info->info_hashes()))) {
      lt::error_code resume_ec;
      lt::add_torrent_params resumed = lt::read_resume_data(*bytes, resume_ec);
      if (!resume_ec && resumed.info_hashes == info->info_hashes()) params = std::move(resumed);
    }
  }
  // The torrent's web seeds (and those the caller adds) replace any a resume file names, and
  // a disk error's upload mode stored by an earlier run does not stall the download.
  params.url_seeds.clear();
  params.http_seeds.clear();
  params.flags &= ~(lt::torrent_flags::override_web_seeds | lt::torrent_flags::upload_mode);
  params.ti = info;
  params.save_path = save_folder.string();
  // Every file at its full size when the download starts (see disk_back_end.h).
  params.storage_mode = lt::storage_mode_allocate;
  params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
  params.flags |= lt::torrent_flags::duplicate_is_error;
  if (options.start_paused) params.flags |= lt::torrent_flags::paused;

  auto download = std::make_shared<Download>();
  download->hashes = info->info_hashes();
  download->status_folder = status_folder;
  params.extensions.push_back(WebSeedWatch::Extension(download->web_seeds, impl_->session->get_context()));
  {
    // Registered before the add, so that no alert of the new download is missed.
    std::lock_guard lock(impl_->mutex);
    if (impl_->by_hash.count(download->hashes) != 0) return 0;
    impl_->by_hash[download->hashes] = download;
  }
  lt::torrent_handle added;
  std::int64_t download_at_start = 0;
  std::int64_t upload_at_start = 0;
  try {
    added = impl_->session->add_torrent(std::move(params), ec);
    if (!ec && added.is_valid()) {
      lt::torrent_status status = added.status({});
      download_at_start = status.all_time_download;
      upload_at_start = status.all_time_upload;
    }
  } catch (const std::exception&) {
    ec = lt::errors::invalid_torrent_handle;
  }
  std::lock_guard lock(impl_->mutex);
  if (ec || !added.is_valid()) {
    impl_->by_hash.erase(download->hashes);
    return 0;
  }
  download->handle = added;
  download->all_time_download_at_start = download_at_start;
  download->all_time_upload_at_start = upload_at_start;
  download->id = impl_->next_id++;
  impl_->downloads[download->id] = download;
  return download->id;
}

bool Session::Pause(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return false;
  try {
    download->handle.unset_flags(lt::torrent_flags::auto_managed);
    download->handle.pause();
    if (!download->status_folder.empty())
      download->handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Session::Resume(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return false;
  try {
    download->handle.resume();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Session::ResumeInError(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return false;
  std::lock_guard lock(impl_->mutex);
  return Impl::ResumeLocked(*download);
}

bool Session::WaitsForDiskSpace(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return false;
  std::lock_guard lock(impl_->mutex);
  return download->disk_full && !download->error.empty();
}

bool Session::IsPaused(Handle handle) { return GetState(handle) == kStatePaused; }

int Session::GetState(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return kStateNone;
  try {
    const int state = TranslateState(download->handle.status({}), impl_->HasError(download));
    MarkExecutables(*download, state);
    return state;
  } catch (const std::exception&) {
    return kStateNone;
  }
}

bool Session::GetInfo(Handle handle, DownloaderInfo& info) {
  auto download = impl_->Find(handle);
  if (!download) return false;
  lt::torrent_status status;
  std::vector<lt::peer_info> peers;
  int limit = 0;
  int pieces = 0;
  try {
    status = download->handle.status();
    download->handle.get_peer_info(peers);
    limit = download->handle.download_limit();
    if (auto file = download->handle.torrent_file()) pieces = file->num_pieces();
  } catch (const std::exception&) {
    return false;
  }
  info = DownloaderInfo{};
  info.state = TranslateState(status, impl_->HasError(download));
  MarkExecutables(*download, info.state);
  info.connected_peers = status.num_peers;
  info.download_limit = limit > 0 ? limit : 0;
  info.connected_seeds = status.num_seeds;
  // libtorrent's rates are running averages that fall off slowly after a pause: a paused
  // download moves nothing.
  const bool moving = info.state != kStatePaused;
  info.download_rate = moving ? static_cast<std::uint32_t>(std::max(0, status.download_payload_rate)) : 0;
  info.upload_rate = moving ? static_cast<std::uint32_t>(std::max(0, status.upload_payload_rate)) : 0;
  info.percent = static_cast<float>(status.progress_ppm) / 10000.0f;
  info.total_pieces = pieces;
  info.done_pieces = status.num_pieces;
  info.progress_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, status.total_wanted_done));
  info.uploaded_bytes = BytesThisRun(status.all_time_upload, download->all_time_upload_at_start,
                                     status.total_payload_upload);
  info.total_wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(0, status.total_wanted));
  info.failed_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, status.total_failed_bytes));
  info.downloaded_bytes = BytesThisRun(status.all_time_download,
                                       download->all_time_download_at_start,
                                       status.total_payload_download);
  info.redundant_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, status.total_redundant_bytes));
  info.listed_peers = status.list_peers;
  info.listed_seeds = status.list_seeds;

  // Bytes from HTTP sources: the open web-seed connections' payload and what the closed ones
  // moved (a connection leaves the peer list in the same step in which it is counted closed).
  std::uint64_t web_seed_bytes = download->web_seeds->ClosedConnectionBytes();
  for (const lt::peer_info& peer : peers) {
    if (peer.connection_type != lt::peer_info::web_seed &&
        peer.connection_type != lt::peer_info::http_seed) {
      continue;
    }
    ++info.web_seeds;
    web_seed_bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(0, peer.total_download));
  }
  info.peer_bytes = info.downloaded_bytes > web_seed_bytes ? info.downloaded_bytes - web_seed_bytes : 0;
  return true;
}

std::uint64_t Session::TotalFileSize(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return 0;
  try {
    auto file = download->handle.torrent_file();
    return file ? static_cast<std::uint64_t>(file->total_size()) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::string Session::ErrorText(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return {};
  try {
    lt::torrent_status status = download->handle.status({});
    std::lock_guard lock(impl_->mutex);
    if (!download->error.empty()) return download->error;
    return status.errc ? status.errc.message() : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

bool Session::AddHttpDownload(Handle handle, const std::string& url) {
  if (!IsHttpUrl(url)) return false;
  auto download = impl_->Find(handle);
  if (!download) return false;
  try {
    download->handle.add_url_seed(url);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> Session::HttpConnections(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return {};
  try {
    std::set<std::string> seeds = download->handle.url_seeds();
    for (std::string& url : download->web_seeds->Waiting()) seeds.insert(std::move(url));
    return {seeds.begin(), seeds.end()};
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<std::string> Session::FailingWebSeeds(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return {};
  return download->web_seeds->Waiting();
}

bool Session::ConnectPeer(Handle handle, const std::string& address, int port) {
  auto download = impl_->Find(handle);
  if (!download || port <= 0 || port > 65535) return false;
  lt::error_code ec;
  lt::address ip = lt::make_address(address, ec);
  if (ec) return false;
  try {
    download->handle.connect_peer(lt::tcp::endpoint(ip, static_cast<std::uint16_t>(port)));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Session::Release(Handle handle, int flags) {
  std::shared_ptr<Download> download;
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->downloads.find(handle);
    if (it == impl_->downloads.end()) return false;
    download = it->second;
    impl_->downloads.erase(it);
  }
  const bool delete_files = flags == kReleaseDeleteFiles || flags == kReleaseDeleteFilesAndStatus;
  if (delete_files) {
    std::lock_guard lock(impl_->mutex);
    download->discard_resume = true;
  } else {
    impl_->SaveResumeAndWait({download});
  }
  lt::remove_flags_t remove_flags{};
  if (delete_files) remove_flags = lt::session::delete_files | lt::session::delete_partfile;
  bool asked = true;
  try {
    impl_->session->remove_torrent(download->handle, remove_flags);
  } catch (const std::exception&) {
    asked = false;
  }
  bool removed = false;
  {
    std::unique_lock lock(impl_->mutex);
    if (asked) {
      impl_->changed.wait_for(lock, kRemoveTimeout, [&] {
        return download->removed && (!delete_files || download->delete_done);
      });
    }
    removed = download->removed;
    impl_->by_hash.erase(download->hashes);
  }
  if (delete_files && !download->status_folder.empty()) {
    std::error_code ec;
    fs::remove(ResumeFileOf(download->status_folder, download->hashes), ec);
    // Removes the status folder only when nothing else is left in it.
    if (flags == kReleaseDeleteFilesAndStatus) fs::remove(download->status_folder, ec);
  }
  return removed;
}

}  // namespace bt
