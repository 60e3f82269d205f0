// The window list and captures of an X11 display through xcb. Every request is checked; a window that
// vanishes between the list and its capture simply gives no image.
#include "cg/WindowServices.h"

#include "ns/Event.h"

#include <QFile>
#include <QPainter>
#include <QSocketNotifier>
#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <unistd.h>

namespace cg {

namespace {

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope. Copying is
// deleted because two owners would free the same block twice. A null pointer stands for a failed
// request, so test the object before using the arrow.
template <typename T> struct Reply {
    T *p = nullptr;
    explicit Reply(T *reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The second argument of the request, 0, lets the server create the atom if it does not exist yet.
// A failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    Reply r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads at most 65536 four-byte units, that is 256 KB; a longer value is cut there. A property
// stored under another type comes back with no data, so callers see it as empty just like a
// missing one. The bytes are copied out before the reply is freed.
QByteArray property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1 << 16), nullptr));
    if (!r || r->type == XCB_ATOM_NONE) return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(r.p)),
                      xcb_get_property_value_length(r.p));
}

// Splits a property of 32-bit items, such as windows, atoms or cardinals, into numbers. The server
// sends them in this client's byte order, so no swap is needed; up to three odd bytes at the end
// are ignored.
QList<quint32> windowsProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    const QByteArray bytes = property(c, w, prop, type);
    QList<quint32> values;
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        quint32 v;
        memcpy(&v, bytes.constData() + i, 4);
        values.append(v);
    }
    return values;
}

// Reads the short name that the kernel keeps for a process, cut to 15 characters, and trims its
// line end. An empty result, for an unknown or ended process, makes the window list fall back to
// WM_CLASS.
QString processName(qint64 pid) {
    if (pid <= 0) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

// The first call decides for the life of the process: if no connection can be made then, null is
// kept and later calls do not try again.
WindowServer *WindowServer::shared() {
    static std::unique_ptr<WindowServer> server = [] {
        auto s = std::make_unique<WindowServer>(qEnvironmentVariable("DISPLAY"));
        return s->isValid() ? std::move(s) : nullptr;
    }();
    return server.get();
}

WindowServer::WindowServer(const QString &displayName) {
    if (displayName.isEmpty()) return;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(displayName.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect reports failure through the connection's error state rather than by a null
    // pointer, and even a failed connection has to be disconnected to release it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name may ask for a screen other than the first, as ":0.1" does; the iterator is
    // stepped forward to it, and a number past the last screen counts as failure.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    // The connection is stored only now that a screen is known, so the early returns above leave
    // the object with none.
    connection_ = c;
    root_ = it.data->root;
    // Both extensions expect a client to state its version before it uses them. Naming a window's
    // pixmap, which createWindowImage needs, came with Composite 0.2.
    Reply composite(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
    hasComposite_ = composite && (composite->major_version > 0 || composite->minor_version >= 2);
    Reply fixes(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    hasXFixes_ = bool(fixes);
}

WindowServer::~WindowServer() {
    if (connection_) xcb_disconnect(connection_);
}

// Asked from the server each time rather than cached, so a change of the screen size is seen at
// the next call.
QRect WindowServer::rootBounds() const {
    if (!connection_) return {};
    Reply g(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    return g ? QRect(0, 0, g->width, g->height) : QRect();
}

// Climbs the window tree to the child of the root that holds the window, since window managers
// commonly put a client window inside a frame of their own. Each step is a round trip; the climb
// gives up with 0 after 64 levels or when a window on the way has vanished. The caller must have
// checked the connection.
quint32 WindowServer::topLevelAncestor(quint32 window) const {
    xcb_window_t w = window;
    for (int depth = 0; depth < 64; ++depth) {
        Reply tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr));
        if (!tree) return 0;
        if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return w;
        w = tree->parent;
    }
    return 0;
}

// Lists the viewable windows from front to back. Each entry mixes two windows: number, name and
// owner come from the client window, while the bounds and the visibility test use its top-level
// frame.
QList<WindowInfo> WindowServer::windowListCopyWindowInfo() const {
    QList<WindowInfo> list;
    if (!connection_) return list;
    xcb_connection_t *c = connection_;
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t netPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t netType = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockType = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");

    // Bottom to top.
    QList<quint32> stacking =
        windowsProperty(c, root_, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    // Without a window manager that publishes the stacking list, the root's children are taken
    // instead; the server gives them bottom to top as well, so the loop below serves both.
    if (stacking.isEmpty()) {
        Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.p);
            for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i)
                stacking.append(children[i]);
        }
    }
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
        const xcb_window_t w = *it;
        const xcb_window_t frame = topLevelAncestor(w);
        if (!frame) continue;
        Reply attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, frame), nullptr));
        // A minimised window is normally unmapped and therefore not viewable, and an input-only
        // window has no pixels to show.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
        if (!geometry) continue;
        WindowInfo info;
        info.number = w;
        // X gives the size without the border but the position of the border's outer corner, so
        // the border is added on both sides: a width of 800 with a border of 2 gives 804. The
        // position is already in root coordinates, as the frame is a child of the root.
        info.bounds = QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                            geometry->height + 2 * geometry->border_width);
        const QList<quint32> pid = windowsProperty(c, w, netPid, XCB_ATOM_CARDINAL);
        info.ownerPID = pid.isEmpty() ? 0 : qint64(pid.first());
        QByteArray name = property(c, w, netName, utf8);
        // The older WM_NAME is read as Latin-1 and serves only when the UTF-8 name is missing or
        // empty.
        info.name = name.isEmpty() ? QString::fromLatin1(property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
                                   : QString::fromUtf8(name);
        info.ownerName = processName(info.ownerPID);
        if (info.ownerName.isEmpty()) {
            // WM_CLASS holds the instance and class names, each ending in a zero byte.
            const QList<QByteArray> parts = property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
            if (parts.size() >= 2) info.ownerName = QString::fromLocal8Bit(parts.at(1));
        }
        if (windowsProperty(c, w, netType, XCB_ATOM_ATOM).contains(dockType))
            info.layer = kMenuBarWindowLayer;
        info.sharingState = 1;
        list.append(info);
    }
    return list;
}

