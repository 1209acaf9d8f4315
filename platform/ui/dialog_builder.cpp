/*
 * Turns skin XML into controls. Create and CreateInto both reset last_error_, store the callback
 * and manager for the recursive helpers, parse the source with Load, and send a top-level Window
 * element's Font and Default children to the manager. They then hand the following sibling
 * elements to ParseControls, which either adds each built control to a container or keeps the
 * first one as the root. ParseControl makes one control, applies the manager's per-class defaults
 * and then the element's own attributes, and recurses into containers. Include elements load
 * another source and build it into the current container, with depth capped by kMaxDepth.
 */
#include "platform/ui/dialog_builder.h"

#include <pugixml.hpp>

#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/list.h"
#include "platform/ui/progress.h"

namespace ui {

namespace {

// Each container level and each Include adds one to the depth; past 64, parsing stops with an
// error, so a source that includes itself ends instead of recursing.
constexpr int kMaxDepth = 64;

// A null pointer is treated as empty text before the UTF-8 conversion.
std::wstring Wide(const char* text) { return FromUtf8(text != nullptr ? text : ""); }

// Element names compare case-insensitively, so "button" and "Button" both match.
bool Is(const pugi::xml_node& node, const char* name) {
  return EqualsNoCase(Wide(node.name()), Wide(name));
}

}  // namespace

std::unique_ptr<Control> CreateBuiltinControl(std::wstring_view name) {
  // Option and CheckBox both give an Option, and ListLabelElement and ListElement both give a
  // ListLabelElement; any other name gives null, so the caller can ask the callback.
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"Control")) return std::make_unique<Control>();
  if (is(L"Label")) return std::make_unique<Label>();
  if (is(L"Text")) return std::make_unique<Text>();
  if (is(L"Button")) return std::make_unique<Button>();
  if (is(L"Option") || is(L"CheckBox")) return std::make_unique<Option>();
  if (is(L"Edit")) return std::make_unique<Edit>();
  if (is(L"Progress")) return std::make_unique<Progress>();
  if (is(L"Combo")) return std::make_unique<Combo>();
  if (is(L"List")) return std::make_unique<List>();
  if (is(L"ListLabelElement") || is(L"ListElement")) return std::make_unique<ListLabelElement>();
  if (is(L"Container")) return std::make_unique<Container>();
  if (is(L"VerticalLayout")) return std::make_unique<VerticalLayout>();
  if (is(L"HorizontalLayout")) return std::make_unique<HorizontalLayout>();
  if (is(L"TileLayout")) return std::make_unique<TileLayout>();
  if (is(L"TabLayout")) return std::make_unique<TabLayout>();
  return nullptr;
}

bool DialogBuilder::Load(std::wstring_view file_or_xml, PaintManager* manager, void* document) {
  // The caller's pugi::xml_document arrives through the void pointer.
  auto& doc = *static_cast<pugi::xml_document*>(document);
  pugi::xml_parse_result result;
  const std::wstring_view trimmed = TrimSpaces(file_or_xml);
  // After trimming, a leading '<' means inline XML, which is converted to UTF-8 for pugixml.
  // Anything else is a file name resolved by the manager: "  <Window/>" is parsed as text, while
  // "main.xml" is looked up.
  if (trimmed.starts_with(L"<")) {
    const std::string text = ToUtf8(trimmed);
    result = doc.load_buffer(text.data(), text.size());
  } else {
    // Looking up a file needs a manager; without one the load fails with a message.
    if (manager == nullptr) {
      last_error_ = "no paint manager to find the skin file";
      return false;
    }
    const std::filesystem::path path = manager->ResolveFile(trimmed);
    if (path.empty()) {
      last_error_ = "skin file not found: " + ToUtf8(trimmed);
      return false;
    }
    result = doc.load_file(path.c_str());
  }
  // pugixml's description of the parse failure is kept in last_error_.
  if (!result) {
    last_error_ = std::string("bad skin XML: ") + result.description();
    return false;
  }
  return true;
}

void DialogBuilder::ReadWindowElement(const pugi::xml_node& window, PaintManager* manager) {
  if (manager == nullptr) return;
  // Only direct Font and Default children are read here; ParseControls skips them when it builds
  // controls.
  for (const pugi::xml_node& child : window.children()) {
    if (Is(child, "Font")) {
      FontSpec font;
      const std::wstring family = Wide(child.attribute("name").value());
      if (!family.empty()) font.family = family;
      // A missing or unparsable size gives 12, and the id gives -1. The family is set only when a
      // name is given, so otherwise FontSpec's own family stays.
      font.size = ParseInt(Wide(child.attribute("size").value()), 12);
      font.bold = ParseBool(Wide(child.attribute("bold").value()));
      font.underline = ParseBool(Wide(child.attribute("underline").value()));
      font.italic = ParseBool(Wide(child.attribute("italic").value()));
      const int id = ParseInt(Wide(child.attribute("id").value()), -1);
      const bool is_default = ParseBool(Wide(child.attribute("default").value()));
      manager->AddFont(id, font, is_default);
    } else if (Is(child, "Default")) {
      // Registers an attribute list under a class name; ParseControl applies it before each
      // element's own attributes.
      manager->AddDefaultAttributeList(Wide(child.attribute("name").value()),
                                       Wide(child.attribute("value").value()));
    }
  }
}

