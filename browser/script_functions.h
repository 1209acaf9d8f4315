// The native functions of tessel_js.game() and tessel_js.this_machine(): which message of the
// main window each one sends, with which argument, and the kind of reply it reads.
#pragma once

#include <string>

#include "browser/script_protocol.h"
#include "platform/win/window_types.h"

namespace browser {

enum class ReplyKind { kBool, kText, kInt, kInts };

struct ScriptCall {
  bool known = false;         // a function of the two objects
  bool send = false;          // the argument list fits: the message is sent
  win::UINT message = 0;
  win::LPARAM lparam = 0;
  ReplyKind reply = ReplyKind::kBool;
};

// The call of `function` with `argument_count` arguments, the first read as `first_argument`.
ScriptCall ResolveScriptCall(const std::string& function, int argument_count, int first_argument);

// Sends the call's message to the main window (found by its class) with a reply container
// that starts with the initial value, and encodes the reply; the initial value when the
// call does not send or no main window is found.
std::string AnswerScriptCall(const ScriptCall& call);

// The whole answer to one question: refused (not handled, and a log line) for a page that
// may not use the extension or a function that is not one of the two objects'.
std::string AnswerQuestion(const script_protocol::Question& question);

}  // namespace browser
