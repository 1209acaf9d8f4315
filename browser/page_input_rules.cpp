/*
 * Holds the text of the page input rules script, built once and shared by every caller.
 */
#include "browser/page_input_rules.h"

namespace browser {

const std::string& PageInputRulesScript() {
  // A function-local static, so the text is made on the first call and the reference stays valid
  // for the program's life. The key listener sits on window in the bubbling phase, so page
  // handlers that called preventDefault earlier take precedence; the dragstart listener uses
  // capture. Extensions are read from the resolved URL path, so "a.php?x.png" is not refused. They
  // are matched by substring and with case, so ".PNG" passes and ".pngx" is refused.
  static const std::string script = R"JS((function() {
  var formControls = { INPUT: 1, TEXTAREA: 1, SELECT: 1, BUTTON: 1, OUTPUT: 1, FIELDSET: 1 };
  function formControlFocused() {
    var focused = document.activeElement;
    return !!focused && formControls[focused.tagName] === 1;
  }
  function onKey(event) {
    if ((event.keyCode || event.which) !== 32 || event.defaultPrevented || formControlFocused()) return;
    event.preventDefault();
    if (event.type === 'keydown') alert('You pressed the space bar!');
  }
  ['keydown', 'keypress', 'keyup'].forEach(function(type) { window.addEventListener(type, onKey, false); });

  function elementOf(node) { return node && node.nodeType === 1 ? node : node && node.parentElement; }
  function fileExtension(address) {
    var path = address;
    try { path = new URL(address, document.baseURI).pathname; } catch (e) {}
    var name = path.substring(path.lastIndexOf('/') + 1);
    var dot = name.lastIndexOf('.');
    return dot < 0 ? '' : name.substring(dot);
  }
  function refusedDrag(event) {
    var target = event.target;
    var element = elementOf(target);
    if (element && element.closest('a[href]')) return true;
    if (!target || target.nodeType === 3) return true;
    var selection = window.getSelection();
    if (selection && !selection.isCollapsed && selection.containsNode(target, true) && element.tagName !== 'IMG')
      return true;
    if (element.tagName === 'IMG') {
      var extension = fileExtension(element.currentSrc || element.src || '');
      return ['.png', '.jpg', '.gif'].some(function(known) { return extension.indexOf(known) >= 0; });
    }
    return false;
  }
  window.addEventListener('dragstart', function(event) { if (refusedDrag(event)) event.preventDefault(); }, true);
})();
)JS";
  return script;
}

}  // namespace browser
