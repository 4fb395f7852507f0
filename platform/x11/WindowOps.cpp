// The window operations on X11: plain xcb requests and EWMH messages to the window manager, sent over
// the connection of the running Qt application. Without that connection (another Qt platform, such as
// the offscreen one of the tests) no window exists and nothing is sent. Main thread only.

#include "platform/WindowOps.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>

namespace glance::platform {

namespace {

constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;
constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;

// The source indication of a pager: the window manager then honours the request even when the
// requesting program is not the active one.
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kNetWmStateRemove = 0;

struct TFreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using TReply = std::unique_ptr<T, TFreeReply>;

// Takes the error of a failed request, so that it is not queued as an event (Qt would print it).
class TErrorSink {
public:
    TErrorSink() = default;
    TErrorSink(const TErrorSink&) = delete;
    TErrorSink& operator=(const TErrorSink&) = delete;
    ~TErrorSink() { std::free(FError); }
    operator xcb_generic_error_t**() { return &FError; }

private:
    xcb_generic_error_t* FError = nullptr;
};

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : kNoWindow;
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        TErrorSink()));
    return reply ? reply->atom : kNoAtom;
}

// A client message to the root window about window, as EWMH asks for state and activation requests.
void SendToWindowManager(xcb_connection_t* connection, xcb_window_t window, std::string_view type,
                         std::uint32_t data0, std::uint32_t data1 = 0, std::uint32_t data2 = 0) {
    const xcb_window_t root = RootWindow(connection);
    const xcb_atom_t atom = Atom(connection, type);
    if (root == XCB_WINDOW_NONE || atom == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom;
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    event.data.data32[2] = data2;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

bool IsWindow(THostWindow window) {
    xcb_connection_t* connection = Connection();
    if (!connection || window == XCB_WINDOW_NONE)
        return false;
    const TReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), TErrorSink()));
    return reply != nullptr;
}

THostWindow GetForegroundWindow() {
    xcb_connection_t* connection = Connection();
    if (!connection)
        return XCB_WINDOW_NONE;
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, RootWindow(connection), active, XCB_ATOM_WINDOW, 0, 1),
        TErrorSink()));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

void SetForegroundWindow(THostWindow window) {
    xcb_connection_t* connection = Connection();
    if (!connection || window == XCB_WINDOW_NONE)
        return;
    SendToWindowManager(connection, window, "_NET_ACTIVE_WINDOW", kSourcePager, XCB_CURRENT_TIME,
                        GetForegroundWindow());
    xcb_flush(connection);
}

void ShowWindowRestore(THostWindow window) {
    xcb_connection_t* connection = Connection();
    if (!connection || window == XCB_WINDOW_NONE)
        return;
    // Mapping an iconic window asks the window manager for its normal state (ICCCM); a manager that
    // only marks minimised windows hidden is asked to drop that mark as well.
    // The checked form takes the error of a window that has gone in the meantime.
    std::free(xcb_request_check(connection, xcb_map_window_checked(connection, window)));
    SendToWindowManager(connection, window, "_NET_WM_STATE", kNetWmStateRemove,
                        Atom(connection, "_NET_WM_STATE_HIDDEN"));
    xcb_flush(connection);
}

} // namespace glance::platform
