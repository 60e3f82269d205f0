// The comparison window: opening for files, encoded images and open documents, the padding to the
// union of the images, the toolbar's control and menu form following the mode, and letting go.
#include "dialogs/GVImageDiffWindowController.h"
#include "GVStartup.h"
#include "canvas/KLPopMessageWindow.h"
#include "ci/CIContext.h"
#include "dialogs/GVDialogs.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLGlobalColors.h"
#include "ns/Document.h"
#include "ns/Log.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "shell/GVAppDelegate.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Gives a test a temporary folder for its images, records the log lines and closes the comparison
// windows it was told to keep.
struct DiffFixture {
    QTemporaryDir folder;
    QStringList logged;
    ns::LogSink previousSink;
    // Guarded pointers, because a controller goes away by itself once its window has closed.
    QList<QPointer<GVImageDiffWindowController>> opened;
    DiffFixture() {
        GVRegisterAtStartup();
        GVInstallDialogs();
        // The sink writes into this object, so the destructor has to put the previous one back
        // before the fixture's members are gone.
        previousSink = ns::setLogSink([this](const QString &line) { logged << line; });
    }
    ~DiffFixture() {
        ns::setKeyWindowOverride(nullptr);
        ns::setLogSink(previousSink);
        for (const auto &controller : opened)
            if (controller) controller->close();
        // Controllers are released by deferred deletion, which is carried out here so that none
        // lives on into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Accepts null as well, since callers wrap the opening call directly and check the result
    // afterwards.
    GVImageDiffWindowController *keep(GVImageDiffWindowController *controller) {
        opened << controller;
        return controller;
    }
    // A PNG of one colour with, optionally, one pixel of another (x, y from the top left).
    QUrl png(const QString &name, QSize size, QColor colour, QPoint odd = QPoint(-1, -1),
             QColor oddColour = Qt::black) {
        QImage image(size, QImage::Format_RGBA8888);
        image.fill(colour);
        // The default position of -1 means no odd pixel.
        if (odd.x() >= 0) image.setPixelColor(odd, oddColour);
        const QString path = folder.filePath(name);
        // The helper returns a value, so the failure is recorded with EXPECT; ASSERT would need a
        // void function.
        EXPECT_TRUE(image.save(path, "PNG"));
        return QUrl::fromLocalFile(path);
    }
    // The same PNG held in memory, for the opening that takes encoded data instead of files.
    static QByteArray encoded(QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGBA8888);
        image.fill(colour);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }
    bool loggedLine(const QString &text) const {
        for (const QString &line : logged)
            if (line.contains(text)) return true;
        return false;
    }
};

// The image as 8-bit sRGB over the rectangle (y up), its top row first.
QImage rendered(const ci::CIImagePtr &image, const QRectF &rect) {
    // Size and byte layout of the buffer have to match what render() writes: four 8-bit components
    // per pixel, with colour multiplied by alpha. It is cleared first, so places the image does
    // not cover read as transparent.
    QImage q(rect.size().toSize(), QImage::Format_RGBA8888_Premultiplied);
    q.fill(0);
    ci::CIContext::context()->render(image, q.bits(), q.bytesPerLine(), rect, ci::CIFormat::RGBA8,
                                     cg::ColorSpace::sRGB());
    return q;
}

// Sends press and release with both key code and text, straight to the widget, so the result does
// not depend on which window the system has in front.
void key(QWidget *to, Qt::Key key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// Takes the last message window among the children as the newest one, and gives an empty string
// when there is none.
QString newestMessage(QWidget *window) {
    const auto all = window->findChildren<KLPopMessageWindow *>();
    return all.isEmpty() ? QString() : all.back()->messageView()->message;
}

} // namespace

