// A downloader whose sizes, speed, state and pause flag the test sets.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "games/downloader.h"

namespace test_support {

// A test downloader whose every query returns a public field the test sets, while Start, IsStarted
// and Poll always report success or running. Pause and Resume flip the atomic pause flag, and
// Release stores the mode it was given. AddWebSeed keeps each URL only while takesWebSeeds is true
// and returns that flag.
class ScriptedDownloader : public games::IDownloader {
 public:
  int Kind() override { return games::kHttpFtpDownloader; }
  bool Start(const std::wstring&, const std::wstring&) override { return true; }
  bool IsStarted() override { return true; }
  int Release(int mode) override {
    releaseMode = mode;
    return 1;
  }
  bool IsPaused() override { return paused; }
  void Pause() override { paused = true; }
  void Resume() override { paused = false; }
  int Poll(bool) override { return games::kPollRunning; }
  void RefreshInfo() override {}
  // With the defaults, 50 MiB done of 200 MiB gives 25.0; a zero total gives 0 instead of dividing
  // by zero.
  float Percent() override { return total == 0 ? 0.0f : 100.0f * done / total; }
  std::uint64_t TotalSize() override { return total; }
  std::uint64_t DownloadedSize() override { return done; }
  std::uint64_t UploadedSize() override { return 0; }
  unsigned int DownloadSpeed() override { return speed; }
  unsigned int UploadSpeed() override { return 0; }
  const wchar_t* StateText() override { return FillStateText(state.c_str()); }
  void Reserved() override {}
  bool AddWebSeed(const std::wstring& url) override {
    if (takesWebSeeds) webSeeds.push_back(url);
    return takesWebSeeds;
  }

  std::atomic<bool> paused{false};
  std::uint64_t total = 200ull << 20;
  std::uint64_t done = 50ull << 20;
  unsigned speed = 512;
  std::wstring state = L"正在下载";
  // Stays -1 until Release is called.
  std::atomic<int> releaseMode{-1};
  bool takesWebSeeds = true;
  std::vector<std::wstring> webSeeds;
};

}  // namespace test_support