// Windows that publish no process id are passed over, as they cannot be told from this process's
// own.
bool WindowServer::showsNamedWindowOfAnotherProcess() const {
    const qint64 self = qint64(getpid());
    for (const WindowInfo &window : windowListCopyWindowInfo())
        if (window.ownerPID != 0 && window.ownerPID != self && !window.name.isEmpty()) return true;
    return false;
}

// Reads a rectangle of a window or pixmap. It has to lie wholly inside the drawable, or the server
// refuses the request and the result is null; callers clip it first. The depth decides only
// whether the top byte of a pixel is taken as alpha.
QImage WindowServer::readImage(quint32 drawable, const QRect &rect, int depth) const {
    if (rect.isEmpty()) return {};
    xcb_generic_error_t *error = nullptr;
    Reply r(xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
                                              qint16(rect.x()), qint16(rect.y()), quint16(rect.width()),
                                              quint16(rect.height()), ~0u),
                                &error));
    std::free(error);
    if (!r) return {};
    const int length = xcb_get_image_data_length(r.p);
    const qsizetype stride = qsizetype(rect.width()) * 4;
    // A drawable with 16-bit pixels, for example, sends about half of these bytes, and reading on
    // would run past the reply.
    if (length < stride * rect.height()) return {}; // only 32-bit pixels are read
    const QImage::Format format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image(xcb_get_image_data(r.p), rect.width(), rect.height(), int(stride), format);
    // The QImage above only wraps the reply's memory, which is freed on return, so the pixels must
    // be copied out here.
    return image.copy().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The result has the size of the requested rectangle, with the parts outside the screen left
// transparent. For a rectangle at x -10 and 100 wide, 90 columns are read from x 0 and drawn at x
// 10.
QImage WindowServer::createImage(const QRect &rect) const {
    if (!connection_) return {};
    const QRect part = rect.intersected(rootBounds());
    if (part.isEmpty()) return {};
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QImage pixels = readImage(root_, part, 24);
    if (pixels.isNull()) return {};
    QPainter(&image).drawImage(part.topLeft() - rect.topLeft(), pixels);
    return image;
}

// Draws the window's frame into an image of the requested rectangle, given in root coordinates.
// The window's own pixmap is tried first, which also holds parts covered by others; failing that,
// the same area is read from the screen.
QImage WindowServer::createWindowImage(quint32 window, const QRect &rect) const {
    if (!connection_) return {};
    const xcb_window_t frame = topLevelAncestor(window);
    if (!frame) return {};
    Reply geometry(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame), nullptr));
    if (!geometry) return {};
    const QRect frameRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                          geometry->height + 2 * geometry->border_width);
    QImage pixels;
    if (hasComposite_) {
        // Automatic redirection keeps the server drawing the window while we read its own pixmap.
        xcb_composite_redirect_window(connection_, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
        // The checked form waits for the server's verdict, so the pixmap id is read and freed only
        // if it was really created. Naming works only for a redirected window, hence the redirect
        // before it.
        xcb_generic_error_t *error = xcb_request_check(
            connection_, xcb_composite_name_window_pixmap_checked(connection_, frame, pixmap));
        if (!error) {
            // The pixmap includes the border, which is why the frame's full outer size fits it.
            pixels = readImage(pixmap, QRect(QPoint(0, 0), frameRect.size()), geometry->depth);
            xcb_free_pixmap(connection_, pixmap);
        }
        std::free(error);
        xcb_composite_unredirect_window(connection_, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        // Requests without a reply stay in xcb's buffer until flushed, and nothing after this need
        // send them.
        xcb_flush(connection_);
    }
    QPoint origin = frameRect.topLeft();
    // The screen shows whatever lies on top there. Only the visible part can be read, so the
    // origin moves to that part's corner; a frame wholly off the screen yields a null image.
    if (pixels.isNull()) {
        const QRect visible = frameRect.intersected(rootBounds());
        pixels = readImage(root_, visible, 24);
        origin = visible.topLeft();
    }
    if (pixels.isNull()) return {};
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).drawImage(origin - rect.topLeft(), pixels);
    return image;
}

