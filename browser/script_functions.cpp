/*
 * Maps each function name a page may call to a main-window message and a reply kind, sends that
 * message with the address of a local reply container as wParam, and encodes what the window wrote
 * into it. AnswerQuestion first checks that the asking page is trusted. ResolveScriptCall then
 * finds the rule, and AnswerScriptCall sends the message and encodes the reply.
 */
#include "browser/script_functions.h"

#include <vector>

#include <glog/logging.h>

#include "browser/page_trust.h"
#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace browser {
namespace {

// One row per native function. The names must match those the web extension lists in
// kGameFunctions and kMachineFunctions, or the call resolves as unknown.
struct FunctionRule {
  const char* name;
  bool one_integer;  // exactly one argument, read as an integer; otherwise none is read
  win::UINT message;
  ReplyKind reply;
};

// The reply kind decides which container's address is passed as wParam, so each message's handler
// in the main window has to write exactly that type.
constexpr FunctionRule kRules[] = {
    {"is_login", false, foundation::WM_QUERY_IS_LOGIN, ReplyKind::kBool},
    {"this_user", false, foundation::WM_QUERY_THIS_USER, ReplyKind::kText},
    {"is_environment_installed", true, foundation::WM_QUERY_ENVIRONMENT_INSTALLED, ReplyKind::kBool},
    {"hardware_config", false, foundation::WM_QUERY_HARDWARE_CONFIG, ReplyKind::kText},
    {"is_game_installed", true, foundation::WM_QUERY_GAME_INSTALLED, ReplyKind::kBool},
    {"all_installed", false, foundation::WM_QUERY_ALL_INSTALLED, ReplyKind::kInts},
    {"status", true, foundation::WM_QUERY_GAME_STATUS, ReplyKind::kInt},
    {"all_environment_install_status", true, foundation::WM_QUERY_ALL_ENVIRONMENT_STATUS, ReplyKind::kText},
    {"backgroud_image", true, foundation::WM_QUERY_GAME_BACKGROUND, ReplyKind::kText},
};

// The reply container's address travels as wParam. When no window of the main class exists,
// nothing is sent and 0 is returned.
win::LRESULT SendToMainWindow(win::UINT message, void* reply, win::LPARAM lparam) {
  win::HWND main_window = win::FindWindowW(foundation::kMainWindowClassName, nullptr);
  if (!main_window) return 0;
  return win::SendMessageW(main_window, message, reinterpret_cast<win::WPARAM>(reply), lparam);
}

}  // namespace

ScriptCall ResolveScriptCall(const std::string& function, int argument_count, int first_argument) {
  ScriptCall call;
  for (const auto& rule : kRules) {
    if (function != rule.name) continue;
    call.known = true;
    call.message = rule.message;
    call.reply = rule.reply;
    // Functions without an argument take any argument list and read none of it.
    call.send = rule.one_integer ? argument_count == 1 : true;
    call.lparam = rule.one_integer && call.send ? first_argument : 0;
    return call;
  }
  return call;
}

std::string AnswerScriptCall(const ScriptCall& call) {
  namespace sp = script_protocol;
  if (!call.known) return sp::AnswerNotHandled();
  switch (call.reply) {
    case ReplyKind::kBool: {
      bool value = false;
      if (call.send) SendToMainWindow(call.message, &value, call.lparam);
      return sp::AnswerBool(value);
    }
    case ReplyKind::kInt: {
      int value = 0;
      if (call.send) SendToMainWindow(call.message, &value, call.lparam);
      return sp::AnswerInt(value);
    }
    case ReplyKind::kText: {
      std::string value;
      if (call.send) SendToMainWindow(call.message, &value, call.lparam);
      return sp::AnswerText(value);
    }
    case ReplyKind::kInts: {
      std::vector<int> value;
      if (call.send) SendToMainWindow(call.message, &value, call.lparam);
      return sp::AnswerInts(value);
    }
  }
  // Reached only for a ReplyKind value outside the four cases above.
  return sp::AnswerNotHandled();
}

std::string AnswerQuestion(const script_protocol::Question& question) {
  // Trust is judged from the page address that the web process reports in the question.
  if (!IsTrustedPage(question.page_url)) {
    LOG(WARNING) << "tessel_js refused: " << question.function.substr(0, 64) << " asked by a page of another origin ("
                 << OriginOf(question.page_url) << ")";
    return script_protocol::AnswerNotHandled();
  }
  const ScriptCall call = ResolveScriptCall(question.function, question.argument_count, question.first_argument);
  if (!call.known) LOG(INFO) << "tessel_js: unknown function \"" << question.function.substr(0, 64) << "\"";
  return AnswerScriptCall(call);
}

}  // namespace browser
