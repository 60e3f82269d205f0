/*
 * Checks the widgets and menu that stand for a document's file in a window: the toolbar item with
 * its draggable icon, the path menu, the reveal request over D-Bus, and the file name label with
 * its proxy button. Drags and reveals pass through replaceable handlers, which the tests swap for
 * recorders and put back afterwards. Timing comes partly from a test clock and partly from the
 * real event loop, so a test that holds the mouse down has to move both.
 */
#include "WindowTestSupport.h"

#include "FileManagerTestSupport.h"
#include "window/GVFileNameLabel.h"
#include "window/KLFileNameToolbarItem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr quint32 Command = 0x0100;

// Records the file drags that start.
struct DragSpy {
    // The URLs and the icon are copied out during the call, so the checks don't depend on the mime
    // data living on after it.
    std::vector<std::pair<QList<QUrl>, QImage>> drags;
    KLFileDragHandler previous;
    DragSpy() {
        // The handler captures this object's address, so the spy must stay where it was built
        // until its destructor restores the previous handler.
        previous = KLSetFileDragHandlerForTesting([this](QWidget *, QMimeData *data, const QImage &image) {
            drags.emplace_back(data->urls(), image);
        });
    }
    ~DragSpy() { KLSetFileDragHandlerForTesting(previous); }
};

// An opaque 8 by 8 square centred in a transparent 16 by 16 image: pixel (8, 8) tests the painted
// part and (0, 0) the empty part.
QImage redSquare() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            image.setPixel(x, y, qRgba(200, 0, 0, 255));
    return image;
}

} // namespace

TEST(KLFileNameToolbarItem, TheWidthIsTheLabelPlusTheInsetsAndTheIconWhenThereIsAFile) {
    KLFileNameToolbarItem item("FileName");
    item.setContentInsets(QMargins(10, 0, 12, 0));
    item.setDisplayName("Untitled");
    EXPECT_TRUE(item.proxyIcon()->isHidden());
    const int label = item.filenameLabel()->sizeHint().width();
    // The insets add 10 + 12 = 22. With a file the icon adds 16 and its gap 4; the file is also
    // called "Untitled", so the label's own width stays the same.
    EXPECT_EQ(item.width(), label + 22);
    item.setFileURL(QUrl::fromLocalFile("/tmp/a/Untitled"));
    EXPECT_FALSE(item.proxyIcon()->isHidden());
    EXPECT_EQ(item.filenameLabel()->text(), "Untitled");
    EXPECT_EQ(item.width(), label + 22 + 4 + 16);
    // With a file the display name does not replace the file's name.
    item.setDisplayName("Other");
    EXPECT_EQ(item.filenameLabel()->text(), "Untitled");
}

TEST(KLFileNameToolbarItem, AHeldPressDarkensAndTheNextDragCarriesTheFileWithTheUndarkenedIcon) {
    resetWindowTestState();
    Modifiers none;
    TestClock clock;
    DragSpy spy;
    KLFileNameToolbarItem item("FileName");
    const QUrl url = QUrl::fromLocalFile("/tmp/a/b.png");
    item.setFileURL(url);
    KLFileNameProxyIcon *icon = item.proxyIcon();
    icon->setImage(redSquare());
    // A quick press and drag: nothing.
    QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(8, 8));
    clock.advance(0.1);
    // The clock stands at 0.1 s, short of the 0.2 s hold; turning the loop gives a pending timer
    // the chance to fire, so the unchanged pixel below means something.
    spinFor(40);
    // A move event names no button of its own; the held left button goes in the buttons argument.
    // The same event is sent again after the long press.
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), icon->mapToGlobal(QPointF(12, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &move);
    EXPECT_EQ(icon->image().pixel(8, 8), redSquare().pixel(8, 8));
    QTest::mouseRelease(icon, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(spy.drags.empty());
    // Held still for more than 0.2 s: darkened over the opaque pixels only.
    QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(8, 8));
    clock.advance(0.25);
    // Advancing the clock changes no pixel by itself, so the loop is turned, for at most a second,
    // until the darkening shows.
    spinUntil([&] { return icon->image().pixel(8, 8) != redSquare().pixel(8, 8); }, 1000);
    const QColor dark = QColor::fromRgba(icon->image().pixel(8, 8));
    // Darkening halves the colour, 200 to 100, and leaves the alpha alone.
    EXPECT_NEAR(dark.red(), 100, 2);
    EXPECT_EQ(dark.alpha(), 255);
    EXPECT_EQ(qAlpha(icon->image().pixel(0, 0)), 0);
    QApplication::sendEvent(icon, &move);
    ASSERT_EQ(spy.drags.size(), 1u);
    EXPECT_EQ(spy.drags[0].first, QList<QUrl>{url});
    EXPECT_EQ(spy.drags[0].second.pixel(8, 8), redSquare().pixel(8, 8));
    EXPECT_EQ(icon->image().pixel(8, 8), redSquare().pixel(8, 8));
    QTest::mouseRelease(icon, Qt::LeftButton, {}, QPoint(12, 12));
}

