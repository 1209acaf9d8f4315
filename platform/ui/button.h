// Buttons with state pictures, and options (check boxes and radio groups).
#pragma once

#include "platform/ui/label.h"
#include "platform/ui/state_images.h"

namespace ui {

class Button : public Label {
 public:
  Button();
  std::wstring_view GetClass() const override { return L"Button"; }

  // A click: sends "click". False when the button is hidden or disabled.
  virtual bool Activate();
  bool IsHot() const { return hot_; }
  bool IsPushed() const { return pushed_; }
  // The window's default button ("default" in the skin): Enter presses it.
  bool IsDefault() const { return default_; }
  void SetDefault(bool is_default) { default_ = is_default; }

  const std::wstring& GetNormalImage() const { return images_.normal; }
  void SetNormalImage(std::wstring image);
  void SetHotImage(std::wstring image);
  void SetPushedImage(std::wstring image);
  void SetDisabledImage(std::wstring image);

  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void DoEvent(Event& event) override;

 protected:
  void PaintStatusImage(Canvas& canvas) override;
  Color CurrentTextColor() const override;
  // The state picture; empty falls back to the normal one.
  virtual std::wstring_view StateImage() const;

  StateImages images_;
  std::wstring fore_image_;
  Color hot_text_color_ = 0;
  Color pushed_text_color_ = 0;
  bool hot_ = false;
  bool pushed_ = false;
  bool default_ = false;
};

// A button that stays selected. Options of one group are exclusive.
class Option : public Button {
 public:
  std::wstring_view GetClass() const override { return L"Option"; }

  const std::wstring& GetGroup() const { return group_; }
  void SetGroup(std::wstring group) { group_ = std::move(group); }
  bool IsSelected() const { return selected_; }
  // Selects or clears; selecting unselects the rest of the group. Sends "selectchanged"
  // when the state changes.
  void Selected(bool selected);
  bool Activate() override;

  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  std::wstring_view StateImage() const override;
  void PaintText(Canvas& canvas) override;

 private:
  std::wstring group_;
  bool selected_ = false;
  std::wstring selected_image_;
  std::wstring selected_hot_image_;
  Color selected_text_color_ = 0;
};

}  // namespace ui
