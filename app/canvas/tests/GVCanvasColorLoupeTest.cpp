/*
 * Exercises the colour loupe: its limits for size and zoom, the texts it makes from a colour, its
 * keys, and when it closes. LoupeFixture opens a loupe over an image of one colour, so what it
 * reads does not depend on the screen, and passes key presses straight to its view. Another test
 * samples a real window on a private X server. A closed loupe is deleted later through the event
 * loop, so the tests flush deferred deletions once they are done with it.
 */
#include "canvas/GVCanvasColorLoupe.h"
#include "XvfbServer.h"
#include "canvas/GVCanvas.h"
#include "cg/WindowServices.h"
#include "ns/Event.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

struct LoupeFixture : ::testing::Test {
    GVCanvasColorLoupeController *loupe = nullptr;
    // Because the whole 50 by 50 sample has one colour, the reading is the fill wherever the
    // pointer stands in it. The image has to be set before mouseMoved, which makes the loupe take
    // up the new pointer location.
    void open(QColor fill = Qt::red) {
        loupe = GVCanvasColorLoupeController::showWithEvent(nullptr, nullptr);
        QImage samples(50, 50, QImage::Format_ARGB32_Premultiplied);
        samples.fill(fill);
        loupe->colorPickerView()->setSampleImage(samples, QPoint(0, 0));
        loupe->setPointerLocation({10, 10});
        loupe->mouseMoved();
    }
    void TearDown() override {
        // A test may have closed the loupe already. The pointer can still be asked, because the
        // object itself only goes with the deferred deletion on the next line.
        if (loupe && loupe->isOpen()) loupe->cancelOperation();
        // Carries out pending deleteLater calls now, without waiting for an event loop. It has to
        // come last, as `loupe` may point to nothing afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void key(int qtKey, Qt::KeyboardModifiers modifiers = {}, const QString &text = {}) {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text);
        // Calling the view directly means the tests need no window with keyboard focus.
        loupe->colorPickerView()->keyDown(&event);
    }
};

} // namespace

TEST(ColorLoupe, SideAndMagnificationAreClamped) {
    EXPECT_EQ(GVCanvasColorLoupeController::loupeSideForStoredRadius(100), 200);
    EXPECT_EQ(GVCanvasColorLoupeController::loupeSideForStoredRadius(5000), 1600);
    EXPECT_EQ(GVCanvasColorLoupeController::loupeSideForStoredRadius(300), 300);
    // The zoom is kept within 2 to 100. The view reads the preference as it is built, so each
    // value is stored first and a new view made for it.
    for (auto [stored, expected] : {std::pair{1.0, 2.0}, {250.0, 100.0}, {7.0, 7.0}}) {
        prefs().setObject(stored, "lastCanvasColorPickerScale");
        EXPECT_EQ(GVCanvasColorLoupeView(QRect(0, 0, 200, 200)).zoomFactor(), expected) << stored;
    }
    // Preferences are shared by the whole process, so the last stored zoom must not reach later
    // tests.
    prefs().removeObjectForKey("lastCanvasColorPickerScale");
    EXPECT_EQ(GVCanvasColorLoupeView::labelBase(false, 2), 40);
    EXPECT_EQ(GVCanvasColorLoupeView::labelBase(true, 1), 300);
}

