// Waiting for something another thread or process does.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace test_support {

// Polls `done` every `poll` until it holds or `timeout` passes; returns its last value.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60),
                      std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(poll);
  }
  return done();
}

// Waits (60 s at most) for another process to create the file.
inline bool WaitForFile(const std::filesystem::path& path) {
  return WaitUntil([&] { return std::filesystem::exists(path); }, std::chrono::seconds(60),
                   std::chrono::milliseconds(2));
}

}  // namespace test_support
