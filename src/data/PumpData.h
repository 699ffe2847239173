// Learning data: the columns of a learning file as fields with their normalisation, and
// the reader of the file's lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NeuralBaseTypes.h"
#include "rtl/Exceptions.h"

namespace qv {

QV_DECLARE_ERROR(EFieldNormError, Exception);  // a normalisation kind that does not exist

/// Kinds of field (TNeuroField::FieldType).
namespace FieldKind {
inline constexpr std::uint8_t Input = 0;    // feeds one input neuron
inline constexpr std::uint8_t Output = 1;   // target of one output neuron
inline constexpr std::uint8_t Ignored = 2;  // loaded and kept, not used by the network
}  // namespace FieldKind

/// Normalisation kinds (TNeuroField::NormType); 0 to 3 can be stored, 4 is only effective.
namespace NormKind {
inline constexpr std::uint8_t Linear = 0;       // onto -1..1 by Max and Min
inline constexpr std::uint8_t Sigmoid = 1;      // 1 / (1 + exp(-Alpha * x))
inline constexpr std::uint8_t Statistical = 2;  // logistic of (x - Mid) / Disp
inline constexpr std::uint8_t Raw = 3;          // no conversion
inline constexpr std::uint8_t LinearUnit = 4;   // onto 0..1 by Max and Min (stored 0 on an Output field)
}  // namespace NormKind

/// Message for an index outside the values of a field.
inline constexpr const char* SValueIndex = "Неправильно указан номер значения %d";

/// One column of learning data: its values, its kind and its conversion to the scale of the
/// neurons and back. A new field has every member zero or empty.
///
/// The conversions never produce an infinity or a NaN; they raise the floating-point
/// errors instead. A zero divisor raises EZeroDivide whatever the dividend (Max equal to Min
/// in the linear kinds, Disp 0 in Statistical, Alpha 0 in the Sigmoid inverse, an output of
/// 0 in an inverse); the logarithm of 0 raises EZeroDivide (an output of 1 in an inverse)
/// and that of a negative number EInvalidOp (an output outside 0..1); an intermediate or
/// result beyond the range of a double raises EOverflow. That includes an exponential that
/// overflows inside 1 / (1 + exp(..)), although the quotient itself would round to 0: the
/// platform's exponential fails there too, and a value that far out of scale means Alpha,
/// Mid or Disp do not fit the data.
class TNeuroField {
public:
  double Alpha = 0;           // slope of the Sigmoid conversion
  TVectorFloat Values;        // the column's values, in file row order
  double Disp = 0;            // sample standard deviation of Values (ComputeDisp)
  bool Ind = false;           // flag kept from the network settings file; nothing reads it
  std::string FieldName;      // column name taken from the header line
  double Max = 0;             // largest value (ComputeMaxMin or the caller)
  double Mid = 0;             // mean of Values (ComputeMid)
  double Min = 0;             // smallest value (ComputeMaxMin or the caller)

  std::uint8_t FieldType() const { return FFieldType; }  // stored kind, FieldKind 0 to 2
  /// Stores a field kind 0 to 2; raises Exception "Не существует типа поля %d" for any other
  /// value and keeps the old kind.
  void SetFieldType(std::uint8_t Value);

  /// The effective normalisation kind 0 to 4: the stored kind, except that a stored 0 reads
  /// as LinearUnit on an Output field (and as Linear on Input and Ignored fields).
  std::uint8_t NormType() const;
  std::uint8_t StoredNormType() const { return FNormType; }  // the stored kind 0 to 3
  /// Stores a normalisation kind 0 to 3; raises EFieldNormError "Не существует типа
  /// нормализации %d" for any other value and keeps the old kind.
  void SetNormType(std::uint8_t Value);

  double Value(int Index) const;             // entry Index of Values; ERangeError outside
  void SetValue(int Index, double Value);    // stores entry Index of Values; ERangeError outside
  int ValueCount() const { return static_cast<int>(Values.size()); }  // length of Values
  void SetValueCount(int Count);             // resizes Values, new entries 0.0 (negative: 0)

  /// Max and Min of Values (both tests strict, from entry 0 upward). Raises Exception
  /// (SNoValues) when the field has no values.
  void ComputeMaxMin();
  /// Mid as the sum of Values from entry 0 upward divided by their number. Raises Exception
  /// (SNoValues) when the field has no values.
  void ComputeMid();
  /// Disp as sqrt(sum of (v - Mid)^2 / (count - 1)) with the current Mid; 0 for two values
  /// or fewer.
  void ComputeDisp();
  /// Converts every value in place by Forward. Statistical first runs ComputeMid and
  /// ComputeDisp on the unconverted values; the other kinds use the current Max, Min and
  /// Alpha. Raw leaves the values unchanged.
  void Normalize();

  /// X in the units of the data converted to the neuron scale by the effective kind; Raw
  /// returns X unchanged.
  double Forward(double X) const;
  /// Y in the neuron scale converted back to the units of the data by the effective kind;
  /// Raw returns Y unchanged.
  double Inverse(double Y) const;

private:
  std::uint8_t FFieldType = FieldKind::Input;  // stored field kind 0 to 2
  std::uint8_t FNormType = NormKind::Linear;   // stored normalisation kind 0 to 3
};

using TNeuroFields = std::vector<std::unique_ptr<TNeuroField>>;  // fields owned by the network

/// Reader of the lines of a learning file. Its line operations use no member.
///
/// A line is split into items this way: the characters of code 32 or less are stripped at
/// both ends; while a tab remains, the text before the first tab (trailing blanks
/// included) is an item and is removed, and the rest is stripped at both ends again; the
/// remaining text is the last item. A line always has at least one item.
class TNeuroDataSource {
public:
  std::string SampleFileName;  // learning file named by the network settings file

  /// The items of a line, in order.
  static std::vector<std::string> SplitItems(std::string_view Line);
  /// The number of items of a line.
  static int CountFields(std::string_view Line);
  /// Sets FieldName of field k to item k of the header line reduced to its ASCII letters
  /// and digits. Items beyond the fields are ignored.
  static void ReadFieldNames(std::string_view Line, TNeuroFields& Fields);
  /// Stores the number of item k in Buffer[k]. At the first item that is not a number raises
  /// EConvertError "Ошибка, выражение %s невозможно привести к числовому типу" quoting it;
  /// the entries stored before stay. Items beyond the length of Buffer are ignored, and
  /// entries beyond the last item are not touched.
  static void ReadRow(std::string_view Line, TVectorFloat& Buffer);
  /// Whether c is an ASCII letter or digit.
  static bool IsNameChar(char c);
};

}  // namespace qv
