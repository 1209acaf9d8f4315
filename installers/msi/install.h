// One installation of an MSI package on a worker thread, with the installer's messages
// turned into the window's progress display.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/window_types.h"

namespace installers::msi {

// "GAMEPATH=" followed by the folder in double quotes.
std::wstring MakeGamePathProperty(const std::wstring& quoted_folder);

// Every "?" turned back into a blank.
std::string QuestionMarksToBlanks(std::string text);

struct ProgressFields {
  int type = 0;
  long long field2 = 0;
  long long field3 = 0;
  long long field4 = 0;
};
bool ParseProgressMessage(const std::wstring& text, ProgressFields& fields);
bool ParseCommonData(const std::wstring& text, ProgressFields& fields);

// The installer's text for an error number; "Unknown error" when it has none.
std::wstring GetInstallerErrorText(unsigned error_number);

// The filter of installer messages the handler asks for.
inline constexpr unsigned kInstallMessageFilter = 0x4F0F;

class Install {
 public:
  // `game_id`: the game whose per-game key the package may write.
  Install(std::wstring package_path, const std::wstring& quoted_target, std::wstring game_id, win::HWND owner);
  ~Install();

  // Sets up the installer's user interface and starts the worker.
  void Start();
  // The worker's body.
  void Run();
  // Sets the cancel flag and waits for the worker.
  void CancelAndWait();

  std::wstring error_text() const;
  const std::wstring& command_line() const { return command_line_; }

  // The external handler given to the installer.
  static int InstallUiHandler(void* context, unsigned message_type, const wchar_t* message);
  int HandleMessage(unsigned message_type, const std::wstring& message);

 private:
  void ReportFailure(const std::wstring& text);
  void OnProgress(const ProgressFields& fields);

  std::wstring package_path_;
  std::wstring command_line_;
  std::wstring game_id_;
  win::HWND owner_;
  mutable std::mutex mutex_;
  std::wstring error_text_;
  std::atomic<bool> error_reported_{false};
  std::atomic<bool> cancel_{false};
  std::shared_ptr<std::thread> worker_;

  // Progress state of the installer's messages (worker thread only).
  bool first_call_ = true;
  ProgressFields last_;
  long long total_ticks_ = 0;
  long long position_ = 0;
  long long ticks_done_ = 0;
  bool forward_ = true;
  bool script_in_progress_ = true;
  bool action_data_ = false;
};

}  // namespace installers::msi
