// Controls as plain state: what the calculator's logic reads and writes of an edit field, a
// choice, a label, a picture, a progress bar or a check box. A view binds to them through
// their Changed signal; the model reacts to user changes through their OnChange event.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Classes.h"

namespace qv {

/// A list of observers, each called after a change. Observers are removed by their id.
class TChangeSignal {
public:
  using TId = int;
  TId Connect(std::function<void()> Observer);
  void Disconnect(TId Id);
  void Emit() const;

private:
  std::vector<std::pair<TId, std::function<void()>>> FObservers;
  TId FNextId = 1;
};

/// What every control has: enabled and visible flags.
class TControlState {
public:
  virtual ~TControlState() = default;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  TChangeSignal Changed;  // fired after any change of the control's state (for views)

private:
  bool FEnabled = true;
  bool FVisible = true;
};

/// An edit field: a text; OnChange runs after every change of the text.
class TEditState : public TControlState {
public:
  const std::string& Text() const { return FText; }
  /// A new text also takes the field's mark away.
  void SetText(std::string Value);
  /// Marked: the field holds the value a command could not read; the view shows it.
  bool Marked() const { return FMarked; }
  void SetMarked(bool Value);

  TNotifyEvent OnChange;  // the model's reaction to a changed text

private:
  std::string FText;
  bool FMarked = false;
};

/// A label or static text: its caption.
class TLabelState : public TControlState {
public:
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string Value);

private:
  std::string FCaption;
};

/// A drop-down list that accepts only its entries: the items and the selected index
/// (-1 for none). OnChange runs after every change of the index.
class TComboBoxState : public TControlState {
public:
  const std::vector<std::string>& Items() const { return FItems; }
  void SetItems(std::vector<std::string> Value);
  int ItemIndex() const { return FItemIndex; }
  /// Selects an entry; an index outside the list selects nothing (-1).
  void SetItemIndex(int Value);
  /// The text of the selected entry, empty when none.
  std::string Text() const;

  TNotifyEvent OnChange;  // the model's reaction to a changed selection

private:
  std::vector<std::string> FItems;
  int FItemIndex = -1;
};

/// Which picture an image control shows.
enum class TPicture { Empty, Buy, Sell, NoTrade };

/// An image control: the picture it shows.
class TImageState : public TControlState {
public:
  TPicture Picture() const { return FPicture; }
  void SetPicture(TPicture Value);

private:
  TPicture FPicture = TPicture::Empty;
};

/// A progress bar: position and maximum.
class TProgressBarState : public TControlState {
public:
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);

private:
  int FPosition = 0;
  int FMax = 100;
};

/// A check box: whether it is checked.
class TCheckBoxState : public TControlState {
public:
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);

private:
  bool FChecked = false;
};

}  // namespace qv
