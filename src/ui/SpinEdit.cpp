#include "ui/SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <limits>

#include "rtl/SysUtils.h"

namespace qv {

TSpinEdit::TSpinEdit(QWidget* Parent) : QAbstractSpinBox(Parent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  lineEdit()->setText(QStringLiteral("0"));
}

int TSpinEdit::Value() const { return StrToIntDef(text().toStdString(), 0); }

void TSpinEdit::SetValue(int Value) { lineEdit()->setText(QString::number(Value)); }

bool TSpinEdit::IsValidChar(QChar Char) {
  const char16_t C = Char.unicode();
  if (C >= u'0' && C <= u'9') return true;
  if (C == u'+' || C == u'-' || C == u'.') return true;
  // Control characters: backspace, the clipboard and undo shortcuts and the delete key
  // (DEL, 127) edit the text; a carriage return has no place in it.
  return (C < 0x20 && C != u'\r') || C == 0x7F;
}

void TSpinEdit::stepBy(int Steps) {
  const long long Next = static_cast<long long>(Value()) + Steps;
  SetValue(static_cast<int>(std::clamp<long long>(Next, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max())));
  selectAll();
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
  // Any text may stand in the field; reading it decides what it is worth.
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  const int Current = Value();
  StepEnabled Enabled = StepNone;
  if (Current < std::numeric_limits<int>::max()) Enabled |= StepUpEnabled;
  if (Current > std::numeric_limits<int>::min()) Enabled |= StepDownEnabled;
  return Enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* Event) {
  // Enter belongs to the dialog; with Ctrl or Meta held a key is a shortcut (paste, undo), not
  // a character, whatever text the platform gives it.
  const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers Mods = Event->modifiers();
  const bool Shortcut = (Mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(Mods & Qt::AltModifier);
  if (!Enter && !Shortcut) {
    const QString Typed = Event->text();
    if (!std::all_of(Typed.begin(), Typed.end(), &TSpinEdit::IsValidChar)) {
      QApplication::beep();
      Event->accept();
      return;
    }
  }
  QAbstractSpinBox::keyPressEvent(Event);
}

}  // namespace qv
