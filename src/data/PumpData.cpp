#include "data/PumpData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rtl/SysUtils.h"

namespace qv {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A / B; a zero divisor raises EZeroDivide whatever the dividend, a result beyond the range
// of a double EOverflow.
double Quotient(double A, double B) {
  if (B == 0.0) RaiseFloatError(Infinity, true);
  return CheckFinite(A / B);
}

// exp(Z); a result beyond the range of a double raises EOverflow, also where a caller would
// only divide by it, as the platform's exponential does.
double Exp(double Z) { return CheckFinite(std::exp(CheckFinite(Z))); }

// ln(U); the pole at 0 raises EZeroDivide, a negative U (or NaN) EInvalidOp.
double Ln(double U) {
  if (U == 0.0) RaiseFloatError(-Infinity, true);
  if (!(U > 0.0)) RaiseFloatError(NaN);
  return CheckFinite(std::log(U));
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The text without characters of code 32 or less at both ends.
std::string_view Strip(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TNeuroField

void TNeuroField::SetFieldType(std::uint8_t Value) {
  if (Value > FieldKind::Ignored) throw Exception(FormatMessage(SFieldType, static_cast<long long>(Value)));
  FFieldType = Value;
}

std::uint8_t TNeuroField::NormType() const {
  // A stored 0 means "linear": onto -1..1 for inputs, onto 0..1 for the targets of output
  // neurons, whose outputs lie in 0..1. An Ignored field is treated like an input.
  if (FNormType == NormKind::Linear && FFieldType == FieldKind::Output) return NormKind::LinearUnit;
  return FNormType;
}

void TNeuroField::SetNormType(std::uint8_t Value) {
  if (Value > NormKind::Raw) throw EFieldNormError(FormatMessage(SNormType, static_cast<long long>(Value)));
  FNormType = Value;
}

double TNeuroField::Value(int Index) const {
  if (Index < 0 || Index >= ValueCount()) throw ERangeError(FormatMessage(SValueIndex, Index));
  return Values[static_cast<std::size_t>(Index)];
}

void TNeuroField::SetValue(int Index, double Value) {
  if (Index < 0 || Index >= ValueCount()) throw ERangeError(FormatMessage(SValueIndex, Index));
  Values[static_cast<std::size_t>(Index)] = Value;
}

void TNeuroField::SetValueCount(int Count) { Values.resize(static_cast<std::size_t>(std::max(Count, 0)), 0.0); }

void TNeuroField::ComputeMaxMin() {
  if (Values.empty()) throw Exception(SNoValues);
  Max = Values[0];
  Min = Values[0];
  for (std::size_t i = 1; i < Values.size(); ++i) {
    if (Values[i] < Min) Min = Values[i];
    if (Values[i] > Max) Max = Values[i];
  }
}

void TNeuroField::ComputeMid() {
  if (Values.empty()) throw Exception(SNoValues);
  double Sum = 0;
  for (const double V : Values) Sum += V;
  // A partial sum that overflows stays infinite, so checking the end result suffices.
  Mid = CheckFinite(Sum / static_cast<double>(Values.size()));
}

void TNeuroField::ComputeDisp() {
  if (Values.size() <= 2) {
    Disp = 0;
    return;
  }
  double Sum = 0;
  for (const double V : Values) Sum += (V - Mid) * (V - Mid);
  Disp = CheckFinite(std::sqrt(Sum / static_cast<double>(Values.size() - 1)));
}

void TNeuroField::Normalize() {
  const std::uint8_t Kind = NormType();
  if (Kind == NormKind::Raw) return;
  if (Kind == NormKind::Statistical) {
    ComputeMid();
    ComputeDisp();
  }
  // Convert into a copy so that a failing conversion leaves the values as they were.
  TVectorFloat Converted(Values.size());
  for (std::size_t i = 0; i < Values.size(); ++i) Converted[i] = Forward(Values[i]);
  Values = std::move(Converted);
}

double TNeuroField::Forward(double X) const {
  switch (NormType()) {
    case NormKind::Linear:
      return Quotient(CheckFinite((X - Min) * 2), CheckFinite(Max - Min)) - 1;
    case NormKind::Sigmoid:
      return 1 / (1 + Exp(-Alpha * X));
    case NormKind::Statistical: {
      const double Scaled = Quotient(CheckFinite(X - Mid), Disp);  // kept as a double before exp
      return 1 / (1 + Exp(-Scaled));
    }
    case NormKind::LinearUnit:
      return Quotient(CheckFinite(X - Min), CheckFinite(Max - Min));
    default:  // Raw
      return X;
  }
}

double TNeuroField::Inverse(double Y) const {
  switch (NormType()) {
    case NormKind::Linear:
      return CheckFinite(Min + (Y + 1) * CheckFinite(Max - Min) / 2);
    case NormKind::Sigmoid:
      return Quotient(-Ln(Quotient(1, Y) - 1), Alpha);
    case NormKind::Statistical:
      return CheckFinite(Mid + Disp * (-Ln(Quotient(1, Y) - 1)));
    case NormKind::LinearUnit:
      return CheckFinite(Min + Y * CheckFinite(Max - Min));
    default:  // Raw
      return Y;
  }
}

// ---------------------------------------------------------------------------------------
// TNeuroDataSource

std::vector<std::string> TNeuroDataSource::SplitItems(std::string_view Line) {
  std::vector<std::string> Items;
  std::string_view Rest = Strip(Line);
  for (std::size_t Tab = Rest.find('\t'); Tab != std::string_view::npos; Tab = Rest.find('\t')) {
    Items.emplace_back(Rest.substr(0, Tab));  // trailing blanks stay part of the item
    Rest = Strip(Rest.substr(Tab));           // drops the tab and the blanks and tabs after it
  }
  Items.emplace_back(Rest);
  return Items;
}

int TNeuroDataSource::CountFields(std::string_view Line) { return static_cast<int>(SplitItems(Line).size()); }

void TNeuroDataSource::ReadFieldNames(std::string_view Line, TNeuroFields& Fields) {
  const std::vector<std::string> Items = SplitItems(Line);
  const std::size_t Count = std::min(Items.size(), Fields.size());
  for (std::size_t k = 0; k < Count; ++k) {
    if (!Fields[k]) continue;
    std::string& Name = Fields[k]->FieldName;
    Name.clear();
    for (const char c : Items[k])
      if (IsNameChar(c)) Name += c;
  }
}

void TNeuroDataSource::ReadRow(std::string_view Line, TVectorFloat& Buffer) {
  const std::vector<std::string> Items = SplitItems(Line);
  const std::size_t Count = std::min(Items.size(), Buffer.size());
  for (std::size_t k = 0; k < Count; ++k) {
    double Number = 0;
    if (!TryStrToFloat(Items[k], Number)) throw EConvertError(FormatMessage(SNotNumber, MessageExcerpt(Items[k])));
    Buffer[k] = Number;
  }
}

bool TNeuroDataSource::IsNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace qv
