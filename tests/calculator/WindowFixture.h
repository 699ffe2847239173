// A calculator window on a folder of its own, with scripted services and a seeded generator,
// for the tests of the calculator and of its file commands.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "../rtl/TemporaryFolder.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/Random.h"
#include "support/ScriptedServices.h"

namespace qv::test {

class WindowTest : public TemporaryFolderTest {
protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    setenv("TMPDIR", Folder.c_str(), 1);  // learning files go here too, so leftovers are seen
    SetRepeatableSeed(2024);
    Guard = std::make_unique<TServicesGuard>(Script);
    Form = NewWindow();
  }
  void TearDown() override {
    Form.reset();
    Guard.reset();
    SetRepeatableSeed(std::nullopt);
    unsetenv("TMPDIR");
    TemporaryFolderTest::TearDown();
  }
  /// Another window reading its options from the test's folder.
  std::unique_ptr<TfrmNeuralNetExtend> NewWindow() const { return std::make_unique<TfrmNeuralNetExtend>(nullptr, PathOf("SYS")); }
  /// Writes a file into the folder and returns its full name.
  std::string Write(const std::string& Name, std::string_view Text) const {
    WriteBytes(PathOf(Name), Text);
    return PathOf(Name);
  }

  TScriptedServices Script;
  std::unique_ptr<TServicesGuard> Guard;
  std::unique_ptr<TfrmNeuralNetExtend> Form;
};

}  // namespace qv::test
