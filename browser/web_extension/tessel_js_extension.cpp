// The web-process side of the script extension: every frame's script gets the object
// tessel_js (game() and this_machine() with their native functions) and the test object
// cef_test. A native function asks the program over the private socket named at start-up
// and blocks (with a time-out) until the answer.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include "browser/script_protocol.h"
#include "browser/web_extension/frame_guard.h"

namespace {

namespace sp = browser::script_protocol;

// The socket path from the initialisation data. It stays empty until then, or when the data is not
// a string, and Ask then answers "not handled" without connecting.
std::string g_socket_path;
// One value per web process, shared by the test_param accessors of every page. SetTestParam caps
// it at 64 KiB.
std::string g_test_param = "An initial string value.";

// Each name becomes a native function on the object that tessel_js.game() returns, and is sent as
// the question's function name.
constexpr const char* kGameFunctions[] = {"is_game_installed", "all_installed", "status",
                                          "all_environment_install_status", "backgroud_image"};
// The same for the object that tessel_js.this_machine() returns.
constexpr const char* kMachineFunctions[] = {"is_login", "this_user", "is_environment_installed",
                                             "hardware_config"};

// The extension's script: tessel_js with its two objects; the test_param accessors stay on
// the replaced object, out of the pages' reach.
constexpr char kExtensionScript[] = R"JS((function(nativeGame, nativeThisMachine, getTestParam, setTestParam) {
  if (typeof globalThis.tessel_js !== 'object' || globalThis.tessel_js === null) globalThis.tessel_js = {};
  var tessel_js = globalThis.tessel_js;
  if (!tessel_js.game) tessel_js.game = {};
  if (!tessel_js.this_machine) tessel_js.this_machine = {};
  (function() {
    Object.defineProperty(tessel_js.game, 'test_param', {
      get: function() { return getTestParam(); },
      set: function(value) { if (value) setTestParam(value); }
    });
    tessel_js.game = function() { return nativeGame(); };
    tessel_js.this_machine = function() { return nativeThisMachine(); };
  })();
}))JS";

// The test object of every page.
constexpr char kTestObjectScript[] = R"JS((function() {
  function notHandled() { throw new Error('not handled'); }
  globalThis.cef_test = {
    Dump: function() { notHandled(); },
    Call: function(f, name) {
      if (arguments.length < 2 || typeof f !== 'function' || typeof name !== 'string') notHandled();
      var target = f.call(this);
      if (target === undefined || target === null || (typeof target !== 'object' && typeof target !== 'function'))
        notHandled();
      var member = target[name];
      if (typeof member !== 'function') notHandled();
      return member.apply(f, Array.prototype.slice.call(arguments, 2));
    }
  };
})())JS";

// Owned by the function it is attached to and freed by DeleteNativeCall. The page address is the
// frame's address at the moment its window object was made.
struct NativeCall {
  std::string page_url;
  std::string function;
};

// Sends the question and reads the answer; "u" when the program cannot be asked.
std::string Ask(const sp::Question& question) {
  // A path as long as sun_path or longer would leave no terminating zero, so it is refused before
  // connecting.
  if (g_socket_path.empty() || g_socket_path.size() >= sizeof(sockaddr_un{}.sun_path)) return sp::AnswerNotHandled();
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return sp::AnswerNotHandled();
  // 10000 ms gives 10 s and 0 µs. These time-outs bound each single send and read, not the whole
  // exchange.
  timeval timeout{sp::kAnswerTimeoutMs / 1000, (sp::kAnswerTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zero-filled, so the copied path ends in a zero.
  g_socket_path.copy(address.sun_path, g_socket_path.size());
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string text = sp::EncodeQuestion(question);
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Shutting the writing side is what lets ReadQuestion on the program's side see a complete
    // question.
    shutdown(fd, SHUT_WR);
    char buffer[8192];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      // 0 means the program closed after its answer. A negative value also covers the receive
      // time-out.
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
      // A long answer is cut to kMaxAnswer rather than refused, so its first letter still gives
      // the kind.
      if (answer.size() > sp::kMaxAnswer) {
        answer.resize(sp::kMaxAnswer);
        break;
      }
    }
  }
  close(fd);
  // No answer at all, for example after a failed connect or a close without writing, counts as
  // "not handled".
  return answer.empty() ? sp::AnswerNotHandled() : answer;
}

// Turns an answer into a script value by its first letter. An empty answer, "u" or an unknown
// letter throws "not handled" in the page and returns null.
JSCValue* AnswerToValue(JSCContext* context, const std::string& answer) {
  if (answer.empty() || answer[0] == 'u') {
    jsc_context_throw(context, "not handled");
    return nullptr;
  }
  const std::string body = answer.substr(1);
  switch (answer[0]) {
    case 'b':
      // Any body other than "1" is false.
      return jsc_value_new_boolean(context, body == "1");
    case 'i':
      // atoi gives 0 for an unreadable body.
      return jsc_value_new_number(context, std::atoi(body.c_str()));
    case 's': {
      // Invalid UTF-8 from the program is replaced before the text becomes a script string.
      gchar* valid = g_utf8_make_valid(body.data(), static_cast<gssize>(body.size()));
      JSCValue* value = jsc_value_new_string(context, valid);
      g_free(valid);
      return value;
    }
    case 'a': {
      GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
      std::size_t start = 0;
      // For example, "3,5" gives [3,5] and "3,5," also gives [3,5], while ",," gives [0,0] and an
      // empty body gives [].
      while (start < body.size()) {
        auto end = body.find(',', start);
        if (end == std::string::npos) end = body.size();
        g_ptr_array_add(items, jsc_value_new_number(context, std::atoi(body.substr(start, end - start).c_str())));
        start = end + 1;
      }
      JSCValue* array = jsc_value_new_array_from_garray(context, items);
      g_ptr_array_unref(items);
      return array;
    }
    default:
      jsc_context_throw(context, "not handled");
      return nullptr;
  }
}

