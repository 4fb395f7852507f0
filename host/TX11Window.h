#pragma once

#include <chrono>
#include <cstdint>

struct xcb_connection_t;

namespace glance::host {

// A small top-level X11 window titled "Quillon host", the window a host's pamphlets name as HWnd. Owns
// its connection to the display named by $DISPLAY; destroying the object closes the window. Closing it
// through the window manager is reported by HandleEvents, not obeyed at once.
class TX11Window {
public:
    // Connects, creates and maps the window, and waits until it is mapped (at most a few seconds, for
    // a window manager that maps it late). Throws std::runtime_error when the display cannot be used.
    TX11Window();
    ~TX11Window();
    TX11Window(const TX11Window&) = delete;
    TX11Window& operator=(const TX11Window&) = delete;

    std::uint32_t Id() const { return FWindow; }
    // Readable whenever events wait; hand it to the event loop.
    int Fd() const;
    // Takes every waiting event. False once the window was asked to close or the display is gone.
    bool HandleEvents();

private:
    std::uint32_t InternAtom(const char* name);
    void SetProperty(std::uint32_t property, std::uint32_t type, std::uint8_t format, std::uint32_t count,
                     const void* data);
    void WaitUntilMapped(std::chrono::milliseconds timeout);
    // Handles one event; false when it asks the window to close.
    bool HandleEvent(const void* event);

    xcb_connection_t* FConnection;
    std::uint32_t FWindow = 0;
    std::uint32_t FDeleteWindow = 0; // the WM_DELETE_WINDOW atom
    bool FMapped = false;
};

} // namespace glance::host