// The union takes the larger width and the larger height, 120 from B and 100 from A. Both images
// are extended to it, so neither has to match the other in size.
TEST(GVImageDiffWindowController, TwoFilesOfDifferentSizesArePaddedToTheirUnion) {
    DiffFixture f;
    auto *controller = f.keep(GVImageDiffWindowController::imageDiffWithURLA(
        f.png("a.png", QSize(100, 100), Qt::red), f.png("b.png", QSize(120, 80), Qt::blue)));
    ASSERT_TRUE(controller);
    KLImageDiffView *view = controller->diffView();
    EXPECT_EQ(controller->unionImageBounds(), QRectF(0, 0, 120, 100));
    EXPECT_EQ(controller->imageA()->extent(), QRectF(0, 0, 120, 100));
    EXPECT_EQ(controller->imageB()->extent(), QRectF(0, 0, 120, 100));
    EXPECT_EQ(view->canvasBoundsPX(), QRectF(0, 0, 120, 100));
    // A's added column and B's added rows (at the top: y is up) are transparent.
    const QImage a = rendered(controller->imageA(), QRectF(0, 0, 120, 100));
    EXPECT_EQ(a.pixelColor(50, 50), QColor(Qt::red));
    // Column 110 lies beyond A's own 100 columns, in the added part.
    EXPECT_EQ(a.pixelColor(110, 50).alpha(), 0);
    const QImage b = rendered(controller->imageB(), QRectF(0, 0, 120, 100));
    // The rendered rows count from the top, so row 90 is y 9, within B's height of 80, and row 10
    // is y 89, above it in the added part.
    EXPECT_EQ(b.pixelColor(60, 90), QColor(Qt::blue));
    EXPECT_EQ(b.pixelColor(60, 10).alpha(), 0);

    // It opens in the difference mode with its message, the segment following.
    EXPECT_EQ(view->imageDrawMode(), KLImageDiffDrawModeDifference);
    EXPECT_EQ(newestMessage(controller->window()), "Difference");
    // The segments follow the order A, B, difference and split, so 2 is the difference.
    EXPECT_EQ(controller->toolbarPaletteSegmentedControl()->selectedSegment(), 2);

    // Side by side the canvas doubles; no segment stands for it.
    key(view, Qt::Key_O, QStringLiteral("o"));
    // Two images of 120 side by side make 240; the height stays at 100.
    EXPECT_EQ(view->canvasBoundsPX(), QRectF(0, 0, 240, 100));
    EXPECT_EQ(controller->toolbarPaletteSegmentedControl()->selectedSegment(), -1);
    key(view, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(view->canvasBoundsPX(), QRectF(0, 0, 120, 100));
    EXPECT_EQ(controller->toolbarPaletteSegmentedControl()->selectedSegment(), 0);
    // Another mode without a segment of its own, so the selection is dropped again.
    key(view, Qt::Key_G, QStringLiteral("g"));
    EXPECT_EQ(controller->toolbarPaletteSegmentedControl()->selectedSegment(), -1);
}

// A covers x from 0 to 100 and B, moved by 50, covers 50 to 150, which together give 0 to 150.
TEST(GVImageDiffWindowController, ImagesAtDifferentOriginsGiveTheUnionOfTheirExtents) {
    DiffFixture f;
    const ci::CIImagePtr a =
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 100, 40));
    const ci::CIImagePtr b = a->imageByTranslating(50, 0);
    auto *controller = f.keep(GVImageDiffWindowController::imageDiffWithImageA(a, b));
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->unionImageBounds(), QRectF(0, 0, 150, 40));

    // A missing image is an empty side at the origin.
    auto *alone = f.keep(GVImageDiffWindowController::imageDiffWithImageA(nullptr, b));
    ASSERT_TRUE(alone);
    // B alone would start at 50. The missing image counts as an empty one at the origin and pulls
    // the left edge back to 0.
    EXPECT_EQ(alone->unionImageBounds(), QRectF(0, 0, 150, 40));
    // Column 75 is inside B's range, so its transparency shows that A's side was not filled from
    // B.
    EXPECT_EQ(rendered(alone->imageA(), QRectF(0, 0, 150, 40)).pixelColor(75, 20).alpha(), 0);
}

