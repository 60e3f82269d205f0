// The window services against a private Xvfb server started by the test.
#include "cg/WindowServices.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

using namespace cg;

namespace {

// A bare X server (no window manager) for the tests of this file.
class XvfbTest : public ::testing::Test {
protected:
    // One server process serves every test of the suite, so a window left behind by one test would
    // show up in the next one's lists.
    static void SetUpTestSuite() { xvfb_ = new XvfbServer; }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }
    // Each test gets two connections of its own: server_ is the object under test, client_ plays
    // the other application that owns the windows. A skip here leaves both pointers null.
    void SetUp() override {
        if (xvfb_->display().isEmpty()) GTEST_SKIP() << "Xvfb could not start";
        server_ = std::make_unique<WindowServer>(xvfb_->display());
        client_ = std::make_unique<WindowServer>(xvfb_->display());
        ASSERT_TRUE(server_->isValid());
    }

    // A mapped window of the given colour, with a name and a process id.
    quint32 makeWindow(const QRect &rect, quint32 rgb, const QByteArray &name, quint32 pid,
                       bool dock = false) {
        xcb_connection_t *c = client_->connection();
        const xcb_window_t w = xcb_generate_id(c);
        // X reads the values in ascending order of their mask bits: the background pixel first,
        // then override-redirect = 1.
        const quint32 values[] = {rgb, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, client_->rootWindow(), qint16(rect.x()),
                          qint16(rect.y()), quint16(rect.width()), quint16(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, name.size(),
                            name.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        if (dock) {
            const xcb_atom_t type = intern("_NET_WM_WINDOW_TYPE_DOCK");
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                                1, &type);
        }
        xcb_map_window(c, w);
        // X handles the requests of one connection in order, so this reply proves that the window
        // is created and mapped before server_, on its own connection, asks about it.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
        windows_.push_back(w);
        return w;
    }
    // Creates the atom if the server does not know it yet; a failed reply gives 0.
    xcb_atom_t intern(const char *name) {
        xcb_connection_t *c = client_->connection();
        auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there is no connection to clean up.
        if (!client_) return;
        for (quint32 w : windows_)
            xcb_destroy_window(client_->connection(), w);
        xcb_flush(client_->connection());
        // Waits until the windows are really gone, since the next test counts the windows of the
        // same server.
        free(xcb_get_input_focus_reply(client_->connection(), xcb_get_input_focus(client_->connection()),
                                       nullptr));
    }

    static inline XvfbServer *xvfb_ = nullptr;
    std::unique_ptr<WindowServer> server_;
    std::unique_ptr<WindowServer> client_;
    std::vector<quint32> windows_;
};

} // namespace

// Each new window is placed on top of its siblings, so the expected list is the reverse of the
// order of creation: dock, front, back.
TEST_F(XvfbTest, WindowListIsFrontToBackWithOwnersNamesAndLevels) {
    const quint32 pid = quint32(getpid());
    const quint32 back = makeWindow({10, 20, 100, 50}, 0xff0000, "Back", pid);
    const quint32 front = makeWindow({50, 40, 80, 60}, 0x0000ff, "Front", pid);
    const quint32 dock = makeWindow({0, 0, 640, 24}, 0x808080, "Panel", 1, true);
    const QList<WindowInfo> list = server_->windowListCopyWindowInfo();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].number, dock);
    // The dock's layer follows from its window type property; the plain windows stay at layer 0.
    EXPECT_EQ(list[0].layer, kMenuBarWindowLayer);
    EXPECT_EQ(list[1].number, front);
    EXPECT_EQ(list[1].name, QStringLiteral("Front"));
    EXPECT_EQ(list[1].bounds, QRect(50, 40, 80, 60));
    EXPECT_EQ(list[1].layer, 0);
    EXPECT_EQ(list[2].number, back);
    EXPECT_EQ(list[2].ownerPID, qint64(pid));
    // Linux keeps only 15 characters of a process name, so a longer executable name is compared by
    // its first 15.
    EXPECT_EQ(list[2].ownerName, QCoreApplication::applicationFilePath().section('/', -1).left(15));
    EXPECT_EQ(list[2].sharingState, 1);

    // An unmapped window is not on screen.
    xcb_unmap_window(client_->connection(), front);
    // The unmap must have been handled before the other connection takes its list.
    free(xcb_get_input_focus_reply(client_->connection(), xcb_get_input_focus(client_->connection()),
                                   nullptr));
    EXPECT_EQ(server_->windowListCopyWindowInfo().size(), 2);
}

