// Runs every test class of the window tests in one program, without a display.
#include <QApplication>
#include <QTest>

#include "UiTest.h"

namespace qv::test {

std::vector<std::function<std::unique_ptr<QObject>()>>& TestClasses() {
  static std::vector<std::function<std::unique_ptr<QObject>()>> Classes;
  return Classes;
}

}  // namespace qv::test

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  int Failures = 0;
  for (const auto& Create : qv::test::TestClasses()) {
    const std::unique_ptr<QObject> Test = Create();
    Failures += QTest::qExec(Test.get(), argc, argv);
  }
  return Failures == 0 ? 0 : 1;
}
