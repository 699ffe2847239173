/*
 * Setters of the control states, each storing a new value only when it differs and then notifying:
 * first the Changed observers, then, for an edit's text and a choice's index, the OnChange
 * reaction with a null sender. TChangeSignal keeps its observers as id and function pairs and
 * calls them in the order they were connected.
 */
#include "calculator/Controls.h"

#include <algorithm>

namespace qv {

TChangeSignal::TId TChangeSignal::Connect(std::function<void()> Observer) {
  FObservers.emplace_back(FNextId, std::move(Observer));
  // Ids start at 1 and only grow, so disconnecting one id never removes an observer connected
  // later.
  return FNextId++;
}

void TChangeSignal::Disconnect(TId Id) {
  std::erase_if(FObservers, [Id](const auto& Entry) { return Entry.first == Id; });
}

void TChangeSignal::Emit() const {
  // An observer may disconnect itself while it runs: call a copy of the list.
  const auto Observers = FObservers;
  for (const auto& Entry : Observers) Entry.second();
}

void TControlState::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed.Emit();
}

void TControlState::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed.Emit();
}

void TEditState::SetText(std::string Value) {
  if (FText == Value) return;
  FText = std::move(Value);
  // The mark is dropped without an emit of its own: the single Emit below covers both the new text
  // and the lost mark.
  FMarked = false;
  Changed.Emit();
  if (OnChange) OnChange(nullptr);
}

void TEditState::SetMarked(bool Value) {
  if (FMarked == Value) return;
  FMarked = Value;
  Changed.Emit();
}

void TLabelState::SetCaption(std::string Value) {
  if (FCaption == Value) return;
  FCaption = std::move(Value);
  Changed.Emit();
}

void TComboBoxState::SetItems(std::vector<std::string> Value) {
  FItems = std::move(Value);
  // A selection beyond the new list falls back to -1 without running OnChange; a selection still
  // in range keeps its index, even when that index now names another entry.
  if (FItemIndex >= static_cast<int>(FItems.size())) FItemIndex = -1;
  Changed.Emit();
}

void TComboBoxState::SetItemIndex(int Value) {
  if (Value < 0 || Value >= static_cast<int>(FItems.size())) Value = -1;
  if (FItemIndex == Value) return;
  FItemIndex = Value;
  Changed.Emit();
  if (OnChange) OnChange(nullptr);
}

std::string TComboBoxState::Text() const {
  return FItemIndex < 0 ? std::string() : FItems[static_cast<std::size_t>(FItemIndex)];
}

void TImageState::SetPicture(TPicture Value) {
  if (FPicture == Value) return;
  FPicture = Value;
  Changed.Emit();
}

void TProgressBarState::SetPosition(int Value) {
  if (FPosition == Value) return;
  FPosition = Value;
  Changed.Emit();
}

void TProgressBarState::SetMax(int Value) {
  if (FMax == Value) return;
  FMax = Value;
  Changed.Emit();
}

void TCheckBoxState::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Changed.Emit();
}

}  // namespace qv
