/*
 * Reads windows, popups, keyboard focus and pixels from an X server over one XCB connection, and
 * asks the window manager to change windows. The constructor sets the connection, the root window
 * and the screen size that the other methods share. Queries about managed windows read properties
 * through cardinalList() and property(), while changes go out through sendRootMessage() and are
 * not waited for, so a caller has to poll for their effect. The helpers atom(), property(),
 * cardinalList() and sendRootMessage() use connection_ untested; their callers here check it
 * first.
 */
#include "X11Display.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// Owns one XCB reply, which the library allocates with malloc and leaves to the caller to free.
// Copying is deleted because two owners would free the same memory. A failed request gives a null
// value, so test the reply before using ->.
template <typename T> struct Reply {
    T *value = nullptr;
    explicit Reply(T *reply) : value(reply) {}
    ~Reply() { std::free(value); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

} // namespace

X11Display::X11Display(const QString &display) {
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect reports failure through the returned object, not through null, and even a failed
    // connection must be released with xcb_disconnect. connection_ is assigned only after this
    // check.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps to the screen the display string names: ":1.0" gives screenNumber 0 and stays on the
    // first one.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
    screenSize_ = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
}

X11Display::~X11Display() {
    if (connection_) xcb_disconnect(connection_);
}

// The 0 lets the server create an atom it does not know yet, so a result of 0 means the request
// failed, not that the name is unused.
uint32_t X11Display::atom(const char *name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

// maxLongs counts 32-bit units, so 1024 would fetch at most 4096 bytes and cut off the rest. A
// property of another type than asked for comes back without data, and so reads as empty, like a
// missing one.
QByteArray X11Display::property(uint32_t window, uint32_t property, uint32_t type, int maxLongs) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, uint32_t(maxLongs)),
        nullptr));
    if (!reply || reply->type == XCB_NONE) return {};
    // The bytes are copied here, since the reply is freed on return.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.value)),
                      xcb_get_property_value_length(reply.value));
}

QList<uint32_t> X11Display::cardinalList(uint32_t window, const char *name, uint32_t type) {
    const QByteArray data = property(window, atom(name), type);
    // Whole 32-bit values only: 10 bytes would give 2 values and drop the last 2 bytes.
    QList<uint32_t> values(data.size() / 4);
    if (!values.isEmpty()) std::memcpy(values.data(), data.constData(), size_t(values.size()) * 4);
    return values;
}

bool X11Display::hasWindowManager() {
    if (!connection_) return false;
    const QList<uint32_t> check = cardinalList(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    return !check.isEmpty() && check.front() != 0;
}

// Follows the window manager's stacking list, bottom window first, so the topmost managed window
// comes last.
QList<X11Display::Window> X11Display::windows() {
    QList<Window> result;
    if (!connection_) return result;
    const uint32_t utf8 = atom("UTF8_STRING");
    const uint32_t dialogType = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    const uint32_t maxV = atom("_NET_WM_STATE_MAXIMIZED_VERT"), maxH = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    const uint32_t hidden = atom("_NET_WM_STATE_HIDDEN");
    for (uint32_t id : cardinalList(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
        Window window;
        window.id = id;
        QByteArray name = property(id, atom("_NET_WM_NAME"), utf8);
        if (name.isEmpty()) name = property(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        window.title = QString::fromUtf8(name);
        if (const QList<uint32_t> pid = cardinalList(id, "_NET_WM_PID", XCB_ATOM_CARDINAL); !pid.isEmpty())
            window.pid = pid.front();
        for (uint32_t type : cardinalList(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM))
            if (type == dialogType) window.isDialog = true;
        // The two directions are separate states; a window stretched in only one of them does not
        // count as maximised.
        bool vertical = false, horizontal = false;
        for (uint32_t state : cardinalList(id, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
            vertical |= state == maxV;
            horizontal |= state == maxH;
            window.isHidden |= state == hidden;
        }
        window.isMaximized = vertical && horizontal;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr));
        // A window manager may put the client inside a frame, and then the geometry reply's
        // position is relative to that frame. Translating the client's own corner 0,0 to the root
        // gives the place on screen; only the size is taken from the geometry reply.
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, id, root_, 0, 0), nullptr));
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, id), nullptr));
        if (!geometry || !origin || !attributes) continue; // gone meanwhile
        // Viewable requires the window and all its ancestors to be mapped, so a client in an
        // unmapped frame is hidden too, whatever its state property says.
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) window.isHidden = true;
        window.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        result.append(window);
    }
    return result;
}