std::unique_ptr<Control> DialogBuilder::Create(std::wstring_view file_or_xml,
                                               IDialogBuilderCallback* callback,
                                               PaintManager* manager) {
  // Callback and manager go into members because ParseControls and ParseControl read them from
  // there.
  last_error_.clear();
  callback_ = callback;
  manager_ = manager;
  pugi::xml_document doc;
  if (!Load(file_or_xml, manager, &doc)) return nullptr;
  pugi::xml_node top = doc.document_element();
  pugi::xml_node first = top;
  // Only a top-level Window's attributes go to SetWindowAttribute, and only with a manager;
  // controls start at its first child.
  if (Is(top, "Window")) {
    if (manager != nullptr) {
      for (const pugi::xml_attribute& a : top.attributes()) {
        manager->SetWindowAttribute(Wide(a.name()), Wide(a.value()));
      }
    }
    ReadWindowElement(top, manager);
    first = top.first_child();
  }
  std::unique_ptr<Control> root;
  // root gets the first top-level control, and the top-level siblings after it are not built.
  ParseControls(first, nullptr, &root, 0);
  // An error already set while parsing, such as nesting too deep, is kept instead of the generic
  // message.
  if (!root && last_error_.empty()) last_error_ = "no control in the skin";
  return root;
}

Control* DialogBuilder::CreateInto(std::wstring_view file_or_xml,
                                   IDialogBuilderCallback* callback, PaintManager* manager,
                                   Container* parent) {
  last_error_.clear();
  // A null parent fails before anything is loaded.
  if (parent == nullptr) {
    last_error_ = "no parent";
    return nullptr;
  }
  callback_ = callback;
  manager_ = manager;
  pugi::xml_document doc;
  if (!Load(file_or_xml, manager, &doc)) return nullptr;
  pugi::xml_node top = doc.document_element();
  pugi::xml_node first = top;
  // Unlike Create, this does not send the Window element's own attributes to the manager; only its
  // Font and Default children are read.
  if (Is(top, "Window")) {
    ReadWindowElement(top, manager);
    first = top.first_child();
  }
  // Returns the first control added to the parent, or null when nothing was built.
  return ParseControls(first, parent, nullptr, 0);
}

Control* DialogBuilder::ParseControls(const pugi::xml_node& first, Container* parent,
                                      std::unique_ptr<Control>* root, int depth) {
  // The depth check runs before any node is looked at.
  if (depth > kMaxDepth) {
    last_error_ = "skin nested too deeply";
    return nullptr;
  }
  Control* first_built = nullptr;
  for (pugi::xml_node node = first; node; node = node.next_sibling()) {
    // Text and comment nodes are skipped.
    if (node.type() != pugi::node_element) continue;
    // Elements that ReadWindowElement handles, and Image and Window, are skipped wherever they
    // appear.
    if (Is(node, "Font") || Is(node, "Default") || Is(node, "Image") || Is(node, "Window")) {
      continue;
    }
    if (Is(node, "Include")) {
      // An Include counts only inside a container; at the top level it is skipped.
      if (parent == nullptr) continue;
      const std::wstring source = Wide(node.attribute("source").value());
      // The count defaults to 1 and is clamped to 0..1000, so "0" builds nothing and "5000" builds
      // 1000. Each repetition reloads the source and appends another copy of its controls.
      const int count = std::clamp(ParseInt(Wide(node.attribute("count").value()), 1), 0, 1000);
      for (int i = 0; i < count; ++i) {
        pugi::xml_document included;
        // A failed load stops the repetitions and leaves its message in last_error_.
        if (!Load(source, manager_, &included)) break;
        pugi::xml_node top = included.document_element();
        pugi::xml_node start = top;
        if (Is(top, "Window")) {
          ReadWindowElement(top, manager_);
          start = top.first_child();
        }
        Control* built = ParseControls(start, parent, nullptr, depth + 1);
        // first_built keeps the first control from the first repetition that built one.
        if (first_built == nullptr) first_built = built;
      }
      continue;
    }
    std::unique_ptr<Control> control = ParseControl(node, depth);
    // An element of an unknown class is skipped together with its subtree, and no error is
    // recorded.
    if (!control) continue;
    // The raw pointer is taken before ownership moves into the parent or the root.
    Control* raw = control.get();
    if (parent != nullptr) {
      parent->Add(std::move(control));
    } else if (root != nullptr && !*root) {
      control->SetManager(manager_, nullptr);
      *root = std::move(control);
    } else {
      continue;  // a second top-level control has nowhere to go
    }
    if (first_built == nullptr) first_built = raw;
    // At the top level the loop stops after the root, so the remaining siblings are never visited.
    if (parent == nullptr) break;
  }
  return first_built;
}

std::unique_ptr<Control> DialogBuilder::ParseControl(const pugi::xml_node& node, int depth) {
  const std::wstring class_name = Wide(node.name());
  // Built-in names are tried first, and the callback is asked only for names the library does not
  // build, so a callback cannot replace a built-in class.
  std::unique_ptr<Control> control = CreateBuiltinControl(class_name);
  if (!control && callback_ != nullptr) control = callback_->CreateControl(class_name);
  if (!control) return nullptr;
  // The control is attached before any attribute is set, so the setters' repaint and relayout
  // requests reach the manager.
  control->SetManager(manager_, nullptr);
  if (manager_ != nullptr) {
    // Class defaults go first and element attributes after, so the element wins. For example, a
    // Button default of width 80 with an element width of 100 ends at 100.
    const std::wstring defaults = manager_->GetDefaultAttributeList(class_name);
    if (!defaults.empty()) control->ApplyAttributeList(defaults);
  }
  for (const pugi::xml_attribute& a : node.attributes()) {
    control->SetAttribute(Wide(a.name()), Wide(a.value()));
  }
  // Children are built after the container's own attributes, into the container, one level deeper.
  if (auto* container = dynamic_cast<Container*>(control.get())) {
    ParseControls(node.first_child(), container, nullptr, depth + 1);
  }
  return control;
}

}  // namespace ui