TEST_F(XvfbTest, CapturesWindowsTheScreenAndTheCursor) {
    const quint32 red = makeWindow({10, 20, 100, 50}, 0xff0000, "Red", 1);
    makeWindow({200, 200, 40, 40}, 0x00ff00, "Green", 1);
    // The window inside a larger rectangle: transparent around it.
    const QImage window = server_->createWindowImage(red, QRect(0, 0, 130, 90));
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.size(), QSize(130, 90));
    EXPECT_EQ(window.pixel(15, 25), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(window.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(window.pixel(115, 75)), 0);

    const QImage screen = server_->createImage(QRect(190, 190, 60, 60));
    ASSERT_EQ(screen.size(), QSize(60, 60));
    // The image starts at screen (190, 190), so its pixel (20, 20) is screen (210, 210), inside
    // the green window that starts at (200, 200).
    EXPECT_EQ(screen.pixel(20, 20), qRgb(0, 255, 0));
    EXPECT_TRUE(server_->createImage(QRect(1000, 1000, 10, 10)).isNull());
    // An id that none of the test's windows has must give a null image, not a blank one.
    EXPECT_TRUE(server_->createWindowImage(0xdeadbe, QRect(0, 0, 10, 10)).isNull());

    QImage cursor;
    QPoint hotSpot, location;
    // The cursor checks run only where the server delivers a cursor image; otherwise the test
    // passes without them.
    if (server_->cursorImage(&cursor, &hotSpot, &location)) {
        EXPECT_FALSE(cursor.isNull());
        EXPECT_TRUE(QRect(QPoint(), cursor.size()).contains(hotSpot));
        EXPECT_EQ(location, server_->pointerLocation());
    }
}

TEST(WindowServices, ComboModifiersAndKeyCodes) {
    // 768 is 256 + 512, one bit for each of the two modifiers.
    EXPECT_EQ(xModifierStateForComboModifiers(768), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    EXPECT_EQ(xModifierStateForComboModifiers(2048 | 4096), XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    EXPECT_EQ(xKeyCodeForVirtualKeyCode(26), 16) << "the 7 key";
    // X key codes start at 8, so 0 can stand for a key without a mapping.
    EXPECT_EQ(xKeyCodeForVirtualKeyCode(0xfff0), 0);
}

TEST_F(XvfbTest, GlobalHotKeyFiresWhileAnotherWindowHasTheFocus) {
    // Declared before the hot key, whose callback refers to it, so that it outlives the hot key.
    int fired = 0;
    GlobalHotKey hotKey(server_.get(), 26, 768, [&] { ++fired; });
    ASSERT_TRUE(hotKey.isRegistered());
    const quint32 other = makeWindow({0, 0, 50, 50}, 0xffffff, "Other", 1);
    xcb_connection_t *c = client_->connection();
    // The focus goes to a window of the other connection, so the hot key cannot depend on its own
    // side having the focus. X refuses the focus to an unmapped window, hence makeWindow's round
    // trip matters here too.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    auto key = [&](quint8 type, quint8 code) {
        xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    // Control_L, Shift_L and 7 of the server's keyboard map.
    key(XCB_KEY_PRESS, 37);
    key(XCB_KEY_PRESS, 50);
    key(XCB_KEY_PRESS, 16);
    key(XCB_KEY_RELEASE, 16);
    key(XCB_KEY_PRESS, 16 + 1); // another key: no action
    key(XCB_KEY_RELEASE, 16 + 1);
    // The modifiers are released as well, since the shared server would keep them pressed for
    // later tests.
    key(XCB_KEY_RELEASE, 50);
    key(XCB_KEY_RELEASE, 37);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QElapsedTimer timer;
    timer.start();
    // Stops at the first call of the callback, or after three seconds so that a missing event
    // fails the test instead of hanging it.
    while (fired == 0 && timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        hotKey.processEvents();
    }
    // Exactly one: key 17 was pressed with the same modifiers held and must not count.
    EXPECT_EQ(fired, 1);
}