// A failed query gives (0, 0), the same as a pointer in the top left corner.
QPoint WindowServer::pointerLocation() const {
    if (!connection_) return {};
    Reply p(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    return p ? QPoint(p->root_x, p->root_y) : QPoint();
}

// Each output may be null, and none is touched when the result is false. The pixels are copied
// because they belong to the reply.
bool WindowServer::cursorImage(QImage *image, QPoint *hotSpot, QPoint *location) const {
    if (!connection_ || !hasXFixes_) return false;
    Reply r(
        xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr));
    if (!r || r->width == 0 || r->height == 0) return false;
    if (xcb_xfixes_get_cursor_image_cursor_image_length(r.p) < int(r->width) * int(r->height)) return false;
    const quint32 *argb = xcb_xfixes_get_cursor_image_cursor_image(r.p);
    if (image)
        *image = QImage(reinterpret_cast<const uchar *>(argb), r->width, r->height, r->width * 4,
                        QImage::Format_ARGB32_Premultiplied)
                     .copy();
    if (hotSpot) *hotSpot = QPoint(r->xhot, r->yhot);
    if (location) *location = QPoint(r->x, r->y);
    return true;
}

// Maps four modifier bits to X modifier masks and drops other bits. For example 768, which is 256
// + 512, gives Control and Shift.
quint16 xModifierStateForComboModifiers(quint32 modifiers) {
    quint16 state = 0;
    if (modifiers & 256) state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & 512) state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & 2048) state |= XCB_MOD_MASK_1;
    if (modifiers & 4096) state |= XCB_MOD_MASK_4;
    return state;
}

// Searches the X key codes, which run from 8 to 255, for the first that maps to the wanted virtual
// code. The answer 0 means none was found.
quint8 xKeyCodeForVirtualKeyCode(quint16 virtualKeyCode) {
    for (quint32 code = 8; code < 256; ++code)
        if (ns::Event::virtualKeyCodeForX11KeyCode(code) == virtualKeyCode) return quint8(code);
    return 0;
}

namespace {
// The grab is made for every combination of the lock keys, which would otherwise hide the key.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Masked out of an incoming key's state, so that the lock keys covered by the grabs do not spoil
// the comparison.
constexpr quint16 kIgnoredState = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
} // namespace

GlobalHotKey::GlobalHotKey(WindowServer *server, quint16 virtualKeyCode, quint32 comboModifiers,
                           std::function<void()> action, QObject *parent)
    : QObject(parent), server_(server), action_(std::move(action)) {
    if (!server_ || !server_->isValid()) return;
    keyCode_ = xKeyCodeForVirtualKeyCode(virtualKeyCode);
    state_ = xModifierStateForComboModifiers(comboModifiers);
    // Key code 0 means any key to the server, so going on would grab the whole keyboard for these
    // modifiers.
    if (!keyCode_) return;
    xcb_connection_t *c = server_->connection();
    bool ok = true;
    for (quint16 lock : kLockVariants) {
        // The server refuses a combination that another client has already grabbed. One refusal
        // leaves registered_ false, while the grabs that succeeded stay until the destructor.
        xcb_generic_error_t *error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, server_->rootWindow(), quint16(state_ | lock),
                                                      keyCode_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) ok = false;
        std::free(error);
    }
    registered_ = ok;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &GlobalHotKey::processEvents);
}

GlobalHotKey::~GlobalHotKey() {
    if (!server_ || !server_->isValid() || !keyCode_) return;
    xcb_connection_t *c = server_->connection();
    // Releases the same combinations that the constructor asked for; releasing one that had been
    // refused does no harm.
    for (quint16 lock : kLockVariants)
        xcb_ungrab_key(c, keyCode_, server_->rootWindow(), quint16(state_ | lock));
    xcb_flush(c);
}

void GlobalHotKey::processEvents() {
    if (!server_ || !server_->isValid()) return;
    // One wake-up of the notifier may stand for several events, so the queue is emptied; polling
    // returns null instead of blocking.
    while (xcb_generic_event_t *event = xcb_poll_for_event(server_->connection())) {
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
            // The remaining modifiers must match exactly. Control with Mod2 has state 20; without
            // the ignored bits it is 4 and fires a Control hot key, whereas Control with Shift
            // gives 5 and does not.
            if (key->detail == keyCode_ && (key->state & ~kIgnoredState) == state_ && action_) action_();
        }
        std::free(event);
    }
}

} // namespace cg
