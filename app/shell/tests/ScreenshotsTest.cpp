// Layered and flat screenshots from a private X server.
#include "XvfbServer.h"
#include "cg/WindowServices.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/KLAlert.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

// Runs the delegate against a private X server over two connections: the delegate captures through
// `server`, while the tests create windows and move the pointer through `client`. SetUp replaces
// the screenshot sources, so screen size, scale and delays are under the test's control, and
// TearDown puts them back.
struct ScreenshotsFixture : ::testing::Test {
    static inline XvfbServer *xvfb = nullptr;
    static void SetUpTestSuite() { xvfb = new XvfbServer(QSize(640, 480)); }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }

    QTemporaryDir folder;
    ns::UserDefaults defaults{folder.filePath("prefs.ini")};
    GVAppDelegate *delegate = nullptr;
    std::unique_ptr<cg::WindowServer> server, client;
    // Initialised while the fixture is constructed, before SetUp changes the sources, so it holds
    // the values to restore.
    GVAppDelegate::ScreenshotSources saved = GVAppDelegate::screenshotSources();
    QList<KLAlert::Request> alerts;
    // Delayed work is collected here and runs only when a test calls it; `waits` keeps the
    // milliseconds asked for.
    std::vector<std::function<void()>> pending;
    std::vector<int> waits;

    void SetUp() override {
        // TearDown still runs after a skip. The delegate is null then, and deleting null does
        // nothing.
        if (xvfb->display().isEmpty()) GTEST_SKIP() << "Xvfb could not start";
        GVAppDelegate::setupDefaults(defaults);
        delegate = new GVAppDelegate(defaults);
        server = std::make_unique<cg::WindowServer>(xvfb->display());
        client = std::make_unique<cg::WindowServer>(xvfb->display());
        ASSERT_TRUE(server->isValid());
        auto &sources = GVAppDelegate::screenshotSources();
        sources.windowServer = [this] { return server.get(); };
        sources.screens = [] { return QList<GVAppDelegate::ScreenshotScreen>{{QRect(0, 0, 640, 480), 1}}; };
        sources.after = [this](int ms, std::function<void()> work) {
            waits.push_back(ms);
            pending.push_back(std::move(work));
        };
        KLAlert::setAutomaticResponder([this](const KLAlert::Request &r) {
            alerts.append(r);
            return KLAlert::Response{};
        });
    }
    void TearDown() override {
        GVAppDelegate::screenshotSources() = saved;
        KLAlert::setAutomaticResponder({});
        // Loops over a copy, because removeDocument changes the controller's own list. The copied
        // pointers also keep each document alive until close() has been called on it.
        for (const auto &document : std::vector(GVDocumentController::gvshared().documents())) {
            GVDocumentController::gvshared().removeDocument(document.get());
            document->close();
        }
        delete delegate;
    }
    // Creates and maps a window with the given colour, title and owner process, and returns its
    // id. A window made later is stacked above the earlier ones.
    quint32 window(const QRect &rect, quint32 rgb, const QByteArray &name, quint32 pid) {
        xcb_connection_t *c = client->connection();
        const xcb_window_t w = xcb_generate_id(c);
        // X reads the values in the order of the mask bits, so the background pixel must come
        // before override-redirect. The 1 keeps a window manager from moving or framing the
        // window.
        const quint32 values[] = {rgb, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, client->rootWindow(), qint16(rect.x()),
                          qint16(rect.y()), quint16(rect.width()), quint16(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, name.size(),
                            name.constData());
        // 11 is the length of the atom's name, and the 0 before it has the atom created if it
        // doesn't exist yet. The reply belongs to the caller, hence the free.
        auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, r->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        free(r);
        xcb_map_window(c, w);
        // The requests above are only buffered. Waiting for any reply sends them and proves that
        // the server has handled them, so a capture over the other connection finds the window.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return w;
    }
    void movePointer(QPoint p) {
        xcb_connection_t *c = client->connection();
        // Without a source window the move is unconditional, and with the root as destination the
        // coordinates are absolute.
        xcb_warp_pointer(c, XCB_NONE, client->rootWindow(), 0, 0, 0, 0, qint16(p.x()), qint16(p.y()));
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

// The program's file name cut to 15 characters, the longest process name that Linux keeps; the
// capture names the group after its owner in this form.
QString ownName() {
    return QCoreApplication::applicationFilePath().section('/', -1).left(15);
}

} // namespace

TEST_F(ScreenshotsFixture, LayeredScreenshotGroupsWindowsByOwnerWithTheCursorOnTop) {
    window({20, 30, 100, 80}, 0xff0000, "Back", quint32(getpid()));
    window({300, 200, 50, 40}, 0x00ff00, "Front", quint32(getpid()));
    movePointer({320, 240});
    const auto documents = delegate->takeLayeredScreenshotWithOptions({});
    ASSERT_EQ(documents.size(), 1u);
    const auto &document = documents.front();
    EXPECT_EQ(document->canvasSize(), QSizeF(640, 480));
    EXPECT_EQ(document->dpi(), QSizeF(72, 72));
    const auto &top = document->baseGroup()->layers();
    // One group for both windows, since they share an owner, plus the cursor. Layers are listed
    // from bottom to top, so back() is the topmost.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top.back()->layerName(), QStringLiteral("Cursor"));
    auto group = std::dynamic_pointer_cast<GVGroupLayer>(top.front());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->layerName(), ownName());
    ASSERT_EQ(group->layers().size(), 2u);
    EXPECT_EQ(group->layers().back()->layerName(), QStringLiteral("Front")) << "the frontmost on top";
    EXPECT_EQ(group->layers().front()->layerName(), QStringLiteral("Back"));
    // The layer covers the window grown by 44 left, 30 up, 49 right and 70 down; y counts upwards.
    auto back = std::dynamic_pointer_cast<GVBitmapLayer>(group->layers().front());
    ASSERT_TRUE(back);
    // For the window at 20, 30 with size 100 by 80, the left edge is 20 - 44 = -24. The top is 30
    // - 30 = 0 and the height 30 + 80 + 70 = 180, so the lower edge lies 180 below the screen's
    // top, which is y = 480 - 180 = 300. The width is 44 + 100 + 49 = 193.
    EXPECT_EQ(back->drawDelta(), QPointF(20 - 44, 480 - (30 - 30 + 180)));
    EXPECT_EQ(back->size(), QSizeF(193, 180));
    // The cursor's hot spot lies on the pointer.
    auto cursor = std::dynamic_pointer_cast<GVBitmapLayer>(top.back());
    ASSERT_TRUE(cursor);
    QImage image;
    QPoint hotSpot, location;
    ASSERT_TRUE(server->cursorImage(&image, &hotSpot, &location));
    // The layer's origin is its lower left corner. With a hot spot at 3, 4 in an image 16 high,
    // the corner would be at x = 320 - 3 = 317 and y = 240 - (16 - 4) = 228.
    EXPECT_EQ(cursor->drawDelta(), QPointF(320 - hotSpot.x(), 480 - 240 - (image.height() - hotSpot.y())));
    EXPECT_TRUE(document->isDocumentEdited());
    // Only this process's windows on screen: the capture permission cannot be told, so it warns.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageText, QStringLiteral("Unable to Record Screen"));
}

