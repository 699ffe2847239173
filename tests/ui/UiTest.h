// Shared pieces of the window tests: one program runs every test class of this folder, and
// modal dialogs are answered by code, never by a person.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace qv::test {

/// The test classes of the program, run one after another by its main().
std::vector<std::function<std::unique_ptr<QObject>()>>& TestClasses();

/// Registers a test class with the program's main().
#define QV_UI_TEST(Class)                                                     \
  static const bool Class##Registered = [] {                                  \
    qv::test::TestClasses().push_back([] { return std::make_unique<Class>(); }); \
    return true;                                                              \
  }()

/// Runs Answer on the next modal widget of type T once it is shown (a dialog's exec() is
/// then running). A modal widget still open after five seconds is rejected so that a
/// failing test ends instead of hanging; *Answered tells whether Answer ran.
template <class T>
void WhenShown(std::function<void(T*)> Answer, bool* Answered = nullptr) {
  if (Answered) *Answered = false;
  auto* Timer = new QTimer(qApp);
  auto Ticks = std::make_shared<int>(0);
  QObject::connect(Timer, &QTimer::timeout, Timer, [=] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (T* Dialog = qobject_cast<T*>(Modal); Dialog && Dialog->isVisible()) {
      Timer->deleteLater();
      Timer->stop();
      if (Answered) *Answered = true;
      Answer(Dialog);
    } else if (++*Ticks > 500) {
      Timer->deleteLater();
      Timer->stop();
      if (Modal) Modal->close();
    }
  });
  Timer->start(10);
}

}  // namespace qv::test
