#include "browser/web_extension/frame_guard.h"

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include "platform/web/frame_rules.h"

namespace web_extension {
namespace {

// A script world of the guard's own: the pages' scripts cannot see or change what it uses.
WebKitScriptWorld* GuardWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("parvolo-frame-guard");
  return world;
}

// In the frame, at its window's making: true when its document is of another origin than its
// parent's. Documents without an origin of their own (about:blank, srcdoc) take their
// parent's; opaque ones ("null": data:, sandboxed) have no rights to lose.
constexpr char kForeignDocument[] = R"JS((function() {
  if (window.parent === window) return false;
  var origin = location.origin;
  if (!origin || origin === 'null') return false;
  var ancestors = location.ancestorOrigins;
  return !(ancestors && ancestors.length && ancestors[0] === origin);
}))JS";

// In the top document: finds the element of `target` (a window) in the documents it can reach
// and replaces it when its frame is not sandboxed within `rights`. True when replaced.
constexpr char kReplaceOwner[] = R"JS((function(target, rights) {
  var allowed = rights.split(' ');
  function documentsOf(doc, found) {
    found.push(doc);
    Array.prototype.forEach.call(doc.querySelectorAll('iframe, frame, object'), function(element) {
      var inner = null;
      try { inner = element.contentDocument; } catch (e) {}
      if (inner) documentsOf(inner, found);
    });
    return found;
  }
  function ownerIn(doc) {
    var owners = doc.querySelectorAll('iframe, frame, object');
    for (var i = 0; i < owners.length; ++i)
      if (owners[i].contentWindow === target) return owners[i];
    return null;
  }
  function sandboxedWithin(element) {
    if (!element.hasAttribute('sandbox')) return false;
    var own = element.getAttribute('sandbox').toLowerCase().split(/\s+/);
    return own.every(function(right) { return right === '' || allowed.indexOf(right) >= 0; });
  }
  function sandboxedCopy(element) {
    var copy = element.cloneNode(true);
    var wanted = allowed;
    if (element.hasAttribute('sandbox')) {
      var own = element.getAttribute('sandbox').toLowerCase().split(/\s+/);
      wanted = allowed.filter(function(right) { return own.indexOf(right) >= 0; });
    }
    copy.setAttribute('sandbox', wanted.join(' '));
    return copy;
  }
  function emptyCopy(element) {
    var copy = element.cloneNode(true);
    copy.setAttribute(element.tagName === 'OBJECT' ? 'data' : 'src', 'about:blank');
    return copy;
  }
  var documents = documentsOf(document, []);
  for (var d = 0; d < documents.length; ++d) {
    var owner = ownerIn(documents[d]);
    if (!owner) continue;
    if (owner.tagName !== 'IFRAME') {
      owner.parentNode.replaceChild(emptyCopy(owner), owner);
      return true;
    }
    if (sandboxedWithin(owner)) return false;
    owner.parentNode.replaceChild(sandboxedCopy(owner), owner);
    return true;
  }
  // An embed gives no window to compare: the parent's embeds of web addresses are emptied.
  for (var e = 0; e < documents.length; ++e) {
    if (documents[e].defaultView !== target.parent) continue;
    var emptied = false;
    Array.prototype.forEach.call(documents[e].querySelectorAll('embed'), function(embed) {
      if (!/^(about:|$)/i.test((embed.getAttribute('src') || '').trim())) {
        embed.parentNode.replaceChild(emptyCopy(embed), embed);
        emptied = true;
      }
    });
    return emptied;
  }
  return false;
}))JS";

// In a top-level document: an opener of another origin is dropped, so the document cannot
// navigate it.
constexpr char kDropForeignOpener[] = R"JS((function() {
  if (!window.opener) return;
  try { void window.opener.document; } catch (e) { window.opener = null; }
})())JS";

bool CallBoolean(JSCContext* context, const char* source, JSCValue* target = nullptr, const char* text = nullptr) {
  JSCValue* function = jsc_context_evaluate(context, source, -1);
  bool result = false;
  if (jsc_value_is_function(function)) {
    JSCValue* value = target ? jsc_value_function_call(function, JSC_TYPE_VALUE, target, G_TYPE_STRING, text, G_TYPE_NONE)
                             : jsc_value_function_call(function, G_TYPE_NONE);
    if (value) {
      result = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
      g_object_unref(value);
    }
  }
  g_object_unref(function);
  // A script that threw decides nothing and leaves nothing behind for the next one.
  jsc_context_clear_exception(context);
  return result;
}

}  // namespace

bool GuardFrameDocument(WebKitWebPage* page, WebKitFrame* frame) {
  JSCContext* own = webkit_frame_get_js_context_for_script_world(frame, GuardWorld());
  if (webkit_frame_is_main_frame(frame)) {
    g_object_unref(jsc_context_evaluate(own, kDropForeignOpener, -1));
    jsc_context_clear_exception(own);
    g_object_unref(own);
    return false;
  }
  bool replaced = false;
  if (CallBoolean(own, kForeignDocument)) {
    // The frame's window in the guard's world: the top document's frame elements give the
    // same object in that world.
    JSCValue* window = jsc_context_evaluate(own, "window", -1);
    // Marked for removal, with nothing in its place yet: the web process holds every frame of
    // a page.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    WebKitFrame* main_frame = webkit_web_page_get_main_frame(page);
#pragma GCC diagnostic pop
    JSCContext* top = webkit_frame_get_js_context_for_script_world(main_frame, GuardWorld());
    replaced = CallBoolean(top, kReplaceOwner, window, web::kForeignFrameRights);
    g_object_unref(top);
    g_object_unref(window);
  }
  g_object_unref(own);
  return replaced;
}

}  // namespace web_extension
