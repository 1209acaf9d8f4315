// Builds control trees from skin XML: the Window element's attributes, Font and Default
// elements go to the paint manager; control elements become controls; Include elements
// build another file in place. Classes the library does not know come from a callback.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/container.h"
#include "platform/ui/paint_manager.h"

namespace pugi {
class xml_node;
}

namespace ui {

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // A control of a custom class, or null to let the library try its own classes.
  virtual std::unique_ptr<Control> CreateControl(std::wstring_view class_name) = 0;
};

// A control of one of the library's classes by its skin name, or null.
std::unique_ptr<Control> CreateBuiltinControl(std::wstring_view class_name);

class DialogBuilder {
 public:
  // Builds the tree of a skin file (found through the manager's resource path and skin
  // folder) or of XML text (starting with '<'). Null on a missing file, bad XML or no
  // control element; GetLastError tells why.
  std::unique_ptr<Control> Create(std::wstring_view file_or_xml,
                                  IDialogBuilderCallback* callback, PaintManager* manager);
  // Builds the controls of the source into `parent` (after its children); returns the first.
  Control* CreateInto(std::wstring_view file_or_xml, IDialogBuilderCallback* callback,
                      PaintManager* manager, Container* parent);

  const std::string& GetLastError() const { return last_error_; }

 private:
  bool Load(std::wstring_view file_or_xml, PaintManager* manager, void* document);
  void ReadWindowElement(const pugi::xml_node& window, PaintManager* manager);
  // Builds the control elements among `first`'s siblings; each goes into `parent`, or
  // into `*root` when there is no parent (the first one only).
  Control* ParseControls(const pugi::xml_node& first, Container* parent,
                         std::unique_ptr<Control>* root, int depth);
  std::unique_ptr<Control> ParseControl(const pugi::xml_node& node, int depth);

  IDialogBuilderCallback* callback_ = nullptr;
  PaintManager* manager_ = nullptr;
  std::string last_error_;
};

}  // namespace ui
