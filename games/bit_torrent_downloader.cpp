/*
 * Drives one transfer in the shared BitTorrent engine session, identified by handle_, where 0
 * means none. Start adds the transfer. RefreshInfo copies the engine's counters into infoLog_ and
 * also accumulates maxima and per-call counters. Poll judges only by that cached state, so it
 * reflects the last RefreshInfo or TakeCounters. Release ends the transfer, runs the log callback
 * and clears the handle, after which the accessors return 0. StateText, TotalSize and the
 * connection queries ask the engine directly instead.
 */
#include "games/bit_torrent_downloader.h"

#include "games/status_folder.h"
#include "platform/bt/engine.h"
#include "platform/win/code_page.h"

namespace games {
namespace {

// Each RefreshInfo call whose download rate is below this adds one to lowSpeedTime.
constexpr unsigned int kLowSpeedBytes = 102400;

}  // namespace

BitTorrentDownLoader::~BitTorrentDownLoader() {
  // Mode 0 keeps the downloaded files.
  if (handle_ != 0) Release(0);
}

bool BitTorrentDownLoader::Start(const std::wstring& saveFolder, const std::wstring& statusFolder) {
  if (saveFolder.empty()) return false;
  // A second Start while a transfer is live adds nothing and still reports success.
  if (handle_ != 0) return true;  // one transfer per downloader
  bt::Session* kit = bt::Engine();
  const auto torrent = HostPathOf(source_);
  const auto save = HostPathOf(saveFolder);
  if (kit == nullptr || !torrent || !save) return false;
  // The status folder keeps the resume data, so a download started again is not rechecked.
  const auto status = HostPathOf(statusFolder);
  // A status folder without a host path is passed as an empty path.
  handle_ = kit->AddDownloader(*torrent, *save, status.value_or(std::filesystem::path()));
  return handle_ != 0;
}

// Mode 0 keeps files, 1 deletes them, 2 deletes them and the status data. Returns 1 only when the
// engine release succeeds. Any other mode skips the engine but still runs the callback and clears
// the handle.
int BitTorrentDownLoader::Release(int mode) {
  if (handle_ == 0) return 0;
  int result = 0;
  static constexpr int kFlags[] = {bt::kReleaseKeepFiles, bt::kReleaseDeleteFiles,
                                   bt::kReleaseDeleteFilesAndStatus};
  if (mode >= 0 && mode <= 2) {
    // The statistics record gets the last counters while the engine still has the transfer.
    TakeCounters();
    bt::Session* kit = bt::Engine();
    result = kit != nullptr && kit->Release(handle_, kFlags[mode]) ? 1 : 0;
  }
  RunInfoLogCallback();
  handle_ = 0;
  return result;
}

bool BitTorrentDownLoader::IsPaused() {
  bt::Session* kit = bt::Engine();
  return handle_ != 0 && kit != nullptr && kit->IsPaused(handle_);
}

void BitTorrentDownLoader::Pause() {
  bt::Session* kit = bt::Engine();
  if (handle_ != 0 && kit != nullptr && !kit->IsPaused(handle_)) kit->Pause(handle_);
}

void BitTorrentDownLoader::Resume() {
  bt::Session* kit = bt::Engine();
  if (handle_ == 0 || kit == nullptr) return;
  if (kit->GetState(handle_) == bt::kStateError) {
    kit->ResumeInError(handle_);
  } else if (kit->IsPaused(handle_)) {
    kit->Resume(handle_);
  }
}

int BitTorrentDownLoader::Poll(bool autoRelease) {
  if (handle_ == 0) return kPollNotStarted;
  switch (infoLog_.state) {
    case bt::kStateFinished:
    case bt::kStateSeeding:
      // The transfer is released keeping its files, and the call still reports finished.
      if (autoRelease) Release(0);
      return kPollFinished;
    case bt::kStateError: return kPollError;
    default: return kPollRunning;
  }
}

void BitTorrentDownLoader::RefreshInfo() {
  bt::DownloaderInfo info;
  if (!ReadKitInfo(info)) return;
  DownloadInfoLog& log = infoLog_;
  // Maxima and counters are updated before CopyKitInfo overwrites the current values.
  // downloadSeconds and lowSpeedTime count calls, not measured time.
  if (info.download_rate > log.maxSpeed) log.maxSpeed = info.download_rate;
  if (info.upload_rate > log.maxUploadSpeed) log.maxUploadSpeed = info.upload_rate;
  if (info.state == bt::kStateDownloading) ++log.downloadSeconds;
  if (info.download_rate < kLowSpeedBytes) ++log.lowSpeedTime;
  CopyKitInfo(info);
}

// Only the current counters are copied; maxima and per-call counters are left alone.
void BitTorrentDownLoader::TakeCounters() {
  bt::DownloaderInfo info;
  if (ReadKitInfo(info)) CopyKitInfo(info);
}

bool BitTorrentDownLoader::ReadKitInfo(bt::DownloaderInfo& info) {
  bt::Session* kit = bt::Engine();
  return handle_ != 0 && kit != nullptr && kit->GetInfo(handle_, info);
}

void BitTorrentDownLoader::CopyKitInfo(const bt::DownloaderInfo& info) {
  DownloadInfoLog& log = infoLog_;
  log.state = info.state;
  log.connectedPeers = info.connected_peers;
  log.limitSpeed = info.download_limit;
  log.connectedSeeds = info.connected_seeds;
  log.uploadSpeed = info.upload_rate;
  // Shifted right by 10, i.e. divided by 1024, e.g. 204800 becomes 200. The upload speed is stored
  // unshifted.
  log.downloadSpeed = info.download_rate >> 10;
  log.percent = info.percent;
  log.totalPieces = info.total_pieces;
  log.donePieces = info.done_pieces;
  log.progressBytes = info.progress_bytes;
  log.uploadedBytes = info.uploaded_bytes;
  log.totalWanted = info.total_wanted;
  log.failedBytes = info.failed_bytes;
  log.peerBytes = info.peer_bytes;
  log.webSeeds = info.web_seeds;
  log.downloadedBytes = info.downloaded_bytes;
  log.redundantBytes = info.redundant_bytes;
  log.listedPeers = info.listed_peers;
  log.listedSeeds = info.listed_seeds;
}

float BitTorrentDownLoader::Percent() { return handle_ != 0 ? infoLog_.percent : 0.0f; }
std::uint64_t BitTorrentDownLoader::DownloadedSize() { return handle_ != 0 ? infoLog_.progressBytes : 0; }
std::uint64_t BitTorrentDownLoader::UploadedSize() { return handle_ != 0 ? infoLog_.uploadedBytes : 0; }
unsigned int BitTorrentDownLoader::DownloadSpeed() { return handle_ != 0 ? infoLog_.downloadSpeed : 0; }
unsigned int BitTorrentDownLoader::UploadSpeed() { return handle_ != 0 ? infoLog_.uploadSpeed : 0; }

std::uint64_t BitTorrentDownLoader::TotalSize() {
  bt::Session* kit = bt::Engine();
  return handle_ != 0 && kit != nullptr ? kit->TotalFileSize(handle_) : 0;
}

const wchar_t* BitTorrentDownLoader::StateText() {
  bt::Session* kit = bt::Engine();
  const int state = handle_ != 0 && kit != nullptr ? kit->GetState(handle_) : bt::kStateNone;
  switch (state) {
    case bt::kStateChecking: return FillStateText(L"校验中");
    case bt::kStateDownloading: return FillStateText(L"下载中");
    case bt::kStatePaused: return FillStateText(L"暂停");
    // An error state can only come from the engine, so kit and handle_ are valid here; with either
    // missing the state would be kStateNone.
    case bt::kStateError: {
      // The cause follows, so that the download centre shows it.
      if (kit->WaitsForDiskSpace(handle_)) return FillStateText(L"有错误：磁盘已满，腾出空间后会自动继续下载");
      const std::string cause = kit->ErrorText(handle_);
      if (cause.empty()) return FillStateText(L"有错误");
      // The engine's error text is UTF-8 and is decoded before display.
      return FillStateText((L"有错误：" + win::DecodeCodePage(win::kCodePageUtf8, cause)).c_str());
    }
    default: return FillStateText(L"");
  }
}

std::vector<std::wstring> BitTorrentDownLoader::ListHttpConnections() {
  bt::Session* kit = bt::Engine();
  std::vector<std::wstring> texts;
  if (handle_ == 0 || kit == nullptr) return texts;
  for (const std::string& url : kit->HttpConnections(handle_))
    texts.push_back(win::DecodeCodePage(win::kCodePageUtf8, url));
  return texts;
}

std::wstring BitTorrentDownLoader::SourceWaitCause() {
  bt::Session* kit = bt::Engine();
  if (handle_ == 0 || kit == nullptr) return L"";
  // Checks in order: a failing web seed, then any web seed at all, then connected peers beyond the
  // web seeds. Example: webSeeds 0 and connectedPeers 2 give L"对方无数据".
  const std::vector<std::string> failing = kit->FailingWebSeeds(handle_);
  // Short: the row shows it after "等待下载源：" (a failing web seed's address is logged by
  // the session).
  if (!failing.empty()) return L"连接失败";
  if (infoLog_.webSeeds > 0) return L"无响应";
  if (infoLog_.connectedPeers > infoLog_.webSeeds) return L"对方无数据";
  return L"无可用源";
}

// The address is encoded as UTF-8 for the engine.
bool BitTorrentDownLoader::AddHttpDownload(const std::wstring& url) {
  bt::Session* kit = bt::Engine();
  return handle_ != 0 && kit != nullptr &&
         kit->AddHttpDownload(handle_, win::EncodeCodePage(win::kCodePageUtf8, url));
}

}  // namespace games
