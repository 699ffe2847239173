#include "ui/Commands.h"

#include <exception>

#include "rtl/AppServices.h"
#include "rtl/Exceptions.h"

namespace qv {

void RunCommand(const std::function<void()>& Command) noexcept {
  try {
    try {
      Command();
    } catch (const Exception& E) {
      Services().ShowException(E.Message());
    } catch (const std::exception& E) {
      Services().ShowException(E.what());
    } catch (...) {
      Services().ShowException("Unknown error");
    }
  } catch (...) {
    // The error box itself failed: there is nobody left to tell.
  }
}

}  // namespace qv
