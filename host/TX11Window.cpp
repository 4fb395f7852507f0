/*
 * Opens a connection to the X server through xcb, puts one titled window on the screen and keeps
 * reading its events. The constructor works in a fixed order: window, properties, mapping, then
 * WaitUntilMapped, which runs the same HandleEvents that later serves as the event loop's
 * callback. HandleEvents empties the queue into HandleEvent, which notes the mapping in FMapped
 * and knows a close request by the atom kept in FDeleteWindow.
 */
#include "host/TX11Window.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <xcb/xcb.h>

namespace glance::host {

namespace {

constexpr std::string_view kTitle = "Quillon host";
// WM_CLASS: instance and class name, each ending in a zero byte.
constexpr std::string_view kClass{"glance-host\0Glance-host\0", 24};
constexpr std::uint16_t kWidth = 320;
constexpr std::uint16_t kHeight = 120;
constexpr std::chrono::milliseconds kMapTimeout{5000};

// xcb hands out replies and events allocated with malloc.
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using TXcbPtr = std::unique_ptr<T, TFree>;

// The top bit of response_type marks an event that a client sent through SendEvent. It is masked
// off so that such events match the plain case labels: a sent client message arrives as 161 and
// becomes 33.
std::uint8_t EventType(const xcb_generic_event_t* event) {
    return static_cast<std::uint8_t>(event->response_type & ~0x80);
}

} // namespace

TX11Window::TX11Window() {
    int screenNumber = 0;
    FConnection = xcb_connect(nullptr, &screenNumber);
    // Even a failed xcb_connect returns an object that has to be given to xcb_disconnect, and the
    // destructor does not run when the constructor throws.
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    // Stops on the last screen when the number is too high: with two screens and number 5 it ends
    // on index 1.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    FWindow = xcb_generate_id(FConnection);
    // The values must stand in the order of the mask's bits, lowest first: back pixel, then event
    // mask. Structure notification is what brings the map event.
    const std::uint32_t values[] = {screen->white_pixel,
                                    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    SetProperty(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, kTitle.size(), kTitle.data());
    SetProperty(InternAtom("_NET_WM_NAME"), InternAtom("UTF8_STRING"), 8, kTitle.size(), kTitle.data());
    SetProperty(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, kClass.size(), kClass.data());
    FDeleteWindow = InternAtom("WM_DELETE_WINDOW");
    // With this atom announced, the window manager sends a client message on closing instead of
    // cutting the connection.
    SetProperty(InternAtom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, &FDeleteWindow);
    xcb_map_window(FConnection, FWindow);
    // xcb buffers its requests and poll does not send them, so without this flush the wait below
    // could run before the server has seen the map request.
    xcb_flush(FConnection);
    WaitUntilMapped(kMapTimeout);
}

TX11Window::~TX11Window() {
    xcb_destroy_window(FConnection, FWindow);
    xcb_flush(FConnection);
    xcb_disconnect(FConnection);
}

int TX11Window::Fd() const {
    return xcb_get_file_descriptor(FConnection);
}

bool TX11Window::HandleEvents() {
    bool open = true;
    // HandleEvent stands left of && so that events after a close request are still handled, while
    // open stays false.
    while (TXcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(FConnection)})
        open = HandleEvent(event.get()) && open;
    return open && !xcb_connection_has_error(FConnection);
}

std::uint32_t TX11Window::InternAtom(const char* name) {
    const auto cookie = xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const TXcbPtr<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(FConnection, cookie, nullptr)};
    if (!reply)
        throw std::runtime_error(std::string("cannot intern the X atom ") + name);
    return reply->atom;
}

void TX11Window::SetProperty(std::uint32_t property, std::uint32_t type, std::uint8_t format,
                             std::uint32_t count, const void* data) {
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, property, type, format, count, data);
}

void TX11Window::WaitUntilMapped(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!FMapped && !xcb_connection_has_error(FConnection)) {
        // The rest is worked out anew on each turn, so other events do not stretch the wait: one
        // that comes after 1200 ms leaves 3800 of the 5000.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Running out of time is no error. The test also keeps a negative number from poll, which
        // would take it as a wait without end.
        if (left.count() <= 0)
            return;
        pollfd ready{Fd(), POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) > 0)
            HandleEvents();
    }
}

bool TX11Window::HandleEvent(const void* generic) {
    const auto* event = static_cast<const xcb_generic_event_t*>(generic);
    switch (EventType(event)) {
    case XCB_MAP_NOTIFY:
        FMapped = FMapped || static_cast<const xcb_map_notify_event_t*>(generic)->window == FWindow;
        return true;
    case XCB_CLIENT_MESSAGE:
        return static_cast<const xcb_client_message_event_t*>(generic)->data.data32[0] != FDeleteWindow;
    default:
        return true;
    }
}

} // namespace glance::host