TEST_F(ScreenshotsFixture, OwnerFilterKeepsItsWindowsAndPanelsAndResolutionFollowsTheScale) {
    window({20, 30, 100, 80}, 0xff0000, "Mine", 4242);
    window({200, 30, 100, 80}, 0x0000ff, "Theirs", 777);
    // Replaces the screen from SetUp with one of scale 2, which doubles the resolution from 72 to
    // 144.
    GVAppDelegate::screenshotSources().screens = [] {
        return QList<GVAppDelegate::ScreenshotScreen>{{QRect(0, 0, 640, 480), 2}};
    };
    const auto documents = delegate->takeLayeredScreenshotWithOptions({{"ownerPID", 4242}});
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents.front()->dpi(), QSizeF(144, 144));
    // Gathers the names inside the groups only, so the cursor or other layers in the document
    // don't affect the result.
    QStringList names;
    for (const auto &layer : documents.front()->baseGroup()->layers())
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer))
            for (const auto &child : group->layers())
                names << child->layerName();
    EXPECT_TRUE(names.contains("Mine"));
    EXPECT_FALSE(names.contains("Theirs"));
    EXPECT_TRUE(alerts.isEmpty()) << "named windows of other processes can be captured";
}

TEST_F(ScreenshotsFixture, DelaysAndUniqueAutomationFileNames) {
    // The delay is 10 as long as the test sets none; a stored 0 is raised to 1, and 4 is used as
    // it is.
    EXPECT_EQ(GVAppDelegate::screenshotDelaySeconds(defaults), 10);
    defaults.setObject(0, "screenshotDelayTime");
    EXPECT_EQ(GVAppDelegate::screenshotDelaySeconds(defaults), 1);
    defaults.setObject(4, "screenshotDelayTime");
    EXPECT_EQ(GVAppDelegate::screenshotDelaySeconds(defaults), 4);

    const QDateTime when(QDate(2026, 3, 4), QTime(15, 7, 9));
    const QString first = GVAppDelegate::screenshotFilePath(folder.path(), 1, when);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Screenshot 1 2026-03-04 3.07.09 PM.orvia"));
    // Creates an empty file under the first name, so the same number and time must now lead to the
    // name with "(2)".
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(GVAppDelegate::screenshotFilePath(folder.path(), 1, when)).fileName(),
              QStringLiteral("Screenshot 1 2026-03-04 3.07.09 PM (2).orvia"));

    window({20, 30, 100, 80}, 0xff0000, "Shot", 999);
    QList<QUrl> urls1, urls2;
    // Half a second becomes a wait of 500 milliseconds. Both calls return before either picture is
    // taken, so the two requests overlap.
    delegate->handleGVTakeScreenshotWithAppName({}, 0.5, true, false, [&](QList<QUrl> u) { urls1 = u; });
    delegate->handleGVTakeScreenshotWithAppName({}, 0.5, true, false, [&](QList<QUrl> u) { urls2 = u; });
    EXPECT_EQ(waits, (std::vector<int>{500, 500})) << "the waits do not block";
    // Runs both captures back to back. They may fall within the same second, yet each must end up
    // with a file of its own.
    for (auto &work : pending)
        work();
    ASSERT_EQ(urls1.size(), 1);
    ASSERT_EQ(urls2.size(), 1);
    EXPECT_NE(urls1.first(), urls2.first());
    EXPECT_TRUE(QFileInfo::exists(urls1.first().toLocalFile()));
    EXPECT_TRUE(QFileInfo::exists(urls2.first().toLocalFile()));
    // The calls were given no folder, so their files are deleted by hand instead of being left to
    // the temporary folder.
    QFile::remove(urls1.first().toLocalFile());
    QFile::remove(urls2.first().toLocalFile());
}

