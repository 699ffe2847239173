// The integer spin field of the options dialog: free text with up and down buttons, no limits.
#pragma once

#include <QAbstractSpinBox>

class QKeyEvent;

namespace qv {

/// An integer spin field (SpinEdit1, SpinEdit2 of the options dialog).
///
/// It keeps its text as typed and reads it as an integer only when asked: the field has no
/// lower or upper limit, and a text that is not an integer ("1.5", "abc") is worth 0.
/// Typing is limited to digits, "+", "-", the decimal separator "." and control characters
/// (editing keys, clipboard shortcuts); any other typed character is refused with a beep and
/// leaves the text as it was. Enter is not taken by the field: it goes on to the dialog, whose
/// default button it presses. Pasted or dropped text is not filtered: it is taken as it is and
/// read as an integer like a typed one, so pasted letters count as 0. The up and down buttons,
/// the arrow keys and the mouse wheel step the value by 1, saturating at the ends of the
/// 32-bit range.
class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT

public:
  explicit TSpinEdit(QWidget* Parent = nullptr);

  /// The text read as an integer; 0 when it is not one.
  int Value() const;
  /// Shows Value in plain decimal.
  void SetValue(int Value);

  /// Whether typing Char is accepted: digits, "+", "-", ".", and control characters other
  /// than carriage return.
  static bool IsValidChar(QChar Char);

  void stepBy(int Steps) override;
  QValidator::State validate(QString& Input, int& Position) const override;

protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* Event) override;
};

}  // namespace qv