// Sets the mode by the toolbar's menu form, the segmented control and the buttons below the view
// in turn, and checks that the view and the selected segment agree however the change was made.
TEST(GVImageDiffWindowController, TheControlsTheMenuFormAndTheButtonsSetTheMode) {
    DiffFixture f;
    auto *controller = f.keep(GVImageDiffWindowController::imageDiffWithURLA(
        f.png("a.png", QSize(40, 30), Qt::red), f.png("b.png", QSize(40, 30), Qt::blue)));
    ASSERT_TRUE(controller);
    KLImageDiffView *view = controller->diffView();
    // The window is named as key and its view focused before a menu item sends its action, so this
    // does not depend on real window activation. The fixture's destructor lifts the override.
    ns::setKeyWindowOverride(controller->window());
    view->setFocus();

    // The toolbar: its identifier, the item and its menu form of four modes.
    EXPECT_EQ(controller->windowToolbar()->identifier(), "GVWindowControllerToolbar");
    ns::ToolbarItem *item = controller->windowToolbar()->itemWithIdentifier("Image View Options");
    // Checked before the item's label, view and submenu are read through the pointer.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label(), "Image View Options");
    EXPECT_EQ(item->view(), controller->toolbarPaletteSegmentedSwitcherView());
    ASSERT_TRUE(item->menuFormRepresentation() && item->menuFormRepresentation()->submenu());
    const QList<ns::MenuItem *> modes = item->menuFormRepresentation()->submenu()->items();
    // An ASSERT, because modes[3] is used below and would be out of range in a shorter list.
    ASSERT_EQ(modes.size(), 4);
    QStringList titles;
    for (ns::MenuItem *mode : modes)
        titles << mode->title();
    EXPECT_EQ(titles, (QStringList{"A", "B", "Diff", "Split"}));
    EXPECT_EQ(modes[3]->actionName(), "setImageDrawModeAction:");
    // Sent through the menu item, yet the segment changes as well: the control follows the view's
    // mode and not just its own clicks.
    EXPECT_TRUE(modes[3]->sendAction());
    EXPECT_EQ(view->imageDrawMode(), KLImageDiffDrawModeSplit);
    EXPECT_EQ(controller->toolbarPaletteSegmentedControl()->selectedSegment(), 3);

    // The segmented control: tool tips, and a click.
    ns::SegmentedControl *segmented = controller->toolbarPaletteSegmentedControl();
    EXPECT_EQ(segmented->toolTipForSegment(0), "Image A ('a')");
    EXPECT_EQ(segmented->toolTipForSegment(3), "Split ('s')");
    segmented->buttonForSegment(1)->click();
    EXPECT_EQ(view->imageDrawMode(), KLImageDiffDrawModeImageB);

    // The four buttons below the view.
    controller->drawImageDiffButton()->performClick();
    EXPECT_EQ(view->imageDrawMode(), KLImageDiffDrawModeDifference);
    controller->drawImageAButton()->performClick();
    EXPECT_EQ(view->imageDrawMode(), KLImageDiffDrawModeImageA);
    EXPECT_EQ(segmented->selectedSegment(), 0);

    // The zoom buttons step the zoom; the scale field follows.
    controller->scaleInButton()->performClick();
    EXPECT_GT(view->scale(), 1);
    // The field is compared with the view's own text for the scale, so the zoom step can change
    // without touching this test.
    EXPECT_EQ(controller->scaleTextField()->text(), view->scaleFactor());
}

