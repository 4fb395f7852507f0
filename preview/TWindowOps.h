#pragma once

#include "platform/WindowOps.h"

#include <functional>

namespace glance {

// The platform's window operations as the main window calls them; tests put fakes in their place to
// play a host window on a display that has none.
struct TWindowOps {
    std::function<bool(platform::THostWindow)> IsWindow = platform::IsWindow;
    std::function<platform::THostWindow()> GetForegroundWindow = platform::GetForegroundWindow;
    std::function<void(platform::THostWindow)> SetForegroundWindow = platform::SetForegroundWindow;
    std::function<void(platform::THostWindow)> ShowWindowRestore = platform::ShowWindowRestore;
};

} // namespace glance
