/*
 * Tests TNeuralNetExtended, a backpropagation network fed from a tab-separated learning file and
 * configurable from an ini-style settings file. Each test loads rows into fields, marks some
 * fields as outputs, builds layers with Build and calls TeachFromSample. TeachFromSample checks
 * layer sizes against the field kinds, fills teaching and test patterns, normalises the fields and
 * teaches until a stop condition holds. The fixture gives each test its own folder, a fixed random
 * seed and scripted services that record messages and supply answers, then restores them. The last
 * test compares this path with the batch teacher reached through TeachJobOf and ApplyTeachResult.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../ErrorMessage.h"
#include "data/NeuralNetExtended.h"
#include "engine/BatchTeach.h"
#include "rtl/AppServices.h"
#include "support/ScriptedServices.h"
#include "rtl/Random.h"

using namespace qv;
using qv::test::MessageOf;

namespace {

// A temporary folder, a seeded generator and scripted services.
struct Extended : ::testing::Test {
  // Unique folder from mkdtemp, removed with all its files in TearDown.
  std::filesystem::path Folder;
  // Records the messages shown and replies from its Answers, as the field count mismatch test
  // relies on.
  TScriptedServices Script;
  // Held by pointer so TearDown can release it before the seed and folder are cleared.
  std::unique_ptr<TServicesGuard> Guard;

  void SetUp() override {
    char Template[] = "/tmp/quorvane-ext-XXXXXX";
    Folder = mkdtemp(Template);
    SetRepeatableSeed(99);
    Guard = std::make_unique<TServicesGuard>(Script);
  }
  void TearDown() override {
    // Releasing the guard first, then clearing the seed, leaves the next test with the normal
    // services and no fixed seed.
    Guard.reset();
    SetRepeatableSeed(std::nullopt);
    std::filesystem::remove_all(Folder);
  }
  std::string Write(const std::string& Name, const std::string& Text) {
    const auto Path = Folder / Name;
    // Binary mode, so the \r\n line ends reach the file as written.
    std::ofstream(Path, std::ios::binary) << Text;
    return Path.string();
  }
  // A learning file of Rows rows and Columns columns named c0, c1, ...
  std::string Learning(int Rows, int Columns) {
    std::string Text;
    for (int c = 0; c < Columns; ++c) Text += (c ? "\t" : "") + std::string("c") + std::to_string(c);
    Text += "\r\n";
    for (int r = 0; r < Rows; ++r) {
      // Each cell is 1 + 0.1·row + 0.01·column, written by to_string with six decimals. Row 1,
      // column 2 gives 1.120000, which the split test reads back as 1.12.
      for (int c = 0; c < Columns; ++c) Text += (c ? "\t" : "") + std::to_string(1 + r * 0.1 + c * 0.01);
      Text += "\r\n";
    }
    return Write("learn.txt", Text);
  }
  static void Build(TNeuralNetExtended& Net, std::initializer_list<int> Sizes) {
    // Clearing the layers first lets a network be rebuilt; the first size is the input layer and
    // the last the output layer.
    Net.ResetNetwork();
    for (int S : Sizes) Net.AddLayer(S);
  }
};

}  // namespace

TEST_F(Extended, DefaultsAndSetterRules) {
  TNeuralNetExtended Net(nullptr);
  // A fresh network has no epoch limit, thresholds of 0.05, counts of 100 percent, no fields and
  // one layer.
  EXPECT_FALSE(Net.Epoch());
  EXPECT_EQ(Net.IdentError(), 0.05);
  EXPECT_EQ(Net.MaxTestErrorValue(), 0.05);
  EXPECT_EQ(Net.UseForTeach(), 100);
  EXPECT_EQ(Net.TeachIdentCount(), 100);
  EXPECT_EQ(Net.TestIdentCount(), 100);
  EXPECT_EQ(Net.AvailableFieldsCount(), 0);
  EXPECT_FALSE(Net.FieldsFromSettings());
  EXPECT_EQ(Net.DataSource(), nullptr);
  EXPECT_EQ(Net.LayerCount(), 1);
  // 50 is set first, so a rejected value is seen to reset to 100 rather than leave 50; 0, values
  // above 100 and negatives are all rejected.
  for (int V : {0, 101, -5}) {
    Net.SetUseForTeach(50);
    Net.SetUseForTeach(V);
    EXPECT_EQ(Net.UseForTeach(), 100);
    Net.SetTeachIdentCount(50);
    Net.SetTeachIdentCount(V);
    EXPECT_EQ(Net.TeachIdentCount(), 100);
  }
  // Unlike the other two counts, the test identification count accepts 0.
  Net.SetTestIdentCount(0);
  EXPECT_EQ(Net.TestIdentCount(), 0);
}

TEST_F(Extended, LoadLearningDataSplitsRowsByUseForTeach) {
  struct Case {
    int Rows, UseForTeach, Teach, Test;
  };
  // Six rows at 80 percent give 5 teaching rows and 1 test row, so 4.8 goes up. Five rows at 50
  // percent give 2 and 3, so 2.5 goes down.
  for (const Case C : {Case{6, 100, 6, 0}, Case{6, 80, 5, 1}, Case{5, 50, 2, 3}}) {
    SCOPED_TRACE(std::to_string(C.Rows) + " rows at " + std::to_string(C.UseForTeach) + "%");
    TNeuralNetExtended Net(nullptr);
    Net.SetUseForTeach(C.UseForTeach);
    Net.SetSourceFileName(Learning(C.Rows, 5));
    Net.LoadLearningData();
    EXPECT_EQ(Net.AvailableFieldsCount(), 5);
    EXPECT_EQ(Net.Fields(3).FieldName, "c3");
    EXPECT_EQ(Net.Fields(0).ValueCount(), C.Rows);
    EXPECT_DOUBLE_EQ(Net.Fields(2).Value(1), 1.12);
    // PatternCount gives the teaching share right after loading, before any pattern is built.
    EXPECT_EQ(Net.PatternCount(), C.Teach);

    Build(Net, {4, 1});
    Net.Fields(4).SetFieldType(FieldKind::Output);
    Net.SetEpoch(true);
    Net.SetEpochCount(1);
    Net.TeachFromSample();
    EXPECT_EQ(Net.PatternCount(), C.Teach);
    // The test count is only known once TeachFromSample has split the rows.
    EXPECT_EQ(Net.TestPatternCount(), C.Test);
    if (C.Test > 0) {  // the test patterns are the last rows, in file order
      EXPECT_EQ(Net.TestInputPatterns.back()[1], Net.Fields(1).Value(C.Rows - 1));
      EXPECT_EQ(Net.TestOutputPatterns.front()[0], Net.Fields(4).Value(C.Teach));
    }
    // The first input pattern is row 0 of the input fields; both are read after teaching, so both
    // hold the normalised value.
    EXPECT_EQ(Net.InputPatterns[0][3], Net.Fields(3).Value(0));
  }
}

TEST_F(Extended, FieldMapsFollowTheFieldKinds) {
  TNeuralNetExtended Net(nullptr);
  Net.SetSourceFileName(Learning(6, 5));
  Net.LoadLearningData();
  Net.Fields(1).SetFieldType(FieldKind::Output);
  Net.Fields(3).SetFieldType(FieldKind::Output);
  // With fields 1 and 3 as outputs, fields 0, 2 and 4 are inputs, and they are counted at once
  // without teaching.
  EXPECT_EQ(Net.InputFieldCount(), 3);
  EXPECT_EQ(Net.OutputFieldCount(), 2);
  Build(Net, {3, 2, 2});
  Net.SetEpoch(true);
  Net.SetEpochCount(1);
  Net.TeachFromSample();
  // TeachFromSample fills the maps with field indices in file order. InputFieldIndex(k) is the
  // field behind input k, so input 1 is field 2 and output 1 is field 3.
  EXPECT_EQ(Net.InputFieldMap, (TVectorInt{0, 2, 4}));
  EXPECT_EQ(Net.OutputFieldMap, (TVectorInt{1, 3}));
  EXPECT_EQ(Net.InputFieldIndex(1), 2);
  EXPECT_EQ(Net.OutputFieldIndex(1), 3);
}

TEST_F(Extended, ChecksBeforeTeaching) {
  TNeuralNetExtended Net(nullptr);
  Net.SetSourceFileName(Learning(6, 4));
  Net.LoadLearningData();  // four columns: three inputs after one becomes the output
  Net.Fields(3).SetFieldType(FieldKind::Output);
  // Three input fields against an input layer of four must be refused.
  Build(Net, {4, 4, 4, 1});
  Net.SetEpoch(true);
  try {
    Net.TeachFromSample();
    FAIL() << "no error";
  } catch (const ENeuronNotEqualFieldError& E) {
    EXPECT_EQ(E.Message(), "Неправильно установлено количество входных полей");
  }
  // The refused call leaves the input pattern at four zeros.
  EXPECT_EQ(Net.InputPatterns[0], TVectorFloat(4, 0.0));  // no pattern written

  // The inputs now match, but an output layer of two against one output field is refused the same
  // way.
  Build(Net, {3, 2});
  EXPECT_THROW(Net.TeachFromSample(), ENeuronNotEqualFieldError);

  Build(Net, {3, 1});
  Net.SetSourceFileName(Learning(6, 4));
  Net.LoadLearningData();
  Net.Fields(3).SetFieldType(FieldKind::Output);
  // With no epoch limit and no error criterion set, teaching is refused for want of a stop
  // condition.
  Net.SetEpoch(false);
  Net.SetTeachIdent(true);  // identification is no stop condition here
  try {
    Net.TeachFromSample();
    FAIL() << "no error";
  } catch (const EBPStopCondition& E) {
    EXPECT_EQ(E.Message(), "Не задано условие останова процесса обучения");
  }
}

TEST_F(Extended, ErrorCriteriaEndTeaching) {
  TNeuralNetExtended Net(nullptr);
  Net.SetSourceFileName(Learning(6, 5));
  Net.LoadLearningData();
  Net.Fields(4).SetFieldType(FieldKind::Output);
  Build(Net, {4, 1});
  Net.SetMidTeachError(true);
  Net.SetMidTeachErrorValue(0.05);
  // The epoch limit is large and Epoch is unset, so only the mean teaching error ends the run.
  Net.SetEpochCount(10000);
  bool After = false;
  int Epochs = 0;
  Net.OnEpochPassed = [&](TObject*) { ++Epochs; };
  Net.OnAfterTeach = [&](TObject*) { After = true; };
  Net.TeachFromSample();
  // A criterion stop sets TeachStopped and skips OnAfterTeach. OnEpochPassed fires once per epoch,
  // so its count equals CurrentEpoch.
  EXPECT_TRUE(Net.TeachStopped);
  EXPECT_FALSE(After);
  EXPECT_LT(Net.EpochMidTeachError, 0.05);
  EXPECT_EQ(Net.CurrentEpoch, Epochs);

  // Without test patterns the test figures stay 0, so a test criterion holds at once.
  TNeuralNetExtended Other(nullptr);
  Other.SetSourceFileName(Learning(6, 5));
  Other.LoadLearningData();
  Other.Fields(4).SetFieldType(FieldKind::Output);
  Build(Other, {4, 1});
  // This uses the default threshold of 0.05; UseForTeach is 100, so no rows are left for testing.
  Other.SetMaxTestError(true);
  Other.StopTeach = false;
  Other.TeachFromSample();
  EXPECT_EQ(Other.CurrentEpoch, 1);
  EXPECT_TRUE(Other.TeachStopped);
}

TEST_F(Extended, IdentificationEndsTeachingWhenEnoughPatternsAreBelowIdentError) {
  TNeuralNetExtended Net(nullptr);
  Net.SetSourceFileName(Learning(6, 5));
  Net.LoadLearningData();
  Net.Fields(4).SetFieldType(FieldKind::Output);
  Build(Net, {4, 1});
  Net.SetEpoch(true);
  Net.SetEpochCount(500);
  // IdentThreshold takes IdentError.
  Net.SetIdentError(1.0);  // every pattern error is far below 1
  Net.SetTeachIdent(true);
  Net.SetTeachIdentCount(100);
  Net.TeachFromSample();
  EXPECT_EQ(Net.IdentThreshold, 1.0);
  // All six teaching patterns count as identified, which meets a TeachIdentCount of 100 percent
  // after one epoch.
  EXPECT_EQ(Net.TeachIdentified, 6);
  EXPECT_TRUE(Net.TeachStopped);
  EXPECT_EQ(Net.CurrentEpoch, 1);
}

TEST_F(Extended, PredictsInTheUnitsOfTheData) {
  TNeuralNetExtended Net(nullptr);
  Net.SetSourceFileName(Learning(6, 5));
  Net.LoadLearningData();
  Net.Fields(4).SetFieldType(FieldKind::Output);
  for (int f = 0; f < 5; ++f) {
    Net.Fields(f).Alpha = 0.01;
    // Sigmoid normalisation with Alpha 0.01 maps a value v to 1/(1+exp(-0.01·v)).
    Net.Fields(f).SetNormType(NormKind::Sigmoid);
  }
  Build(Net, {4, 4, 4, 1});
  Net.SetEpoch(true);
  Net.SetEpochCount(200);
  Net.TeachFromSample();
  // The fields hold the normalised values now.
  EXPECT_NEAR(Net.Fields(0).Value(0), 1 / (1 + std::exp(-0.01 * 1.0)), 1e-15);

  const TVectorFloat Inputs{1.0, 1.1, 1.2, 1.3};
  // Inputs are normalised like their fields before they reach the input layer. Input 2 is 1.2, so
  // neuron 2 of layer 0 outputs the sigmoid of 0.012.
  Net.ComputeForData(Inputs);
  EXPECT_NEAR(Net.Layer(0).Neuron(2).NeuronOutput, 1 / (1 + std::exp(-0.012)), 1e-15);
  // The base class gives the raw output Y. OutputValue inverts the output field's sigmoid, -ln(1/Y
  // - 1)/Alpha, to give the value in data units.
  const double Y = Net.TNeuralNetBP::OutputValue(0);
  EXPECT_NEAR(Net.OutputValue(0), -std::log(1 / Y - 1) / 0.01, 1e-9);

  try {
    // Three inputs for four input neurons.
    Net.ComputeForData(TVectorFloat{1, 2, 3});
    FAIL() << "no error";
  } catch (const EInOutDimensionError& E) {
    EXPECT_EQ(E.Message(), "Неправильно установлено количество входных нейронов");
  }
}

TEST_F(Extended, SigmoidOutputOfOneHalfIsZero) {
  TNeuralNetExtended Net(nullptr);
  Net.SetSourceFileName(Learning(6, 2));
  Net.LoadLearningData();
  Net.Fields(1).SetFieldType(FieldKind::Output);
  Net.Fields(1).SetNormType(NormKind::Sigmoid);
  Net.Fields(1).Alpha = 0.01;
  Build(Net, {1, 1});
  Net.SetEpoch(true);
  Net.SetEpochCount(1);
  Net.TeachFromSample();
  // The second weight is the threshold, which is the last slot as the settings test shows. With
  // both at zero, the inverse is -ln(1/0.5 - 1)/0.01 = -ln(1)/0.01 = 0 exactly.
  Net.LayerBP(1).NeuronBP(0).Weights = {0, 0};  // output exactly 0.5
  Net.ComputeForData(TVectorFloat{1.0});
  EXPECT_EQ(Net.OutputValue(0), 0);
}

TEST_F(Extended, BeforeTeachingThereIsNoPrediction) {
  TNeuralNetExtended Net(nullptr);
  Build(Net, {1, 1});
  // With layers built but no fields loaded and no teaching done, all three calls throw.
  EXPECT_THROW(Net.ComputeForData(TVectorFloat{1.0}), Exception);
  EXPECT_THROW(Net.OutputValue(0), Exception);
  EXPECT_THROW(Net.TeachFromSample(), Exception);  // no fields
}

TEST_F(Extended, ABadRowStopsTheLoadAndKeepsTheRowsBefore) {
  TNeuralNetExtended Net(nullptr);
  // Three data rows with \n line ends; the second row uses a comma as its decimal mark.
  Net.SetSourceFileName(Write("bad.txt", "a\tb\n1\t2\n3\t4,5\n6\t7\n"));
  try {
    Net.LoadLearningData();
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Ошибка, выражение 4,5 невозможно привести к числовому типу");
  }
  // Values is sized for all three rows up front; only row 0 was stored and the rest stay 0.
  EXPECT_EQ(Net.Fields(1).Values, (TVectorFloat{2, 0, 0}));
  EXPECT_EQ(Net.Fields(0).Values, (TVectorFloat{1, 0, 0}));  // the failing row is not copied

  Net.SetSourceFileName((Folder / "missing.txt").string());
  // A missing file throws before any field is touched.
  EXPECT_THROW(Net.LoadLearningData(), EFOpenError);
  EXPECT_EQ(Net.AvailableFieldsCount(), 2);  // fields unchanged
}

TEST_F(Extended, RowsWithMoreItemsThanFieldsNeverWritePastTheBuffer) {
  TNeuralNetExtended Net(nullptr);
  // Two header names, then a row of four items and a row of one.
  Net.SetSourceFileName(Write("wide.txt", "a\tb\n1\t2\t3\t4\n5\n"));
  Net.LoadLearningData();
  // Items beyond the second are dropped.
  EXPECT_EQ(Net.Fields(0).Values, (TVectorFloat{1, 5}));
  EXPECT_EQ(Net.Fields(1).Values, (TVectorFloat{2, 2}));  // a short row keeps the previous entry
}

TEST_F(Extended, SettingsFileConfiguresTheWholeNetwork) {
  const std::string Learn = Learning(6, 5);
  // The settings name the learning file in Phase1, the fields in Phase2, teaching in Phase4, and
  // layers and weights in Network. Several values are out of range, showing which setters check
  // them.
  const std::string Settings = Write("net.ini",
                                     "[Phase1]\nLearnSampleFileName=" + Learn +
                                         "\n[Phase2]\nAvailableFieldsCount=5\nFieldType_4=257\nNormType_0=1\n"
                                         "Alpha_0=20\nMax_1=3.5\nInd_2=1\n"
                                         "[Phase4]\nUseForTeach=0\nEpochC=20\nTeachIdentC=250\nTestIdentC=250\n"
                                         "MaxTestErr=1\nMaxTestErrV=0.25\n"
                                         "[Network]\nAlpha=20\nEpoch=500\nCountLayers=2\nLayer_0=4\nLayer_1=1\n"
                                         "W_0_2_0=0.75\nWT_0_0=-0.5\n");
  TNeuralNetExtended Net(nullptr);
  Net.SetFileName(Settings);
  EXPECT_EQ(Net.FileName(), Settings);
  ASSERT_NE(Net.DataSource(), nullptr);
  EXPECT_EQ(Net.DataSource()->SampleFileName, Learn);
  EXPECT_EQ(Net.SourceFileName(), Learn);
  EXPECT_TRUE(Net.FieldsFromSettings());
  // 257 & 0xFF is 1, the output kind.
  EXPECT_EQ(Net.Fields(4).FieldType(), FieldKind::Output);  // 257: its low 8 bits
  EXPECT_EQ(Net.Fields(0).NormType(), NormKind::Sigmoid);
  EXPECT_EQ(Net.Fields(0).Alpha, 20);  // fields do not validate
  EXPECT_TRUE(Net.Fields(2).Ind);
  // UseForTeach=0 is out of range and becomes 100, as with the setter.
  EXPECT_EQ(Net.UseForTeach(), 100);
  EXPECT_EQ(Net.EpochCount(), 500);  // the network section wins
  // TeachIdentC of 250 is above 100 percent and becomes 100, while TestIdentC keeps 250.
  EXPECT_EQ(Net.TeachIdentCount(), 100);
  EXPECT_EQ(Net.TestIdentCount(), 250);
  EXPECT_TRUE(Net.MaxTestError());
  EXPECT_EQ(Net.MaxTestErrorValue(), 0.25);
  // The network's Alpha of 20 is not kept and reads as 1, while the field's Alpha of 20 is.
  EXPECT_EQ(Net.Alpha(), 1);
  ASSERT_EQ(Net.LayerCount(), 2);
  // Neuron 0 of layer 1 has five weights, four inputs then the threshold. W_0_2_0 lands at index 2
  // and WT_0_0 at index 4; the rest are 0.
  EXPECT_EQ(Net.LayerBP(1).NeuronBP(0).Weights, (TVectorFloat{0, 0, 0.75, 0, -0.5}));
  EXPECT_EQ(Net.Fields(1).ValueCount(), 6);  // the learning file was loaded
  // The file's five fields match AvailableFieldsCount, so no question is asked.
  EXPECT_TRUE(Script.Messages.empty());
}

TEST_F(Extended, SettingsFileEdgeCases) {
  {
    SCOPED_TRACE("only a network section");
    TNeuralNetExtended Net(nullptr);
    const std::string Settings = Write("a.ini", "[Network]\nCountLayers=2\nLayer_0=3\nLayer_1=1\n");
    // The layers are built before the missing learning file stops the reading.
    EXPECT_THROW(Net.SetFileName(Settings), EFOpenError);  // no learning file named
    ASSERT_EQ(Net.LayerCount(), 2);
    // Three inputs plus the threshold, all zero since no weights are given.
    EXPECT_EQ(Net.LayerBP(1).NeuronBP(0).Weights, (TVectorFloat{0, 0, 0, 0}));
  }
  {
    SCOPED_TRACE("empty file");
    TNeuralNetExtended Net(nullptr);
    EXPECT_THROW(Net.SetFileName(Write("b.ini", "")), EFOpenError);
    // An empty file still resets the network to one linear input field, EpochCount 10000 and no
    // layers, unlike a fresh object with no fields and one layer.
    EXPECT_EQ(Net.AvailableFieldsCount(), 1);
    EXPECT_EQ(Net.Fields(0).FieldType(), FieldKind::Input);
    EXPECT_EQ(Net.Fields(0).NormType(), NormKind::Linear);
    EXPECT_FALSE(Net.Epoch());
    EXPECT_EQ(Net.EpochCount(), 10000);
    EXPECT_EQ(Net.LayerCount(), 0);
    EXPECT_EQ(Net.SourceFileName(), "");
  }
  {
    SCOPED_TRACE("field kind -1");
    TNeuralNetExtended Net(nullptr);
    try {
      Net.SetFileName(Write("c.ini", "[Phase2]\nAvailableFieldsCount=2\nFieldType_0=-1\n"));
      FAIL() << "no error";
    } catch (const Exception& E) {
      // -1 is read in its low 8 bits, 255, which names no field kind.
      EXPECT_EQ(E.Message(), "Не существует типа поля 255");
    }
  }
  {
    SCOPED_TRACE("a folder is no settings file");
    TNeuralNetExtended Net(nullptr);
    try {
      Net.SetFileName(Folder.string());
      FAIL() << "no error";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.Message(), "Неправильно указано имя файла " + Folder.string());
    }
    // A rejected name leaves FileName empty and no data source.
    EXPECT_EQ(Net.FileName(), "");
    EXPECT_EQ(Net.DataSource(), nullptr);
  }
}

// A settings file of a few bytes may ask for any count: what no network of this engine could
// use is refused with the engine's own message before anything is made.
TEST_F(Extended, ImplausibleCountsInASettingsFileAreRefusedFirst) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Expected;  // the message, or "" when the counts are taken
  };
  // 10000 fields are taken and 10001 refused; 1001 layers and 10001 neurons in a layer are
  // refused. For weights, sizes 4, 1000, 994 give 1000·5 + 994·1001 = 999,994 weights and are
  // taken. Sizes 4, 1000, 995 give 1,000,995 and are refused, naming the layer that tips the total
  // over.
  const Case Cases[] = {
      {"two thousand million fields", "[Phase2]\nAvailableFieldsCount=2000000000\n", "Неправильно указан номер поля 2000000000"},
      {"one field too many", "[Phase2]\nAvailableFieldsCount=10001\n", "Неправильно указан номер поля 10001"},
      {"as many fields as may be", "[Phase2]\nAvailableFieldsCount=10000\n", ""},
      {"two thousand million layers", "[Network]\nCountLayers=2000000000\n", "Неправильно указан номер слоя 2000000000"},
      {"one layer too many", "[Network]\nCountLayers=1001\n", "Неправильно указан номер слоя 1001"},
      {"two thousand million neurons", "[Network]\nCountLayers=1\nLayer_0=2000000000\n",
       "Неправильно указано количество нейронов в слое: 2000000000"},
      {"one neuron too many", "[Network]\nCountLayers=1\nLayer_0=10001\n", "Неправильно указано количество нейронов в слое: 10001"},
      {"one weight too many", "[Network]\nCountLayers=3\nLayer_0=4\nLayer_1=1000\nLayer_2=995\n",
       "Неправильно указано количество нейронов в слое: 995"},
      {"as many weights as may be", "[Network]\nCountLayers=3\nLayer_0=4\nLayer_1=1000\nLayer_2=994\n", ""},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    TNeuralNetExtended Net(nullptr);
    // No learning file is named, so even accepted counts end in an error, whose text MessageOf
    // returns.
    const std::string Message = MessageOf([&] { Net.SetFileName(Write("big.ini", Row.Text)); });
    if (Row.Expected.empty()) {
      // Taken: the reading goes on to the learning file, which this file does not name.
      EXPECT_EQ(Message.rfind("Cannot open file", 0), 0u) << Message;
    } else {
      EXPECT_EQ(Message, Row.Expected);
      const TNeuralNetExtended Fresh(nullptr);
      // A refused file leaves no more layers, and no more than one field, than a fresh network
      // has, so the counts were not applied.
      EXPECT_LE(Net.LayerCount(), Fresh.LayerCount());
      EXPECT_LE(Net.AvailableFieldsCount(), std::max(1, Fresh.AvailableFieldsCount()));
    }
  }
}

TEST_F(Extended, AFieldCountMismatchAsksBeforeReplacingTheFields) {
  const std::string Learn = Learning(6, 5);
  for (bool Yes : {true, false}) {
    SCOPED_TRACE(Yes ? "yes" : "no");
    Script.Messages.clear();
    // The single scripted answer replies to the field count question.
    Script.Answers = {Yes ? TModalResult::Yes : TModalResult::No};
    TNeuralNetExtended Net(nullptr);
    Net.SetFileName(Write("m.ini", "[Phase1]\nLearnSampleFileName=" + Learn +
                                       "\n[Phase2]\nAvailableFieldsCount=4\nFieldName_3=keep\n"));
    ASSERT_EQ(Script.Messages.size(), 1u);
    EXPECT_EQ(Script.Messages[0].Text,
              "Количество полей в файле данных не соответствует значению AvailableFieldsCount\r"
              "Установить новое значение AvailableFieldsCount = 5");
    EXPECT_EQ(Script.Messages[0].Buttons, TMsgDlgButtons::YesNo);
    // Yes takes the file's five fields; No keeps four.
    EXPECT_EQ(Net.AvailableFieldsCount(), Yes ? 5 : 4);
    // Either way, field 3 takes its name and six values from the learning file, not the name the
    // settings gave.
    EXPECT_EQ(Net.Fields(3).FieldName, "c3");
    EXPECT_EQ(Net.Fields(3).ValueCount(), 6);
  }
}

TEST_F(Extended, ComputeForDataWithoutLayersComputesNothing) {
  TNeuralNetExtended Net(nullptr);
  Net.ResetNetwork();
  // With no layers at all, an empty input vector is accepted and nothing is computed.
  Net.ComputeForData(TVectorFloat{});
  EXPECT_EQ(Net.LayerCount(), 0);
}

// The bridge to the batch teacher: a job taken from a prepared network and taught in a batch
// leaves the network as its own TeachFromSample does, within what the batch's exponential
// allows, and predicts the same price in the units of the data.
TEST_F(Extended, ABatchJobOfAPreparedNetworkTeachesAsTeachFromSample) {
  struct Case {
    const char* Name;
    int Rows, UseForTeach;
    std::uint64_t Seed;
  };
  const Case Cases[] = {{"six rows", 6, 100, 3}, {"46 rows", 46, 100, 17}, {"teach and test rows", 10, 80, 5}};
  // Gives both networks the same data, layout, sigmoid fields and epoch limit.
  const auto Prepare = [&](TNeuralNetExtended& Net, const Case& C) {
    Net.SetUseForTeach(C.UseForTeach);
    Net.SetSourceFileName(Learning(C.Rows, 5));
    Net.LoadLearningData();
    Net.Fields(4).SetFieldType(FieldKind::Output);
    for (int f = 0; f < 5; ++f) {
      Net.Fields(f).Alpha = 0.01;
      Net.Fields(f).SetNormType(NormKind::Sigmoid);
    }
    Build(Net, {4, 4, 4, 1});
    Net.SetEpoch(true);
    Net.SetEpochCount(10000);
  };
  // Collects the weights of every layer from 1 up, in neuron order; the input layer has none.
  const auto WeightsOf = [](const TNeuralNetBP& Net) {
    TVectorFloat W;
    for (int a = 1; a < Net.LayerCount(); ++a)
      for (int i = 0; i < Net.Layer(a).NeuronCount(); ++i) {
        const auto& N = Net.LayerBP(a).NeuronBP(i).Weights;
        W.insert(W.end(), N.begin(), N.end());
      }
    return W;
  };
  const TVectorFloat Inputs{1.2, 1.3, 1.4, 1.5};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TNeuralNetExtended Own(nullptr), Batched(nullptr);
    Prepare(Own, C);
    // Set after Prepare, so the network's own teaching starts from the same seed the batch stream
    // gets below.
    SetRepeatableSeed(C.Seed);
    Own.TeachFromSample();

    Prepare(Batched, C);
    // Builds the patterns and identification threshold without teaching; they must match what
    // TeachFromSample built.
    Batched.PreparePatterns();
    EXPECT_EQ(Batched.PatternCount(), Own.PatternCount());
    EXPECT_EQ(Batched.TestPatternCount(), Own.TestPatternCount());
    EXPECT_EQ(Batched.IdentThreshold, Own.IdentThreshold);
    TRandomStream Stream;
    Stream.SetRepeatableSeed(C.Seed);
    TBatchTeacher Teacher;
    // TeachJobOf takes the prepared network and the seeded stream; ApplyTeachResult then writes
    // the taught weights and figures back.
    const std::vector<TTeachJob> Jobs{TeachJobOf(Batched, Stream)};
    const std::vector<TTeachResult> Results = Teacher.Teach(Jobs);
    ASSERT_EQ(Results.front().Status, TTeachStatus::Taught);
    ApplyTeachResult(Results.front(), Batched);

    const TVectorFloat W = WeightsOf(Own), B = WeightsOf(Batched);
    ASSERT_EQ(W.size(), B.size());
    for (std::size_t k = 0; k < W.size(); ++k) EXPECT_NEAR(B[k], W[k], 1e-9) << "weight " << k;
    EXPECT_EQ(Batched.CurrentEpoch, Own.CurrentEpoch);
    EXPECT_NEAR(Batched.EpochMidTeachError, Own.EpochMidTeachError, 1e-12);
    // The test error only means something when rows were kept for testing.
    if (C.UseForTeach < 100) {
      EXPECT_NEAR(Batched.EpochMidTestError, Own.EpochMidTestError, 1e-12);
    }
    Own.ComputeForData(Inputs);
    Batched.ComputeForData(Inputs);
    // Both predictions pass through the same inverse sigmoid, so they agree as closely as the
    // weights do.
    EXPECT_NEAR(Batched.OutputValue(0), Own.OutputValue(0), 1e-9);
  }
}
