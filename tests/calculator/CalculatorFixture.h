// A calculator window with helpers to type series and read them back, and a rising series.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "WindowFixture.h"

namespace qv::test {

// Type writes Prices[i] into field First + i, so Type(11, Rising) fills fields 11 to 20. Texts
// reads fields First to Last inclusive. LeftoverFiles counts the fixture's entries whose names
// start with the shown prefix; rfind at position 0 is a starts-with test.
struct Calculator : WindowTest {
  void Type(int First, const std::vector<std::string>& Prices) {
    for (std::size_t i = 0; i < Prices.size(); ++i) Form->Edit(First + static_cast<int>(i)).SetText(Prices[i]);
  }
  std::vector<std::string> Texts(int First, int Last) const {
    std::vector<std::string> Result;
    for (int i = First; i <= Last; ++i) Result.push_back(Form->Edit(i).Text());
    return Result;
  }
  int LeftoverFiles() const {
    const auto Names = Entries();
    return static_cast<int>(std::count_if(Names.begin(), Names.end(), [](const std::string& N) { return N.rfind("quorvane-", 0) == 0; }));
  }
};

// Ten prices rising by 0.0010 from 1.3300 to 1.3390, enough for one series of ten fields.
inline const std::vector<std::string> Rising = {"1.3300", "1.3310", "1.3320", "1.3330", "1.3340",
                                                "1.3350", "1.3360", "1.3370", "1.3380", "1.3390"};

}  // namespace qv::test
