/*
 * Sets EWMH and ICCCM window-manager hints on the X11 window behind a Qt widget, either by writing
 * the window's own properties or by sending a client message to the root window. Each public
 * function first resolves the widget through X11WindowOf and returns at once when that yields no
 * connection, so the functions do nothing off the xcb platform. SetStatesBeforeMap writes
 * _NET_WM_STATE directly, while SkipTaskbarWhileMapped and RequestFrameExtents go through
 * SendToWindowManager, the route by which a manager takes requests about mapped windows. Every
 * change is flushed before returning, so it reaches the server without waiting for Qt's own flush.
 */
#include "platform/backend/qt/x11_window_state.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace qtbackend {

namespace {

// The three handles every request here needs; a default-constructed value, with its null
// connection, means the widget is not on X11.
struct X11Window {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_window_t root = 0;
};

// Null connection when Qt runs on another platform. The offscreen platform offers the X11
// interface too, with no connection or with one its windows do not live on.
X11Window X11WindowOf(QWidget& widget) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    xcb_connection_t* connection = x11->connection();
    widget.winId();  // creates the native window if there is none yet
    // windowHandle() is non-null here because the winId() call above created the native window;
    // the root is taken from the first screen in the connection setup, and that is where client
    // messages are sent.
    return {connection, static_cast<xcb_window_t>(widget.windowHandle()->winId()),
            xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root};
}

// Interns an atom with a blocking round trip; only_if_exists is false, so the server creates the
// atom when needed. With a null error pointer a failed request yields a null reply, and the
// function then returns XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, false, static_cast<uint16_t>(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

struct SkipStates {
    xcb_atom_t property;
    std::array<xcb_atom_t, 2> states;
};

// Each call interns all three atoms again with three round trips; nothing here caches them.
SkipStates SkipStatesOf(xcb_connection_t* connection) {
    return {Atom(connection, "_NET_WM_STATE"),
            {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
             Atom(connection, "_NET_WM_STATE_SKIP_PAGER")}};
}

// Sends a format-32 client message about target.window to the root with the substructure masks,
// which is how EWMH requests reach the window manager rather than the window. The five values fill
// data32 in order.
void SendToWindowManager(const X11Window& target, xcb_atom_t type,
                         const std::array<uint32_t, 5>& data) {
    // Zero-initialised so the fields not set below go out as zero.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target.window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(target.connection, false, target.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(target.connection);
}

}  // namespace

// Reads the current state list, drops the modal state unless modal is set, appends each wanted
// state that is missing, and writes the whole list back. For example an existing [A, MODAL] with
// modal false becomes [A, SKIP_TASKBAR, SKIP_PAGER]; with modal true it becomes [A, MODAL,
// SKIP_TASKBAR, SKIP_PAGER]. Reading first keeps states someone else put there.
void SetStatesBeforeMap(QWidget& window, bool modal) {
    const X11Window target = X11WindowOf(window);
    if (target.connection == nullptr) {
        return;
    }
    const SkipStates skip = SkipStatesOf(target.connection);
    std::vector<xcb_atom_t> wanted(skip.states.begin(), skip.states.end());
    const xcb_atom_t modalState = Atom(target.connection, "_NET_WM_STATE_MODAL");
    if (modal) {
        wanted.push_back(modalState);
    }
    std::vector<xcb_atom_t> states;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(target.connection,
                               xcb_get_property(target.connection, false, target.window,
                                                skip.property, XCB_ATOM_ATOM, 0, 1024),
                               nullptr),
        &std::free);
    // A window without the property gets a reply of type None and length zero, so states stays
    // empty and the property is written fresh.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* existing = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        states.assign(existing, existing + reply->value_len);
    }
    // Removing it only when not modal undoes an earlier modal call on the same window.
    if (!modal) {
        states.erase(std::remove(states.begin(), states.end(), modalState), states.end());
    }
    for (xcb_atom_t state : wanted) {
        if (std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
        }
    }
    xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, skip.property,
                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(target.connection);
}

void SkipTaskbarWhileMapped(QWidget& window) {
    const X11Window target = X11WindowOf(window);
    if (target.connection == nullptr) {
        return;
    }
    // The data slots follow the _NET_WM_STATE request: action, first state, second state, source
    // indication, unused; action 1 adds and source 1 marks a normal application.
    constexpr uint32_t kAdd = 1;
    constexpr uint32_t kFromApplication = 1;
    const SkipStates skip = SkipStatesOf(target.connection);
    SendToWindowManager(target, skip.property,
                        {kAdd, skip.states[0], skip.states[1], kFromApplication, 0});
}

// Transient for the root window: what the ICCCM leaves undefined, window managers read as
// transient for the window's group.
void TransientForTheProgram(QWidget& window) {
    const X11Window target = X11WindowOf(window);
    if (target.connection == nullptr) {
        return;
    }
    // One 32-bit window id, the root, replaces any earlier WM_TRANSIENT_FOR.
    xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window,
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &target.root);
    xcb_flush(target.connection);
}

void RequestFrameExtents(QWidget& window) {
    const X11Window target = X11WindowOf(window);
    if (target.connection == nullptr) {
        return;
    }
    // All five data values are zero; the request needs only the window.
    SendToWindowManager(target, Atom(target.connection, "_NET_REQUEST_FRAME_EXTENTS"), {});
}

}  // namespace qtbackend
