// The one guard every slot puts around the model operation it runs.
#pragma once

#include <functional>

namespace qv {

/// Runs a user command; an error it raises stops it and is shown in the application's
/// standard error box, after which the user goes on working. Nothing escapes.
void RunCommand(const std::function<void()>& Command) noexcept;

}  // namespace qv