TEST(ColorLoupe, HexValueAndCodeTexts) {
    EXPECT_EQ(GVCanvasColorLoupeView::hexValueForColor(QColor(255, 0, 0)), "#ff0000");
    EXPECT_EQ(GVCanvasColorLoupeView::valueTextForColor(QColor(255, 0, 0), 0), "(255 0 0 255)");
    // Alpha is appended only for a colour that is not opaque: 128 is hexadecimal 80, whereas the
    // opaque red above stays at six digits.
    EXPECT_EQ(GVCanvasColorLoupeView::hexValueForColor(QColor(255, 255, 255, 128)), "#ffffff80");
    EXPECT_EQ(GVCanvasColorLoupeView::hexValueForColor(QColor()), "#000000") << "unreadable: opaque black";
    // The second argument picks the scale: 0 counts to 255, 1 to 65535, 2 gives fractions with six
    // decimals, and 3 has no text.
    EXPECT_EQ(GVCanvasColorLoupeView::valueTextForColor(QColor(255, 0, 0), 1), "(65535 0 0 65535)");
    EXPECT_EQ(GVCanvasColorLoupeView::valueTextForColor(QColor(255, 0, 0), 2),
              "(1.000000 0.000000 0.000000 1.000000)");
    EXPECT_EQ(GVCanvasColorLoupeView::valueTextForColor(QColor(255, 0, 0), 3), "");
    // Equal red, green and blue give the shorter white form; 128 / 255 is printed as 0.501961.
    EXPECT_EQ(GVCanvasColorLoupeView::codeStringForColor(QColor(128, 128, 128)),
              QString::asprintf("[NSColor colorWithWhite:%f alpha:%f]", 128 / 255.0, 1.0));
    EXPECT_TRUE(
        GVCanvasColorLoupeView::codeStringForColor(QColor(255, 0, 0)).startsWith("[NSColor colorWithRed:"));
}

TEST_F(LoupeFixture, ReadsTheCentreCopiesAndCommits) {
    open(Qt::red);
    EXPECT_EQ(loupe->colorPickerView()->currentColor(), QColor(255, 0, 0));
    // The disc shows the magnified red in the middle and nothing in the corners.
    const QImage shown = loupe->colorPickerView()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(120, 100)), QColor(255, 0, 0));
    // The corner's alpha must be 0, not merely dark, since the view is square and the disc is
    // round.
    EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 0);
    // With Shift, C copies the code form; without it, the hex value. Each copy replaces the
    // clipboard, so each is checked before the next.
    key(Qt::Key_C, Qt::ShiftModifier, "C");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("[NSColor colorWithRed:1.000000"));
    key(Qt::Key_C, {}, "c");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "#ff0000");

    QColor active;
    // The hooks are shared by all loupes and this one writes to a local variable, which is why
    // they are emptied at the end of the test.
    GVCanvasColorLoupeController::colorHooks().setActiveColor = [&](const QColor &c) { active = c; };
    loupe->colorPickerView()->commitColor(Qt::AltModifier);
    EXPECT_EQ(active, QColor(255, 0, 0));
    EXPECT_TRUE(loupe->isOpen()) << "with Option the loupe stays";
    key(Qt::Key_Return);
    EXPECT_FALSE(loupe->isOpen());
    GVCanvasColorLoupeController::colorHooks() = {};
}

TEST_F(LoupeFixture, GreyCopiesTheWhiteCodeForm) {
    open(QColor(128, 128, 128));
    key(Qt::Key_C, Qt::ShiftModifier, "C");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("[NSColor colorWithWhite:"));
}

TEST_F(LoupeFixture, ArrowsMoveAndCommandPeriodCloses) {
    open();
    key(Qt::Key_Right);
    EXPECT_EQ(loupe->pointerLocation(), QPoint(11, 10));
    // An arrow moves by one pixel and by five with Shift, so y goes from 10 to 15; down is towards
    // larger y.
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(loupe->pointerLocation(), QPoint(11, 15));
    EXPECT_EQ(loupe->colorPickerView()->screenPoint(), QPoint(11, 15));
    const auto period = [](quint64 flags) {
        return ns::Event::keyEvent(ns::Event::KeyDown, {}, flags, 0, nullptr, ".", ".", false, 47);
    };
    // The result is false for both presses, so it does not tell whether the loupe closed; isOpen
    // does.
    EXPECT_FALSE(loupe->shouldHandleEvent(nullptr, period(0))) << "goes to the loupe view";
    EXPECT_TRUE(loupe->isOpen());
    EXPECT_FALSE(loupe->shouldHandleEvent(nullptr, period(ns::Event::CommandKeyMask)));
    EXPECT_FALSE(loupe->isOpen());
}