// Menus and tooltips usually bypass the window manager (override-redirect) and so are missing from
// its client list. They are found among the root's direct children, whose positions are already
// screen positions and need no translation.
QList<QRect> X11Display::popups() {
    QList<QRect> result;
    if (!connection_) return result;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return result;
    const xcb_window_t *children = xcb_query_tree_children(tree.value);
    for (int i = 0; i < xcb_query_tree_children_length(tree.value); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
        if (geometry) result.append(QRect(geometry->x, geometry->y, geometry->width, geometry->height));
    }
    return result;
}

uint32_t X11Display::activeWindow() {
    if (!connection_) return 0;
    const QList<uint32_t> active = cardinalList(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.isEmpty() ? 0 : active.front();
}

// The focus may sit on a child of the window, so this climbs from the focused window through its
// parents until it meets the window or the root. The depth limit bounds the number of round trips.
bool X11Display::hasInputFocus(uint32_t window) {
    if (!connection_ || window == 0) return false;
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!focus) return false;
    uint32_t current = focus->focus;
    for (int depth = 0; depth < 32 && current != XCB_NONE && current != XCB_INPUT_FOCUS_POINTER_ROOT;
         ++depth) {
        if (current == window) return true;
        if (current == root_) return false;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
        if (!tree) return false;
        current = tree->parent;
    }
    return false;
}

QImage X11Display::grabScreen() {
    if (!connection_) return {};
    const int width = screenSize_.width(), height = screenSize_.height();
    QImage image(width, height, QImage::Format_RGB32);
    // In bands, so that no single request goes past the server's request size.
    const int band = 256;
    // A height of 600 is fetched as 256, 256 and 88 rows.
    for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        Reply<xcb_get_image_reply_t> reply(
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, int16_t(y),
                                              uint16_t(width), uint16_t(rows), ~0u),
                                nullptr));
        // One failed band discards the whole grab, so a caller gets a full picture or a null
        // image.
        if (!reply) return {};
        const uint8_t *data = xcb_get_image_data(reply.value);
        const int length = xcb_get_image_data_length(reply.value);
        // The row length comes from the data itself, so padding at a row's end is skipped: 281600
        // bytes in 88 rows make 3200 per row, 800 pixels of 4 bytes.
        const int stride = length / rows;
        // A depth-24 screen delivers 32-bit pixels 0xXXRRGGBB in the machine's order: Format_RGB32.
        for (int row = 0; row < rows; ++row)
            std::memcpy(image.scanLine(y + row), data + row * stride, size_t(width) * 4);
    }
    return image;
}

// Cuts the window's rectangle out of a screen grab, so whatever covers the window shows in it.
// Parts beyond the screen are left out, which makes the image smaller than the geometry.
QImage X11Display::grabWindow(const Window &window) {
    const QRect area = window.geometry & QRect(QPoint(0, 0), screenSize_);
    if (area.isEmpty()) return {};
    return grabScreen().copy(area);
}

// The message names the target window but is sent to the root with the substructure masks, which
// is how the window manager receives it.
void X11Display::sendRootMessage(uint32_t window, const char *messageType, const uint32_t (&data)[5]) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(messageType);
    // data is a reference to an array, so sizeof gives all 20 bytes and not a pointer's size.
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // Without a flush the event could stay in the output buffer, as no reply is awaited here.
    xcb_flush(connection_);
}

void X11Display::requestMaximize(uint32_t window) {
    if (!connection_) return;
    // _NET_WM_STATE_ADD of both maximised states, from a pager-like source.
    sendRootMessage(window, "_NET_WM_STATE",
                    {1, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
}

void X11Display::requestRestore(uint32_t window) {
    if (!connection_) return;
    // _NET_WM_STATE_REMOVE of both maximised states.
    sendRootMessage(window, "_NET_WM_STATE",
                    {0, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
}

void X11Display::requestMoveResize(uint32_t window, const QRect &geometry) {
    if (!connection_) return;
    // _NET_MOVERESIZE_WINDOW with static gravity (the client area's own corner), x, y, width and
    // height given, from a pager-like source.
    constexpr uint32_t staticGravity = 10, allGiven = 0xf << 8, fromPager = 2 << 12;
    // The flags combine to 0x2f0a. A negative position keeps its bits in the cast: -5 travels as
    // 0xfffffffb.
    sendRootMessage(window, "_NET_MOVERESIZE_WINDOW",
                    {staticGravity | allGiven | fromPager, uint32_t(geometry.x()), uint32_t(geometry.y()),
                     uint32_t(geometry.width()), uint32_t(geometry.height())});
}

// Only a request: the program may still ask about unsaved changes and keep its window open.
void X11Display::requestClose(uint32_t window) {
    if (!connection_) return;
    sendRootMessage(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

void X11Display::requestActivate(uint32_t window) {
    if (!connection_) return;
    // Here the source (2, a pager) precedes the time; the close message has them the other way
    // round.
    sendRootMessage(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}