// Two images that differ in the single pixel (3, 2) are opened in the difference mode. That pixel
// must take the highlight colour and the other 119 of the 12 × 10 picture must stay as they were.
TEST(GVImageDiffWindowController, ADifferingPixelOfTwoPNGsShowsInTheHighlightColour) {
    DiffFixture f;
    const QColor base(40, 120, 200);
    auto *controller = f.keep(GVImageDiffWindowController::imageDiffWithURLA(
        f.png("a.png", QSize(12, 10), base), f.png("b.png", QSize(12, 10), base, QPoint(3, 2), Qt::white)));
    ASSERT_TRUE(controller);
    const QColor highlight = KLGlobalNSColor();
    const QImage picture = rendered(controller->diffView()->currentImage(), QRectF(0, 0, 12, 10));
    int marked = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (x == 3 && y == 2) {
                // The differences of the three components are added up and may reach 12 together,
                // which leaves room for rounding in the colour conversion.
                EXPECT_LE(std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                              std::abs(c.blue() - highlight.blue()),
                          12)
                    << c.name().toStdString() << " against " << highlight.name().toStdString();
            } else if (c != base) {
                // Wrong pixels are counted and reported once at the end instead of failing one by
                // one.
                ++marked;
            }
        }
    EXPECT_EQ(marked, 0) << "pixels other than the differing one changed";
}

// An unreadable file on either side stops the opening, and the log names the URL. With both
// missing, A is tried first and B is not mentioned.
TEST(GVImageDiffWindowController, AFileThatCannotBeReadIsNamedAndNothingOpens) {
    DiffFixture f;
    const QUrl good = f.png("good.png", QSize(10, 10), Qt::red);
    const QUrl missing = QUrl::fromLocalFile(f.folder.filePath("missing.png"));
    EXPECT_FALSE(GVImageDiffWindowController::imageDiffWithURLA(good, missing));
    EXPECT_TRUE(f.loggedLine("Can't read image at URL " + missing.toString()));
    // Emptied so that the next checks see just the lines of the second attempt.
    f.logged.clear();
    const QUrl other = QUrl::fromLocalFile(f.folder.filePath("other.png"));
    EXPECT_FALSE(GVImageDiffWindowController::imageDiffWithURLA(missing, other));
    EXPECT_TRUE(f.loggedLine("Can't read image at URL " + missing.toString())) << "A's is named first";
    EXPECT_FALSE(f.loggedLine(other.toString()));
}

// Unlike an unreadable file, data that cannot be decoded does not stop the window. The side is
// left empty, the log names it by its letter, and the bounds of 8 × 6 come from A alone.
TEST(GVImageDiffWindowController, EncodedImagesOpenAndUndecodableDataIsNamed) {
    DiffFixture f;
    auto *controller = f.keep(GVImageDiffWindowController::imageDiffWithImageDataA(
        DiffFixture::encoded(QSize(8, 6), Qt::red), QByteArray("not an image")));
    ASSERT_TRUE(controller) << "the window opens with what there is";
    EXPECT_TRUE(f.loggedLine("Can't read image data B"));
    EXPECT_FALSE(f.loggedLine("Can't read image data A"));
    EXPECT_EQ(controller->unionImageBounds(), QRectF(0, 0, 8, 6));
}

TEST(GVImageDiffWindowController, ClosingLetsTheControllerGoAndTheSameFilesOpenANewWindow) {
    DiffFixture f;
    const QUrl a = f.png("a.png", QSize(20, 20), Qt::red), b = f.png("b.png", QSize(20, 20), Qt::green);
    // Not handed to the fixture, because this test closes the window itself and watches the
    // guarded pointer.
    QPointer<GVImageDiffWindowController> first = GVImageDiffWindowController::imageDiffWithURLA(a, b);
    ASSERT_TRUE(first);
    QPointer<QWidget> firstWindow = first->window();
    EXPECT_EQ(GVOpenObjectCount(static_cast<QObject *>(first.data())), 1);
    first->window()->close();
    // The deletion was just scheduled by the close; it is carried out here, before the pointer is
    // checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the controller stayed alive";
    auto *second = f.keep(GVImageDiffWindowController::imageDiffWithURLA(a, b));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->window()->isVisible());
    // The guarded pointer is null if the first window is already gone, and a live window differs
    // from that too.
    EXPECT_NE(second->window(), firstWindow.data());
}