TEST(ColorLoupe, SamplesAWindowOfAnotherProcessUnderXvfb) {
    XvfbServer xvfb;
    if (xvfb.display().isEmpty()) GTEST_SKIP() << "Xvfb could not start";
    // Two connections to one display: `client` owns the window and `server` is what the loupe
    // reads through, so the window is foreign to the reader.
    cg::WindowServer server(xvfb.display()), client(xvfb.display());
    ASSERT_TRUE(server.isValid());
    xcb_connection_t *c = client.connection();
    const xcb_window_t w = xcb_generate_id(c);
    // X takes these values in the order of their mask bits, back pixel first and override redirect
    // second. The second keeps a window manager from moving the window.
    const quint32 values[] = {0x3366cc, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, client.rootWindow(), 100, 100, 80, 60, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, w);
    // Waiting for a reply proves the server has dealt with the create and map requests sent before
    // it. Without that the other connection might sample too early. The caller has to free the
    // reply.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto saved = GVAppDelegate::screenshotSources();
    GVAppDelegate::screenshotSources().windowServer = [&] { return &server; };
    GVAppDelegate::screenshotSources().screens = [] {
        return QList<GVAppDelegate::ScreenshotScreen>{{QRect(0, 0, 640, 480), 1}};
    };
    prefs().setObject(true, "colorLoupeSampleScreen");
    auto *loupe = GVCanvasColorLoupeController::showWithEvent(nullptr, nullptr);
    // Lies inside the window, which covers x from 100 to 179 and y from 100 to 159.
    loupe->setPointerLocation({120, 130});
    loupe->mouseMoved();
    EXPECT_EQ(loupe->colorPickerView()->currentColor(), QColor(0x33, 0x66, 0xcc));
    EXPECT_EQ(GVCanvasColorLoupeView::hexValueForColor(loupe->colorPickerView()->currentColor()), "#3366cc");
    loupe->cancelOperation();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The replaced source refers to the local `server`, so the saved ones return before that goes
    // out of scope.
    GVAppDelegate::screenshotSources() = saved;
}

TEST(ColorLoupe, StaysWhileItsCanvasWindowTakesTheKeyboardAndEndsWhenAnotherWindowDoes) {
    QWidget documentWindow, otherWindow;
    auto *canvas = new GVCanvas(&documentWindow);
    canvas->resize(200, 150);
    documentWindow.resize(300, 200);
    otherWindow.resize(100, 100);
    const auto focusGoesTo = [](QWidget &window) {
        window.show();
        window.activateWindow();
        // Focus is granted by the window system some time after the request, hence the wait of up
        // to five seconds.
        return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 5000);
    };
    // The keyboard starts elsewhere, so that the document window receiving it later is a real
    // change of focus.
    ASSERT_TRUE(focusGoesTo(otherWindow));
    documentWindow.show();
    auto *loupe = GVCanvasColorLoupeController::showWithEvent(nullptr, nullptr, canvas);
    // Turns null when the loupe is deleted, which can happen while focusGoesTo runs the event
    // loop. Hence the checks read `open && open->isOpen()`.
    QPointer<GVCanvasColorLoupeController> open(loupe);
    // The eyedropper hands the canvas's window the keyboard, which may come after the loupe showed.
    ASSERT_TRUE(focusGoesTo(documentWindow));
    EXPECT_TRUE(open && open->isOpen()) << "the loupe ended when its own canvas's window took the keyboard";
    ASSERT_TRUE(focusGoesTo(otherWindow));
    EXPECT_FALSE(open && open->isOpen()) << "the loupe stayed while another window had the keyboard";
    if (open && open->isOpen()) open->cancelOperation();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