// Only the argument count and the first argument, as an int32, are sent; the other arguments are
// only counted. The page's script waits until Ask returns.
JSCValue* CallNative(GPtrArray* args, gpointer data) {
  auto* call = static_cast<NativeCall*>(data);
  JSCContext* context = jsc_context_get_current();
  sp::Question question;
  question.page_url = call->page_url;
  question.function = call->function;
  question.argument_count = static_cast<int>(args->len);
  if (args->len > 0) question.first_argument = jsc_value_to_int32(static_cast<JSCValue*>(args->pdata[0]));
  return AnswerToValue(context, Ask(question));
}

void DeleteNativeCall(gpointer data) { delete static_cast<NativeCall*>(data); }

// Each call makes a fresh object with new functions, so every call of tessel_js.game() returns a
// different object.
JSCValue* MakeObject(JSCContext* context, const std::string& page_url, const char* const* names, std::size_t count) {
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  for (std::size_t i = 0; i < count; ++i) {
    JSCValue* function = jsc_value_new_function_variadic(context, names[i], G_CALLBACK(CallNative),
                                                         new NativeCall{page_url, names[i]}, DeleteNativeCall,
                                                         JSC_TYPE_VALUE);
    jsc_value_object_set_property(object, names[i], function);
    g_object_unref(function);
  }
  return object;
}

// data is the page address string owned by the Game function and freed by DeleteString.
JSCValue* NativeGame(GPtrArray*, gpointer data) {
  return MakeObject(jsc_context_get_current(), *static_cast<std::string*>(data), kGameFunctions, std::size(kGameFunctions));
}

JSCValue* NativeThisMachine(GPtrArray*, gpointer data) {
  return MakeObject(jsc_context_get_current(), *static_cast<std::string*>(data), kMachineFunctions,
                    std::size(kMachineFunctions));
}

JSCValue* GetTestParam(GPtrArray*, gpointer) {
  return jsc_value_new_string(jsc_context_get_current(), g_test_param.c_str());
}

JSCValue* SetTestParam(GPtrArray* args, gpointer) {
  JSCContext* context = jsc_context_get_current();
  if (args->len != 1 || !jsc_value_is_string(static_cast<JSCValue*>(args->pdata[0]))) {
    jsc_context_throw(context, "not handled");
    return nullptr;
  }
  gchar* text = jsc_value_to_string(static_cast<JSCValue*>(args->pdata[0]));
  g_test_param = std::string(text ? text : "").substr(0, 64 * 1024);
  g_free(text);
  return jsc_value_new_undefined(context);
}

void DeleteString(gpointer data) { delete static_cast<std::string*>(data); }

// Runs for a frame each time its window object is made. A frame that the guard replaced gets
// nothing.
void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (web_extension::GuardFrameDocument(page, frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  // The frame's address at this moment is what the program later checks for trust.
  const char* uri = webkit_frame_get_uri(frame);
  const std::string page_url = uri ? uri : "";
  JSCValue* natives[] = {
      jsc_value_new_function_variadic(context, "Game", G_CALLBACK(NativeGame), new std::string(page_url),
                                      DeleteString, JSC_TYPE_VALUE),
      jsc_value_new_function_variadic(context, "ThisMachine", G_CALLBACK(NativeThisMachine),
                                      new std::string(page_url), DeleteString, JSC_TYPE_VALUE),
      jsc_value_new_function_variadic(context, "GetTestParam", G_CALLBACK(GetTestParam), nullptr, nullptr,
                                      JSC_TYPE_VALUE),
      jsc_value_new_function_variadic(context, "SetTestParam", G_CALLBACK(SetTestParam), nullptr, nullptr,
                                      JSC_TYPE_VALUE),
  };
  // The natives are passed in as arguments, so only the script's closures hold them: pages reach
  // tessel_js.game and this_machine, but not the test accessors directly.
  JSCValue* setup = jsc_context_evaluate(context, kExtensionScript, -1);
  if (jsc_value_is_function(setup)) {
    JSCValue* result = jsc_value_function_call(setup, JSC_TYPE_VALUE, natives[0], JSC_TYPE_VALUE, natives[1],
                                               JSC_TYPE_VALUE, natives[2], JSC_TYPE_VALUE, natives[3], G_TYPE_NONE);
    if (result) g_object_unref(result);
  }
  g_object_unref(setup);
  // Only these references are dropped here; the closures in the page's script keep the functions
  // alive.
  for (JSCValue* native : natives) g_object_unref(native);
  JSCValue* test_object = jsc_context_evaluate(context, kTestObjectScript, -1);
  g_object_unref(test_object);
  g_object_unref(context);
}

}  // namespace

// Called once per web process with the data the program passed. The handler is connected only to
// the default script world, so the guard's own world gets no tessel_js.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                                const GVariant* data) {
  if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING))
    g_socket_path = g_variant_get_string(const_cast<GVariant*>(data), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                   nullptr);
}
