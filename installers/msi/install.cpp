/*
 * Runs one Windows Installer package on a worker thread and turns the installer's callback
 * messages into WM_INSTALLER_EVENT posts to the owner window. Start installs a static handler and
 * launches Run. The handler finds the running Install through a process-wide atomic pointer that
 * Run sets, and HandleMessage parses progress text into bar and percentage events. A failure is
 * stored under the mutex and posted once. Cancelling works through the handler's replies, and
 * CancelAndWait joins the worker.
 */
#include "installers/msi/install.h"

#include <glog/logging.h>

#include <cwctype>

#include "foundation/text_conversions.h"
#include "installers/common/installer_messages.h"
#include "platform/msi/msi.h"
#include "platform/win/message_queue.h"

namespace installers::msi {
namespace {

// The installation that the handler serves (set by the worker before it starts).
std::atomic<Install*> current_install{nullptr};

// Reads "<n>: <value>" fields; the value runs to the next blank.
bool ReadFields(const std::wstring& text, ProgressFields& fields, bool common_data) {
  // Fields must come in the order 1, 2, 3, 4, each as "<n>: <value>". For example "1: 0 2: 1000 3:
  // 0 4: 1" gives type 0, field2 1000, field3 0 and field4 1, and returns true at field 4.
  if (text.empty()) return false;
  std::size_t i = 0;
  int expected = 1;
  while (i < text.size()) {
    while (i < text.size() && text[i] == L' ') ++i;
    if (i >= text.size()) break;
    if (!std::iswdigit(text[i])) return false;
    const int number = text[i] - L'0';
    if (number < 1 || number > 4 || number != expected) return false;
    ++i;
    if (i + 1 >= text.size() + 1 || text.compare(i, 2, L": ") != 0) return false;
    i += 2;
    const std::size_t end = std::min(text.find(L' ', i), text.size());
    const std::wstring value = text.substr(i, end - i);
    i = end;
    if (number == 1) {
      // Field 1 must be one digit, so "1: 12" is refused.
      if (value.size() != 1 || !std::iswdigit(value[0])) return false;
      fields.type = value[0] - L'0';
      if (common_data && fields.type == 1) return false;
    } else {
      if (value.empty()) return false;
      std::size_t used = 0;
      long long parsed = 0;
      try {
        parsed = std::stoll(value, &used);
      } catch (...) {
        return false;
      }
      // A value with trailing characters is refused: for "12x", stoll uses 2 of 3 characters.
      if (used != value.size()) return false;
      (number == 2 ? fields.field2 : number == 3 ? fields.field3 : fields.field4) = parsed;
    }
    // Parsing stops as soon as the fields that the type needs are read. Common data needs fields 1
    // and 2, types 2 and 3 need fields 1 and 2, and type 1 needs fields 1 to 3. Text that ends
    // earlier returns false.
    if (common_data && number == 2) return true;
    if (number == 2 && (fields.type == 2 || fields.type == 3)) return true;
    if (number == 3 && fields.type == 1) return true;
    if (number == 4) return true;
    ++expected;
  }
  return false;
}

int Percent(long long done, long long total) {
  // 250 of 1000 gives 25. The callers check for a zero total where it is possible.
  return static_cast<int>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
}

}  // namespace

std::wstring MakeGamePathProperty(const std::wstring& quoted_folder) { return L"GAMEPATH=" + quoted_folder; }

std::string QuestionMarksToBlanks(std::string text) {
  // "My?Games?Setup.msi" becomes "My Games Setup.msi".
  for (std::size_t at; (at = text.find('?')) != std::string::npos;) text[at] = ' ';
  return text;
}

bool ParseProgressMessage(const std::wstring& text, ProgressFields& fields) {
  return ReadFields(text, fields, false);
}

bool ParseCommonData(const std::wstring& text, ProgressFields& fields) {
  return ReadFields(text, fields, true);
}

std::wstring GetInstallerErrorText(unsigned error_number) {
  return ::msi::InstallerMessageText(error_number).value_or(L"Unknown error");
}

Install::Install(std::wstring package_path, const std::wstring& quoted_target, std::wstring game_id, win::HWND owner)
    : package_path_(std::move(package_path)),
      command_line_(MakeGamePathProperty(quoted_target)),
      game_id_(std::move(game_id)),
      owner_(owner) {}

Install::~Install() { CancelAndWait(); }

void Install::Start() {
  ::msi::MsiSetInternalUI(::msi::INSTALLUILEVEL_NONE, nullptr);
  ::msi::MsiSetExternalUIW(&Install::InstallUiHandler, kInstallMessageFilter, nullptr);
  // The worker runs on this object, so the destructor's CancelAndWait keeps it from outliving the
  // Install.
  worker_ = std::make_shared<std::thread>(&Install::Run, this);
}

void Install::CancelAndWait() {
  cancel_ = true;
  // The join is skipped when called from the worker itself, since a thread cannot join itself.
  if (worker_ && worker_->joinable() && worker_->get_id() != std::this_thread::get_id()) worker_->join();
}

std::wstring Install::error_text() const {
  std::lock_guard lock(mutex_);
  return error_text_;
}

void Install::ReportFailure(const std::wstring& text) {
  {
    std::lock_guard lock(mutex_);
    error_text_ = text;
  }
  // The text is stored before the flag is set and the event is posted, so the window's thread
  // reads the final text when it handles INSTALLER_EVENT_FAILED.
  error_reported_ = true;
  win::PostMessageW(owner_, WM_INSTALLER_EVENT, INSTALLER_EVENT_FAILED, 0);
}

void Install::Run() {
  // The installer's handler gets no per-install context, so InstallUiHandler finds this object
  // through the global while the install call runs.
  current_install = this;
  const unsigned result = ::msi::MsiInstallGameProductW(package_path_.c_str(), command_line_.c_str(), game_id_.c_str());
  current_install = nullptr;
  if (result == ::msi::ERROR_SUCCESS) {
    // Success is reported only when no cancel was asked for and no failure was already posted.
    if (!cancel_ && !error_reported_) win::PostMessageW(owner_, WM_INSTALLER_EVENT, INSTALLER_EVENT_DONE, 0);
    return;
  }
  // A failure already reported by the handler, or a user-exit result after our own cancel, is not
  // reported a second time.
  if (error_reported_ || (result == ::msi::ERROR_INSTALL_USEREXIT && cancel_)) return;
  // Any other failure, and a cancel that did not come from this program, is shown.
  LOG(ERROR) << "Tarrow: installing " << foundation::WideToUtf8(package_path_) << " failed with " << result;
  ReportFailure(GetInstallerErrorText(result));
}

int Install::InstallUiHandler(void*, unsigned message_type, const wchar_t* message) {
  Install* install = current_install;
  if (install == nullptr) return 0;
  return install->HandleMessage(message_type, message == nullptr ? L"" : message);
}

int Install::HandleMessage(unsigned message_type, const std::wstring& message) {
  if (first_call_) {
    ::msi::MsiSetInternalUI(::msi::INSTALLUILEVEL_BASIC, nullptr);
    first_call_ = false;
  }
  if (message.empty()) return 0;
  // The top byte of message_type holds the message kind. The lower bits are masked off.
  switch (message_type & 0xFF000000u) {
    case ::msi::INSTALLMESSAGE_FATALEXIT:
    case ::msi::INSTALLMESSAGE_ERROR:
    case ::msi::INSTALLMESSAGE_WARNING:
      if (!error_reported_) {
        LOG(ERROR) << "Tarrow: " << foundation::WideToUtf8(message);
        // Only the first error or warning is reported. The IDCANCEL reply asks the installer to
        // stop.
        ReportFailure(message);
      }
      return ::msi::IDCANCEL;
    case ::msi::INSTALLMESSAGE_ACTIONSTART: {
      const std::size_t colon = message.find(L": ");
      // The action text after "<name>: " goes to the window's thread on the heap, and that thread
      // deletes it. When the post fails, nobody else owns the string, so it is deleted here.
      auto* text = new std::wstring(colon == std::wstring::npos ? message : message.substr(colon + 2));
      if (!win::PostMessageW(owner_, WM_INSTALLER_EVENT, INSTALLER_EVENT_STATUS_TEXT, reinterpret_cast<win::LPARAM>(text)))
        delete text;
      action_data_ = false;
      return ::msi::IDOK;
    }
    case ::msi::INSTALLMESSAGE_PROGRESS: {
      ProgressFields fields;
      if (ParseProgressMessage(message, fields)) OnProgress(fields);
      // A cancel reaches the installer through this reply to the progress messages.
      return cancel_ ? ::msi::IDCANCEL : ::msi::IDOK;
    }
    case ::msi::INSTALLMESSAGE_COMMONDATA: {
      ProgressFields fields;
      // Common data is parsed, but its fields are not used.
      ParseCommonData(message, fields);
      return ::msi::IDOK;
    }
    default:
      return ::msi::IDOK;
  }
}

void Install::OnProgress(const ProgressFields& fields) {
  last_ = fields;
  switch (fields.type) {
    case 0:
      total_ticks_ = fields.field2;
      forward_ = fields.field3 == 0;
      // Type 0 resets the bar. With field2 1000 and field3 0, the count runs forward from 0; with
      // field3 1 it starts at 1000.
      position_ = forward_ ? 0 : total_ticks_;
      win::PostMessageW(owner_, WM_INSTALLER_EVENT, INSTALLER_EVENT_BAR,
                        total_ticks_ == 0 ? 0 : Percent(script_in_progress_ ? total_ticks_ : position_, total_ticks_));
      ticks_done_ = 0;
      script_in_progress_ = fields.field4 == 1;
      break;
    case 1:
      action_data_ = fields.field3 != 0;
      break;
    case 2:
      if (total_ticks_ == 0) break;
      // Type 2 adds field2 ticks. With a total of 1000 and steps of 250, the posts read 25, 50, 75
      // and 100, or negative values when counting backward.
      ticks_done_ += fields.field2;
      win::PostMessageW(owner_, WM_INSTALLER_EVENT, INSTALLER_EVENT_PERCENT,
                        Percent(forward_ ? ticks_done_ : -ticks_done_, total_ticks_));
      break;
    default:
      break;
  }
}

}  // namespace installers::msi