TEST(GVImageDiffWindowController, CompareTwoFrontWindowsTakesTheFirstTwoImageDocuments) {
    DiffFixture f;
    auto &controller = GVDocumentController::gvshared();
    // A plain colour has no bounds of its own, so it is cropped to 16 × 12 to give the document a
    // size.
    const auto make = [&](const ci::CIColor &colour) {
        return std::static_pointer_cast<ns::Document>(controller.makeUntitledDocumentWithCIImage(
            ci::CIImage::imageWithColor(colour)->imageByCroppingToRect(QRectF(0, 0, 16, 12))));
    };
    const auto red = make(ci::CIColor(1, 0, 0, 1)), blue = make(ci::CIColor(0, 0, 1, 1)),
               green = make(ci::CIColor(0, 1, 0, 1));
    ASSERT_TRUE(red && blue && green);
    // A document that is not an image document, placed between the others to be passed over.
    const auto other = std::make_shared<ns::Document>();

    EXPECT_TRUE(GVImageDiffWindowController::canCompareTwoFrontDocuments({red, other, blue, green}));
    // The list is taken in the order given: red is A, the plain document is skipped, blue is B,
    // and green comes too late to count.
    auto *opened = f.keep(GVImageDiffWindowController::compareTwoFrontDocuments({red, other, blue, green}));
    ASSERT_TRUE(opened);
    EXPECT_EQ(rendered(opened->imageA(), QRectF(0, 0, 16, 12)).pixelColor(8, 6), QColor(Qt::red));
    EXPECT_EQ(rendered(opened->imageB(), QRectF(0, 0, 16, 12)).pixelColor(8, 6), QColor(Qt::blue));

    // One image document and another document: disabled, and running it does nothing.
    EXPECT_FALSE(GVImageDiffWindowController::canCompareTwoFrontDocuments({red, other}));
    EXPECT_FALSE(GVImageDiffWindowController::compareTwoFrontDocuments({red, other}));
    // Two documents are enough in number, so the message about too few is not logged even though
    // one of them has no image.
    EXPECT_TRUE(f.logged.isEmpty()) << f.logged.join('\n').toStdString();
    // One document alone: the log says so.
    EXPECT_FALSE(GVImageDiffWindowController::canCompareTwoFrontDocuments({red}));
    EXPECT_FALSE(GVImageDiffWindowController::compareTwoFrontDocuments({red}));
    EXPECT_TRUE(f.loggedLine("Not enough open documents to compare with"));
    EXPECT_EQ(GVImageDiffWindowController::compareTwoFrontWindowsTitle(), "Compare Two Front Windows");

    // The command bar's entry: its title, and enabled as the open documents allow.
    QString title;
    std::function<bool(QObject *)> validation;
    // The callback runs before installABHelpers returns, so the title and validation it stores in
    // these locals can be used right after the call.
    GVImageDiffWindowController::installABHelpers(
        [&](const QString &t, std::function<void(QObject *)> action, std::function<bool(QObject *)> v) {
            title = t;
            validation = std::move(v);
            // The action is checked for being there but is not run.
            EXPECT_TRUE(action);
        });
    EXPECT_EQ(title, "Compare Two Front Windows");
    ASSERT_TRUE(validation);
    // The expected value is worked out from the shared controller's list, as the number of
    // documents open there is not fixed by this test.
    EXPECT_EQ(validation(nullptr), GVDocumentController::gvshared().documents().size() >= 2);

    // The shell's compare command and menu command reach the window through its hooks.
    const auto &hooks = GVAppDelegate::commandHooks();
    // The hooks are function objects and may be empty, so they are checked before one is called.
    ASSERT_TRUE(hooks.compareImageFiles && hooks.compareTwoFrontWindows && hooks.canCompareTwoFrontWindows);
    // The file does not exist, so the hook reports failure and no comparison window is left to
    // close.
    EXPECT_FALSE(hooks.compareImageFiles(QUrl::fromLocalFile(f.folder.filePath("none.png")),
                                         QUrl::fromLocalFile(f.folder.filePath("none.png"))));
}
