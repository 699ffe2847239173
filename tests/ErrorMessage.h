// The message of the error a call raises, for tests that check the system's own words.
#pragma once

#include <string>

#include "rtl/Exceptions.h"

namespace qv::test {

/// The message of the qv::Exception that Call raises, or "no error".
template <typename Call>
std::string MessageOf(Call&& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "no error";
}

}  // namespace qv::test
