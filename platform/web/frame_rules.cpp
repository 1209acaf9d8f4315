/*
 * Builds the script that sandboxes frames of other origins and blanks object, embed and frame
 * elements that point elsewhere, then adds it to a view's content manager.
 * ForeignFrameSandboxScript assembles the JavaScript once and splices in kForeignFrameRights as
 * the list of rights. AddFrameRules wraps that text as a user script for every frame, injected at
 * document start, in a world of its own. The script watches the whole document both for added
 * elements and for changes of src, srcdoc, sandbox and data, so markup and later edits by scripts
 * are both judged.
 */
#include "platform/web/frame_rules.h"

#include <string>

#include <webkit2/webkit2.h>

namespace web {
namespace {

// Name of the isolated script world; the page's own scripts run in another world and do not see
// this one's globals.
constexpr char kFrameRulesWorld[] = "parvolo-frames";

// The text is built at the first call and kept in a function-local static, so c_str() stays valid.
// kForeignFrameRights sits inside a single-quoted JavaScript string that is split on spaces into
// four rights, so it must hold no quote. Example: an iframe with its own sandbox "allow-scripts
// allow-popups" gets "allow-scripts"; one without a sandbox gets all four. Empty, srcdoc, about:
// and javascript: sources count as this origin, while an unparsable source counts as foreign.
// sandbox() returns false when the value already matches, so the observer's own attribute change
// does not loop.
const std::string& ForeignFrameSandboxScript() {
  // The sandbox is set before the frame's document arrives (the observer runs before the next
  // task); a sandbox the page set itself keeps only the rights of ours that it grants too.
  static const std::string script = std::string(R"JS((function(rights) {
  function isForeign(frame) {
    if (frame.hasAttribute('srcdoc')) return false;
    var source = (frame.getAttribute('src') || '').trim();
    if (source === '' || /^(about:|javascript:)/i.test(source)) return false;
    try { return new URL(source, document.baseURI).origin !== location.origin; } catch (e) { return true; }
  }
  function sandbox(frame) {
    var wanted = rights;
    if (frame.hasAttribute('sandbox')) {
      var own = frame.getAttribute('sandbox').toLowerCase().split(/\s+/);
      wanted = rights.filter(function(right) { return own.indexOf(right) >= 0; });
    }
    var value = wanted.join(' ');
    if (frame.getAttribute('sandbox') === value) return false;
    frame.setAttribute('sandbox', value);
    return true;
  }
  function judge(frame) { if (isForeign(frame)) sandbox(frame); }
  // Frames that take no sandbox come only from this origin; others show nothing.
  var unsandboxed = { OBJECT: 'data', EMBED: 'src', FRAME: 'src' };
  function block(element) {
    var name = unsandboxed[element.tagName];
    var source = (element.getAttribute(name) || '').trim();
    if (source === '' || /^about:/i.test(source)) return;
    var foreign = true;
    try { foreign = new URL(source, document.baseURI).origin !== location.origin; } catch (e) {}
    if (foreign) element.setAttribute(name, 'about:blank');
  }
  function judgeElement(element) {
    if (element.tagName === 'IFRAME') judge(element);
    else if (unsandboxed[element.tagName]) block(element);
  }
  function judgeAll(node) {
    if (node.nodeType !== 1) return;
    judgeElement(node);
    if (node.querySelectorAll) Array.prototype.forEach.call(node.querySelectorAll('iframe, object, embed, frame'), judgeElement);
  }
  new MutationObserver(function(changes) {
    changes.forEach(function(change) {
      if (change.type === 'attributes') judgeElement(change.target);
      else Array.prototype.forEach.call(change.addedNodes, judgeAll);
    });
  }).observe(document, { childList: true, subtree: true, attributes: true,
                         attributeFilter: ['src', 'srcdoc', 'sandbox', 'data'] });
  // A frame of this origin that went to another (a redirection, a link) loads again sandboxed.
  document.addEventListener('load', function(event) {
    var frame = event.target;
    if (!frame || frame.tagName !== 'IFRAME' || frame.contentDocument) return;
    if (sandbox(frame)) frame.src = frame.src;
  }, true);
})(')JS") + kForeignFrameRights + R"JS('.split(' '));
)JS";
  return script;
}

}  // namespace

void AddFrameRules(WebKitUserContentManager* manager) {
  // No allow or block lists are given, so the script runs on every address, in each frame, at
  // document start.
  WebKitUserScript* script = webkit_user_script_new_for_world(
      ForeignFrameSandboxScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFrameRulesWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // Adding the script gives the content manager its own reference, so this one is dropped.
  webkit_user_script_unref(script);
}

}  // namespace web
