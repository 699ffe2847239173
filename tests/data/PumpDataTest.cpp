/*
 * Checks how a learning-file line is split into tab-separated items, how field names are cleaned,
 * and how numeric rows are read into a buffer. It then drives TNeuroField through its kinds, value
 * storage, statistics, forward and inverse conversions and in-place Normalize. The statistics are
 * computed in the order ComputeMaxMin, ComputeMid, ComputeDisp, because the dispersion reads the
 * stored mean. Floating-point failures are expected as typed exceptions, and FaultOf turns them
 * into a Fault value so that tables of cases can compare them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/PumpData.h"
#include "rtl/Exceptions.h"
#include "../ErrorMessage.h"

using namespace qv;

namespace {

using test::MessageOf;

// Which floating-point error Call raises.
enum class Fault { None, ZeroDivide, InvalidOp, Overflow, Other };

// Runs F once and reports which handler caught what it threw. The specific error types are tried
// before the catch-all, so any other exception reads as Other, and a normal return reads as None.
template <typename Call>
Fault FaultOf(Call&& F) {
  try {
    F();
  } catch (const EZeroDivide&) {
    return Fault::ZeroDivide;
  } catch (const EInvalidOp&) {
    return Fault::InvalidOp;
  } catch (const EOverflow&) {
    return Fault::Overflow;
  } catch (...) {
    return Fault::Other;
  }
  return Fault::None;
}

// A field of the given kinds and statistics.
TNeuroField MakeField(std::uint8_t FieldType, std::uint8_t NormType, double Alpha = 0, double Max = 0,
                      double Min = 0, double Mid = 0, double Disp = 0) {
  // The trailing statistics default to 0, so a case gives only the leading ones it needs. For
  // example MakeField(FieldKind::Input, 0, 0, 1.5, 1.1) has Alpha 0, Max 1.5 and Min 1.1.
  TNeuroField F;
  F.SetFieldType(FieldType);
  F.SetNormType(NormType);
  F.Alpha = Alpha;
  F.Max = Max;
  F.Min = Min;
  F.Mid = Mid;
  F.Disp = Disp;
  return F;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lines of a learning file

TEST(NeuroDataSource, SplitsLinesAtRunsOfTabsAndBlanks) {
  struct Case {
    const char* Line;
    std::vector<std::string> Items;
  };
  // A separator is a tab together with any tabs and blanks around it after it. Blanks and tabs at
  // the start of the line are skipped, and trailing blanks, CR and LF are dropped. So "  x \t
  // y\r\n" gives "x " and "y". An empty or all-blank line still yields one empty item.
  const Case Cases[] = {
      {"a b\tc-1\t", {"a b", "c-1"}},
      {"Close", {"Close"}},
      {"", {""}},
      {" \t\r\n", {""}},
      {"1.5\t\t  2.5", {"1.5", "2.5"}},
      {"  x \t y\r\n", {"x ", "y"}},         // an item keeps its blanks before the tab
      {"\t\ta\t \tb", {"a", "b"}},
      {"a \t\tb \tc", {"a ", "b ", "c"}},
      {"a b c", {"a b c"}},                   // blanks alone do not separate
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(C.Line)));
    EXPECT_EQ(TNeuroDataSource::SplitItems(C.Line), C.Items);
    // CountFields must agree with SplitItems item for item, so an empty line counts as one field.
    EXPECT_EQ(TNeuroDataSource::CountFields(C.Line), static_cast<int>(C.Items.size()));
  }
}

TEST(NeuroDataSource, NamesKeepOnlyAsciiLettersAndDigits) {
  TNeuroFields Fields;
  for (int i = 0; i < 3; ++i) Fields.push_back(std::make_unique<TNeuroField>());
  // A preset name shows that a field with no matching item keeps its name.
  Fields[2]->FieldName = "kept";
  // Item i names field i. Only ASCII letters and digits survive, so "a b" becomes "ab" and "c-1"
  // becomes "c1".
  TNeuroDataSource::ReadFieldNames("a b\tc-1\t", Fields);
  EXPECT_EQ(Fields[0]->FieldName, "ab");
  EXPECT_EQ(Fields[1]->FieldName, "c1");
  EXPECT_EQ(Fields[2]->FieldName, "kept");

  // The empty line gives a single empty item, so only field 0 is renamed, to "".
  TNeuroDataSource::ReadFieldNames("", Fields);
  EXPECT_EQ(Fields[0]->FieldName, "");
  EXPECT_EQ(Fields[1]->FieldName, "c1");

  // Non-ASCII letters, the underscore, brackets and the semicolon are all dropped. The fourth item
  // has no field and is ignored.
  TNeuroDataSource::ReadFieldNames("Цена_1\t_(x)\tZ9;\tbeyond the fields", Fields);
  EXPECT_EQ(Fields[0]->FieldName, "1");
  EXPECT_EQ(Fields[1]->FieldName, "x");
  EXPECT_EQ(Fields[2]->FieldName, "Z9");

  // The boundary characters are checked on both sides of each range. '/' and ':' bracket the
  // digits, '@' and '[' bracket the upper case, and '`' and '{' bracket the lower case. High
  // bytes, negative as a plain char, must also be rejected.
  for (const char c : {'0', '9', 'A', 'Z', 'a', 'z'}) EXPECT_TRUE(TNeuroDataSource::IsNameChar(c)) << c;
  for (const char c : {'/', ':', '@', '[', '`', '{', '_', ' ', '\t', '\0', '\xC0', '\xFF'})
    EXPECT_FALSE(TNeuroDataSource::IsNameChar(c)) << static_cast<int>(static_cast<unsigned char>(c));
}

TEST(NeuroDataSource, ReadsRowsIntoTheBuffer) {
  struct Case {
    const char* Line;
    TVectorFloat Expected;  // the buffer after the call, which starts as 9, 9, 9
  };
  // Each item is parsed as a number that accepts an exponent, a leading '+' or '.', and a kept
  // trailing blank such as "-2e3 ". Items fill the buffer from slot 0. A short row leaves the tail
  // as it was, and items past the buffer's size are not parsed at all.
  const Case Cases[] = {
      {"1.5\t\t  2.5", {1.5, 2.5, 9}},
      {"-2e3 \t+.5\t 7E-1 ", {-2000, 0.5, 0.7}},
      {"1\t2\t3\tnot read", {1, 2, 3}},  // items beyond the buffer are ignored
      {"42", {42, 9, 9}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    // The 9s mark the slots ReadRow did not write.
    TVectorFloat Buffer{9, 9, 9};
    TNeuroDataSource::ReadRow(C.Line, Buffer);
    EXPECT_EQ(Buffer, C.Expected);
  }
}

TEST(NeuroDataSource, RowItemThatIsNotANumberStopsTheRow) {
  struct Case {
    const char* Line;
    const char* Quoted;     // the item the message shows
    TVectorFloat Expected;  // the buffer after the error, which starts as 9, 9, 9
  };
  // The first item that is not a number raises EConvertError and names that item. Earlier items
  // are already stored and later ones are not, so "7\tx\t9" leaves 7, 9, 9. A comma decimal, an
  // inner blank and the single empty item of an empty line all count as not a number.
  const Case Cases[] = {
      {"1,5", "1,5", {9, 9, 9}},
      {"7\tx\t9", "x", {7, 9, 9}},
      {"7 \t8 a\t9", "8 a", {7, 9, 9}},
      {"7\t8\t1 000", "1 000", {7, 8, 9}},
      {"", "", {9, 9, 9}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    TVectorFloat Buffer{9, 9, 9};
    EXPECT_THROW(TNeuroDataSource::ReadRow(C.Line, Buffer), EConvertError);
    // The second call repeats the first call's writes with the same values, so the buffer check
    // below still holds.
    EXPECT_EQ(MessageOf([&] { TNeuroDataSource::ReadRow(C.Line, Buffer); }),
              std::string("Ошибка, выражение ") + C.Quoted + " невозможно привести к числовому типу");
    EXPECT_EQ(Buffer, C.Expected);
  }
}

// ---------------------------------------------------------------------------------------
// Field kinds and values

TEST(NeuroField, NewFieldIsEmptyAndRejectsUnknownKinds) {
  // A default field is an Input field with linear normalisation, no values, zero statistics, a
  // clear Ind flag and an empty name.
  TNeuroField F;
  EXPECT_EQ(F.FieldType(), FieldKind::Input);
  EXPECT_EQ(F.NormType(), NormKind::Linear);
  EXPECT_EQ(F.ValueCount(), 0);
  EXPECT_EQ(F.Alpha, 0.0);
  EXPECT_EQ(F.Max, 0.0);
  EXPECT_EQ(F.Min, 0.0);
  EXPECT_EQ(F.Mid, 0.0);
  EXPECT_EQ(F.Disp, 0.0);
  EXPECT_FALSE(F.Ind);
  EXPECT_TRUE(F.FieldName.empty());

  F.SetFieldType(FieldKind::Ignored);
  F.SetNormType(NormKind::Raw);
  // Field kinds above the last valid one raise a general Exception that must not be an
  // EFieldNormError. EFieldNormError is caught first so that a wrong error type fails the test
  // instead of reaching the base handler. The kind set before the failed call is kept.
  for (const std::uint8_t Bad : {3, 255}) {
    SCOPED_TRACE(Bad);
    try {
      F.SetFieldType(Bad);
      ADD_FAILURE() << "no error";
    } catch (const EFieldNormError&) {
      ADD_FAILURE() << "a field kind is not a normalisation kind";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "Не существует типа поля " + std::to_string(Bad));
    }
    EXPECT_EQ(F.FieldType(), FieldKind::Ignored);
  }
  // Normalisation kinds 0 to 3 are valid; 4 and above raise EFieldNormError and the stored kind
  // stays Raw.
  for (const std::uint8_t Bad : {4, 200}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(F.SetNormType(Bad), EFieldNormError);
    EXPECT_EQ(MessageOf([&] { F.SetNormType(Bad); }), "Не существует типа нормализации " + std::to_string(Bad));
    EXPECT_EQ(F.NormType(), NormKind::Raw);
  }
}

TEST(NeuroField, StoredLinearReadsAsTheKindThatFitsTheField) {
  struct Case {
    std::uint8_t Stored, FieldType, Effective;
  };
  // Stored kind 0 reads as LinearUnit on an Output field and as Linear otherwise. Stored kinds 1
  // to 3 read as themselves whatever the field kind.
  const Case Cases[] = {
      {0, FieldKind::Input, NormKind::Linear},       {0, FieldKind::Output, NormKind::LinearUnit},
      {0, FieldKind::Ignored, NormKind::Linear},     {1, FieldKind::Output, NormKind::Sigmoid},
      {2, FieldKind::Input, NormKind::Statistical},  {2, FieldKind::Output, NormKind::Statistical},
      {3, FieldKind::Output, NormKind::Raw},         {3, FieldKind::Ignored, NormKind::Raw},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE("stored " + std::to_string(C.Stored) + " kind " + std::to_string(C.FieldType));
    TNeuroField F;
    // The normalisation kind is set before the field kind. The effective kind must therefore be
    // worked out when it is read, not when it is set, while StoredNormType keeps the raw value.
    F.SetNormType(C.Stored);
    F.SetFieldType(C.FieldType);
    EXPECT_EQ(F.NormType(), C.Effective);
    EXPECT_EQ(F.StoredNormType(), C.Stored);
  }
}

TEST(NeuroField, ValueCountResizesKeepingTheFirstValues) {
  TNeuroField F;
  F.SetValueCount(3);
  F.SetValue(0, 1.5);
  F.SetValue(2, -4);
  EXPECT_EQ(F.Values, (TVectorFloat{1.5, 0, -4}));
  // Shrinking to 2 drops the -4. Growing back to 4 fills the new slots with zeros, so the old
  // third value does not return.
  F.SetValueCount(2);
  F.SetValueCount(4);
  EXPECT_EQ(F.Values, (TVectorFloat{1.5, 0, 0, 0}));
  EXPECT_EQ(F.Value(0), 1.5);
  EXPECT_EQ(F.ValueCount(), 4);
  // Value and SetValue check the index against the current count, from 0 to count-1. A negative
  // count clamps to an empty field.
  EXPECT_THROW(F.Value(4), ERangeError);
  EXPECT_THROW(F.SetValue(-1, 0), ERangeError);
  F.SetValueCount(-2);
  EXPECT_EQ(F.ValueCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Statistics

TEST(NeuroField, StatisticsOfTheValues) {
  struct Case {
    TVectorFloat Values;
    double Max, Min, Mid, Disp;
  };
  // Mid is the arithmetic mean. Disp is the square root of the squared deviations divided by n-1,
  // as in {1, 2, 3}: (1 + 0 + 1) / 2 = 1. For one or two values the tests expect 0.
  const Case Cases[] = {
      {{3, 5}, 5, 3, 4, 0},
      {{1, 2, 3}, 3, 1, 2, 1},
      {{5}, 5, 5, 5, 0},
      {{3, -1, 7, 2}, 7, -1, 2.75, std::sqrt((0.0625 + 14.0625 + 18.0625 + 0.5625) / 3)},
      {{2, 4, 4, 4, 5, 5, 7, 9}, 9, 2, 5, std::sqrt(32.0 / 7)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Values));
    TNeuroField F;
    F.Values = C.Values;
    F.ComputeMaxMin();
    F.ComputeMid();
    F.ComputeDisp();
    EXPECT_EQ(F.Max, C.Max);
    EXPECT_EQ(F.Min, C.Min);
    EXPECT_DOUBLE_EQ(F.Mid, C.Mid);
    EXPECT_DOUBLE_EQ(F.Disp, C.Disp);
  }
}

TEST(NeuroField, DispersionUsesTheCurrentMean) {
  TNeuroField F;
  F.Values = {1, 2, 3};
  F.Mid = 0;
  // ComputeDisp does not recompute the mean, so it must run after ComputeMid to describe the
  // values.
  F.ComputeDisp();
  EXPECT_DOUBLE_EQ(F.Disp, std::sqrt(7.0));  // (1 + 4 + 9) / 2
}

TEST(NeuroField, MaxMinAndMeanNeedValues) {
  TNeuroField F;
  F.Max = 8;
  // With no values, ComputeMaxMin and ComputeMid raise the SNoValues error and leave the old
  // statistics alone. ComputeDisp raises nothing and gives 0.
  EXPECT_EQ(MessageOf([&] { F.ComputeMaxMin(); }), SNoValues);
  EXPECT_EQ(MessageOf([&] { F.ComputeMid(); }), SNoValues);
  EXPECT_EQ(F.Max, 8.0);
  F.ComputeDisp();
  EXPECT_EQ(F.Disp, 0.0);
}

// ---------------------------------------------------------------------------------------
// Conversions

TEST(NeuroField, SigmoidWithSmallAlpha) {
  // The sigmoid is 1 / (1 + exp(-Alpha * x)). With Alpha 0.01 and x = 100 the exponent is -1,
  // giving about 0.7311. Its inverse maps 0.5 back to 0.
  const TNeuroField F = MakeField(FieldKind::Output, NormKind::Sigmoid, 0.01);
  EXPECT_EQ(F.Forward(0), 0.5);
  EXPECT_NEAR(F.Forward(100), 1 / (1 + std::exp(-1.0)), 1e-15);
  EXPECT_NEAR(F.Forward(100), 0.7311, 1e-4);
  EXPECT_EQ(F.Inverse(0.5), 0.0);
}

TEST(NeuroField, ConversionsMapTheRangeAndInvertEachOther) {
  struct Case {
    const char* Name;
    TNeuroField Field;
    double X, Y;  // a value and its image
  };
  // Linear maps [Min, Max] onto [-1, 1]: 1.3 is the midpoint of 1.1 and 1.5, so it maps to 0.
  // LinearUnit maps onto [0, 1]: (1.2 - 1.1) / 0.4 = 0.25. Statistical is a sigmoid of (x - Mid) /
  // Disp: (1.1 - 1.3) / 0.2 = -1. Raw leaves the value as it is.
  const Case Cases[] = {
      {"linear min", MakeField(FieldKind::Input, 0, 0, 1.5, 1.1), 1.1, -1},
      {"linear max", MakeField(FieldKind::Input, 0, 0, 1.5, 1.1), 1.5, 1},
      {"linear mid", MakeField(FieldKind::Input, 0, 0, 1.5, 1.1), 1.3, 0},
      {"unit min", MakeField(FieldKind::Output, 0, 0, 1.5, 1.1), 1.1, 0},
      {"unit max", MakeField(FieldKind::Output, 0, 0, 1.5, 1.1), 1.5, 1},
      {"unit quarter", MakeField(FieldKind::Output, 0, 0, 1.5, 1.1), 1.2, 0.25},
      {"sigmoid", MakeField(FieldKind::Input, NormKind::Sigmoid, 2), 0.5, 1 / (1 + std::exp(-1.0))},
      {"sigmoid negative", MakeField(FieldKind::Output, NormKind::Sigmoid, 0.5), -4, 1 / (1 + std::exp(2.0))},
      {"statistical mid", MakeField(FieldKind::Input, NormKind::Statistical, 0, 0, 0, 1.3, 0.2), 1.3, 0.5},
      {"statistical", MakeField(FieldKind::Output, NormKind::Statistical, 0, 0, 0, 1.3, 0.2), 1.1,
       1 / (1 + std::exp(1.0))},
      {"raw", MakeField(FieldKind::Output, NormKind::Raw, 3, 9, 1, 2, 4), 1.2345, 1.2345},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_NEAR(C.Field.Forward(C.X), C.Y, 1e-14);
    EXPECT_NEAR(C.Field.Inverse(C.Y), C.X, 1e-13);
    // The round trip also holds for points outside [Min, Max], so neither direction clamps its
    // argument.
    for (const double X : {C.X - 0.37, C.X, C.X + 0.05, C.X + 0.6})
      EXPECT_NEAR(C.Field.Inverse(C.Field.Forward(X)), X, 1e-12) << X;
  }
}

TEST(NeuroField, NormalizeConvertsInPlaceByTheEffectiveKind) {
  const double Low = 1 / (1 + std::exp(1.0));
  const double High = 1 / (1 + std::exp(-1.0));
  struct Case {
    const char* Name;
    TNeuroField Field;
    TVectorFloat Once, Twice;
  };
  // A second Normalize converts the converted values again with the same Min and Max. Linear with
  // Min 1 and Max 3 is x - 2, so 0 becomes -2.
  const Case Cases[] = {
      {"linear", MakeField(FieldKind::Input, 0, 0, 3, 1), {-1, 0, 1}, {-3, -2, -1}},
      {"ignored", MakeField(FieldKind::Ignored, 0, 0, 3, 1), {-1, 0, 1}, {-3, -2, -1}},
      {"unit", MakeField(FieldKind::Output, 0, 0, 3, 1), {0, 0.5, 1}, {-0.5, -0.25, 0}},
      {"sigmoid",
       MakeField(FieldKind::Input, NormKind::Sigmoid, 1),
       {High, 1 / (1 + std::exp(-2.0)), 1 / (1 + std::exp(-3.0))},
       {}},
      // Statistical takes Mid 2 and Disp 1 from the values themselves.
      {"statistical", MakeField(FieldKind::Input, NormKind::Statistical, 0, 0, 0, 50, 7), {Low, 0.5, High}, {}},
      {"raw", MakeField(FieldKind::Input, NormKind::Raw), {1, 2, 3}, {1, 2, 3}},
  };
  // Each case is taken by copy because Normalize changes the field's values.
  for (Case C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Field.Values = {1, 2, 3};
    C.Field.Normalize();
    ASSERT_EQ(C.Field.Values.size(), C.Once.size());
    for (std::size_t i = 0; i < C.Once.size(); ++i) EXPECT_NEAR(C.Field.Values[i], C.Once[i], 1e-15) << i;
    if (C.Twice.empty()) continue;
    C.Field.Normalize();
    for (std::size_t i = 0; i < C.Twice.size(); ++i) EXPECT_NEAR(C.Field.Values[i], C.Twice[i], 1e-15) << i;
  }
  TNeuroField Statistical = MakeField(FieldKind::Input, NormKind::Statistical);
  Statistical.Values = {1, 2, 3};
  Statistical.Normalize();
  // Statistical keeps the mean and dispersion it computed from the values on the field.
  EXPECT_EQ(Statistical.Mid, 2.0);
  EXPECT_EQ(Statistical.Disp, 1.0);
}

TEST(NeuroField, FloatingPointFaultsRaiseTheirErrors) {
  const double Big = 1e308;
  struct Case {
    const char* Name;
    TNeuroField Field;
    bool Inverse;
    double Argument;
    Fault Expected;
  };
  // When Max equals Min, the linear kinds raise ZeroDivide even at x = Min. A range of 2e308
  // overflows when Max - Min is taken. The sigmoid overflows in exp for an exponent of +1000 but
  // underflows silently to 1 at -1000. Inverses raise ZeroDivide at images 0 and 1 or when Alpha
  // is 0, and InvalidOp for images outside [0, 1].
  const Case Cases[] = {
      {"linear, max = min, at min", MakeField(FieldKind::Input, 0, 0, 2, 2), false, 2, Fault::ZeroDivide},
      {"linear, max = min", MakeField(FieldKind::Input, 0, 0, 2, 2), false, 3, Fault::ZeroDivide},
      {"unit, max = min", MakeField(FieldKind::Output, 0, 0, 2, 2), false, 1, Fault::ZeroDivide},
      {"linear, range too wide", MakeField(FieldKind::Input, 0, 0, Big, -Big), false, 0, Fault::Overflow},
      {"linear inverse, range too wide", MakeField(FieldKind::Input, 0, 0, Big, -Big), true, 0, Fault::Overflow},
      {"unit inverse beyond range", MakeField(FieldKind::Output, 0, 0, 10, 0), true, Big, Fault::Overflow},
      {"statistical, disp 0", MakeField(FieldKind::Input, NormKind::Statistical, 0, 0, 0, 1, 0), false, 1,
       Fault::ZeroDivide},
      {"statistical, exp overflows", MakeField(FieldKind::Input, NormKind::Statistical, 0, 0, 0, 1000, 1), false,
       0, Fault::Overflow},
      {"sigmoid, exp overflows", MakeField(FieldKind::Input, NormKind::Sigmoid, 1), false, -1000, Fault::Overflow},
      {"sigmoid, exp underflows", MakeField(FieldKind::Input, NormKind::Sigmoid, 1), false, 1000, Fault::None},
      {"sigmoid, product overflows", MakeField(FieldKind::Input, NormKind::Sigmoid, Big), false, -Big,
       Fault::Overflow},
      {"sigmoid inverse, alpha 0", MakeField(FieldKind::Output, NormKind::Sigmoid, 0), true, 0.7, Fault::ZeroDivide},
      {"sigmoid inverse, alpha 0 at 0.5", MakeField(FieldKind::Output, NormKind::Sigmoid, 0), true, 0.5,
       Fault::ZeroDivide},
      {"sigmoid inverse of 0", MakeField(FieldKind::Output, NormKind::Sigmoid, 1), true, 0, Fault::ZeroDivide},
      {"sigmoid inverse of 1", MakeField(FieldKind::Output, NormKind::Sigmoid, 1), true, 1, Fault::ZeroDivide},
      {"sigmoid inverse above 1", MakeField(FieldKind::Output, NormKind::Sigmoid, 1), true, 1.5, Fault::InvalidOp},
      {"sigmoid inverse below 0", MakeField(FieldKind::Output, NormKind::Sigmoid, 1), true, -0.5, Fault::InvalidOp},
      {"statistical inverse of 1", MakeField(FieldKind::Output, NormKind::Statistical, 0, 0, 0, 1, 2), true, 1,
       Fault::ZeroDivide},
      {"statistical inverse above 1", MakeField(FieldKind::Output, NormKind::Statistical, 0, 0, 0, 1, 2), true, 2,
       Fault::InvalidOp},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(FaultOf([&] { C.Inverse ? C.Field.Inverse(C.Argument) : C.Field.Forward(C.Argument); }),
              C.Expected);
  }

  TNeuroField Huge;
  Huge.Values = {Big, Big, -1};
  // Big + Big already overflows the sum behind the mean.
  EXPECT_EQ(FaultOf([&] { Huge.ComputeMid(); }), Fault::Overflow);
  Huge.Mid = -Big;
  // With Mid set to -Big, the deviation Big - (-Big) overflows before it is squared.
  EXPECT_EQ(FaultOf([&] { Huge.ComputeDisp(); }), Fault::Overflow);

  // A failing Normalize leaves the values unconverted.
  TNeuroField Flat = MakeField(FieldKind::Input, 0);
  Flat.Values = {4, 4, 4};
  // Max and Min are both 4, so the linear conversion divides by zero.
  Flat.ComputeMaxMin();
  EXPECT_EQ(FaultOf([&] { Flat.Normalize(); }), Fault::ZeroDivide);
  EXPECT_EQ(Flat.Values, (TVectorFloat{4, 4, 4}));
  TNeuroField Pair = MakeField(FieldKind::Input, NormKind::Statistical);
  Pair.Values = {3, 5};
  EXPECT_EQ(FaultOf([&] { Pair.Normalize(); }), Fault::ZeroDivide);  // Disp of two values is 0
  EXPECT_EQ(Pair.Values, (TVectorFloat{3, 5}));
}