TEST(KLFileNameItems, ThePathMenuListsTheFileFirstAndRevealsTheChildOfTheChosenFolder) {
    std::vector<QUrl> revealed;
    // The recorder refers to the local vector, so the previous handler has to be back before the
    // test returns.
    auto previous = KLSetRevealHandlerForTesting([&](const QUrl &url) { revealed.push_back(url); });
    std::unique_ptr<QMenu> menu(KLFilePathMenu(QUrl::fromLocalFile("/srv/x/a/b.png"), "", nullptr));
    QStringList titles;
    for (QAction *item : menu->actions())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList{"b.png", "a", "x", "srv", "/"}));
    EXPECT_EQ(menu->title(), "File Path Menu");
    menu->actions()[1]->trigger();
    menu->actions()[0]->trigger();
    menu->actions()[4]->trigger();
    // Three items are triggered but two reveals are recorded: "a" selects b.png inside it, "/"
    // selects /srv, and the file's own item does nothing.
    EXPECT_EQ(revealed,
              (std::vector<QUrl>{QUrl::fromLocalFile("/srv/x/a/b.png"), QUrl::fromLocalFile("/srv")}));
    // Without a file: one item with the display name and no action.
    std::unique_ptr<QMenu> none(KLFilePathMenu(QUrl(), "Untitled", nullptr));
    ASSERT_EQ(none->actions().size(), 1);
    EXPECT_EQ(none->actions()[0]->text(), "Untitled");
    none->actions()[0]->trigger();
    EXPECT_EQ(revealed.size(), 2u);
    KLSetRevealHandlerForTesting(previous);
}

TEST(KLFileNameItemsDBus, RevealingAskesTheFileManagerToShowTheItem) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    FakeFileManager manager;
    // Registration fails when another process holds the name; the test then skips, as the request
    // would go to that process instead of the fake.
    if (!bus.registerService("org.freedesktop.FileManager1"))
        GTEST_SKIP() << "a file manager owns the service";
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager,
                                   QDBusConnection::ExportScriptableSlots));
    EXPECT_TRUE(KLRevealOverDBus(QUrl::fromLocalFile("/srv/a b/b.png")));
    // The path travels as an encoded URL, so the space arrives as %20.
    EXPECT_EQ(manager.shown, QStringList{"file:///srv/a%20b/b.png"});
    bus.unregisterObject("/org/freedesktop/FileManager1");
    bus.unregisterService("org.freedesktop.FileManager1");
}

TEST(GVFileNameLabel, CommandClickRightOfTheTextMovesTheWindowInsteadOfOpeningTheMenu) {
    resetWindowTestState();
    Modifiers modifiers;
    QWidget window;
    auto *label = new GVFileNameLabel(&window);
    label->setText("b.png");
    label->setFileURL(QUrl::fromLocalFile("/tmp/a/b.png"));
    label->setGeometry(0, 0, 300, 20);
    window.show();
    modifiers.set(Command);
    // The label is 300 wide and its text short: x = 280 falls in the empty part and x = 3 on the
    // text. Command is set both as live state and as Control on the event.
    QTest::mousePress(label, Qt::LeftButton, Qt::ControlModifier, QPoint(280, 10));
    EXPECT_EQ(label->popupsShown, 0);
    EXPECT_EQ(label->windowMovesStarted, 1);
    QTest::mousePress(label, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 10));
    EXPECT_EQ(label->popupsShown, 1);
    // The text is measured again only when it changed.
    EXPECT_EQ(label->measurements, 1);
    label->setText("c.png");
    QTest::mousePress(label, Qt::LeftButton, Qt::ControlModifier, QPoint(280, 10));
    EXPECT_EQ(label->measurements, 2);
    // The press on the text left a menu open; it is closed here so that it does not stay up into
    // later tests.
    for (QWidget *popup : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu *>(popup)) popup->close();
}

TEST(GVFileNameProxyButton, WithoutAFileItDrawsNothingUntilTheSaveNotice) {
    QWidget window;
    auto *label = new GVFileNameLabel(&window);
    auto *button = new GVFileNameProxyButton(&window);
    button->labelBuddy = label;
    button->setImage(redSquare());
    window.resize(40, 40);
    window.show();
    EXPECT_FALSE(button->drawsIcon());
    EXPECT_EQ(qAlpha(button->grab().toImage().pixel(8, 8)), 0);
    label->setFileURL(QUrl::fromLocalFile("/tmp/a/b.png"));
    // The file is set on the label, not the button; the notice makes the button redisplay once,
    // and it then finds the file through its buddy.
    ns::NotificationCenter::defaultCenter().postNotificationName("GVDocumentProbablySavedNotification",
                                                                 nullptr);
    EXPECT_EQ(button->redisplays, 1);
    EXPECT_TRUE(button->drawsIcon());
    EXPECT_EQ(qAlpha(button->grab().toImage().pixel(8, 8)), 255);
}