TEST_F(ScreenshotsFixture, HotKeyTakesAScreenshotWhileAnotherWindowHasTheFocus) {
    window({20, 30, 100, 80}, 0xff0000, "Focused", 999);
    const quint32 other = window({200, 30, 100, 80}, 0x00ff00, "Other", 998);
    defaults.setObject(true, "layeredScreenshots");
    delegate->setupScreenshotHotKey();
    ASSERT_TRUE(delegate->fullScreenShotHotKey());
    ASSERT_TRUE(delegate->fullScreenShotHotKey()->isRegistered());
    xcb_connection_t *c = client->connection();
    // Another window gets the keyboard focus, so the key press can reach the delegate only through
    // its registered hot key.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    // The first two keys are held while the third goes down, and the releases follow in reverse
    // order, as a hand would do it.
    for (auto [type, code] : {std::pair{XCB_KEY_PRESS, 37},
                              {XCB_KEY_PRESS, 50},
                              {XCB_KEY_PRESS, 16},
                              {XCB_KEY_RELEASE, 16},
                              {XCB_KEY_RELEASE, 50},
                              {XCB_KEY_RELEASE, 37}})
        xcb_test_fake_input(c, quint8(type), quint8(code), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QElapsedTimer timer;
    timer.start();
    // Polls for at most three seconds. Qt's events and the hot key's own events are handled in
    // turn, because the test drives the hot key explicitly. Nothing here runs `pending`, so the
    // document has to appear without delayed work.
    while (GVDocumentController::gvshared().documents().empty() && timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        delegate->fullScreenShotHotKey()->processEvents();
    }
    // TearDown empties the controller after each test, so exactly one document means that the key
    // presses and releases together triggered a single screenshot.
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), 1u);
}
