#pragma once

// The operations on top-level windows that switching between the host and the preview needs. A window
// is named by its 32-bit id (an X11 window id on X11). Where the display has no such windows (a
// platform other than X11), every window is reported as missing and nothing happens.

#include <cstdint>

namespace glance::platform {

using THostWindow = std::uint32_t;

bool IsWindow(THostWindow window);
THostWindow GetForegroundWindow();
void SetForegroundWindow(THostWindow window);
// Brings a minimised window back and shows it.
void ShowWindowRestore(THostWindow window);

} // namespace glance::platform
