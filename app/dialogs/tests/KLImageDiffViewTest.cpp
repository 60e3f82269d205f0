// The comparison view on its own: what it draws in each mode (rendered by the engine), the split
// line on the screen image, the keys, the mouse, the delegate's say and the animation timer.
#include "../../filters/tests/FilterTestSupport.h"

#include "canvas/KLPopMessageWindow.h"
#include "ci/CIContext.h"
#include "dialogs/KLImageDiffView.h"
#include "filters/GVFilterFrame.h"
#include "filters/KLDifferenceAnimatedHighlightFilter.h"
#include "filters/KLMaskPixelsOutsideGamutFilter.h"
#include "foundation/KLGlobalColors.h"
#include "ns/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// 0.5 is exact in a float, so an untouched pixel can be compared with == and changedPixels needs
// no tolerance.
const Pixel kGrey{0.5f, 0.5f, 0.5f, 1};

// The owner: the content bounds (doubled in width side by side) and, when asked, a refusal.
struct Owner : KLImageDiffViewDelegate {
    QRectF bounds;
    KLImageDiffView *view = nullptr;
    // The modes used here run from 0 to 5, so -1 matches none of them and the owner refuses
    // nothing by default.
    int refuse = -1;
    // Modes in the order the view announced them. A refused change must appear in neither list.
    QList<int> will, did;
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *) override {
        QRectF b = bounds;
        // The width depends on the view's mode at the moment of the call, so the same owner
        // answers 30 and then 60 for a 30 wide image once the view is side by side.
        if (view && view->imageDrawMode() == KLImageDiffDrawModeBoth) b.setWidth(b.width() * 2);
        return b;
    }
    bool imageDiffViewShouldChangeDrawModeTo(KLImageDiffView *, int mode) override { return mode != refuse; }
    void imageDiffViewWillChangeDrawModeTo(KLImageDiffView *, int mode) override { will << mode; }
    void imageDiffViewDidChangeDrawModeTo(KLImageDiffView *, int mode) override { did << mode; }
};

// A window of 500 × 400 holding the view in its scroll view, comparing A with B.
struct DiffWindow {
    QWidget window;
    KLScrollView *scroll = nullptr;
    KLImageDiffView *view = nullptr;
    Owner owner;
    DiffWindow(const ci::CIImagePtr &a, const ci::CIImagePtr &b) {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll = new KLScrollView(&window);
        layout->addWidget(scroll);
        view = new KLImageDiffView(scroll);
        owner.view = view;
        // A must not be null. Without B the extent of A stands in for it; otherwise the bounds
        // cover both images, so widths of 1000 and 1001 give 1001.
        const QRectF ea = a->extent(), eb = b ? b->extent() : ea;
        owner.bounds = ea.united(eb);
        // Attached before the images are handed over, so that the announcement of the opening mode
        // reaches the owner; several tests count on finding it as the first entry.
        view->setImageDiffDelegate(&owner);
        window.resize(500, 400);
        window.show();
        // The first sizing is a live resize, which keeps the view's middle where it was: wait for
        // its end (a quarter second after the last resize).
        QElapsedTimer waited;
        waited.start();
        // At least one pass runs, so the events of show() are handled before the resize state is
        // first tested. The limit of 3 seconds keeps a resize that never ends from hanging the
        // test.
        do
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while (scroll->inLiveResize() && waited.elapsed() < 3000);
        view->compareImageA(a, b);
        QApplication::processEvents();
    }
    // Members are destroyed in reverse order, so the owner goes before the window and the widgets
    // under it. Clearing the delegate first keeps the view from calling an owner that no longer
    // exists.
    ~DiffWindow() { view->setImageDiffDelegate(nullptr); }
    // The newest on-canvas message of the window, or null.
    KLPopMessageWindow *message() const {
        const auto all = window.findChildren<KLPopMessageWindow *>();
        return all.isEmpty() ? nullptr : all.back();
    }
    QString messageText() const { return message() ? message()->messageView()->message : QString(); }
    // The events go straight to the view, so the result does not depend on which widget has the
    // focus, and both have been handled when this returns.
    void key(Qt::Key key, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &release);
    }
    // Qt names no button as the cause of a move, so a drag shows only in `buttons`. For a release
    // pass NoButton there, as the left button is no longer down.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
};

// w × h of one colour with the listed pixels (x, y up) set otherwise.
ci::CIImagePtr imageWith(int w, int h, Pixel base,
                         const std::vector<std::pair<QPoint, Pixel>> &changes = {}) {
    std::vector<Pixel> pixels(size_t(w * h), base);
    // Rows follow each other from the bottom one, so in an image 6 wide the position (4, 1) is
    // pixel 1 * 6 + 4 = 10. Positions have to lie inside the image, since the index is not
    // checked.
    for (const auto &[at, p] : changes)
        pixels[size_t(at.y() * w + at.x())] = p;
    return floatImage(w, h, pixels);
}

// Each of red, green and blue may be off by the tolerance on its own, while alpha has to be 1
// almost exactly: a highlight must leave the picture opaque. `colour` needs at least three
// entries.
bool near(const Pixel &p, const GVKernel::Arguments &colour, float tolerance) {
    for (size_t c = 0; c < 3; ++c)
        if (std::fabs(p[c] - float(colour[c])) > tolerance) return false;
    return std::fabs(p[3] - 1) < 1e-5f;
}

// The positions whose pixels differ from `base`.
std::vector<QPoint> changedPixels(const std::vector<Pixel> &pixels, int w, Pixel base) {
    std::vector<QPoint> out;
    // Reverses the index used by imageWith: with a width of 6, index 10 gives x = 10 % 6 = 4 and y
    // = 10 / 6 = 1. `w` must therefore be the width the pixels were rendered with.
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != base) out.push_back(QPoint(int(i) % w, int(i) / w));
    return out;
}

// The frame the canvas hands to the screen, as 8-bit sRGB with its top row first.
QImage grabbedFrame(KLImageDiffView *view) {
    // The frame is measured in device pixels: a view of 500 × 400 at a backing scale of 2 gives
    // 1000 × 800. Coordinates looked up in the result must be in the same unit.
    const QSize size = view->size() * view->backingScale();
    QImage frame(size, QImage::Format_RGBA8888_Premultiplied);
    // The picture is written directly into the memory of the QImage, so the pixel format and row
    // length given here have to match the image made above.
    ci::CIContext::context()->render(view->framePicture(), frame.bits(), frame.bytesPerLine(),
                                     QRectF(QPointF(), QSizeF(size)), ci::CIFormat::RGBA8,
                                     cg::ColorSpace::sRGB());
    return frame;
}

} // namespace

TEST(KLImageDiffView, OpensInDifferenceModeAtZoomOneWithTheMessage) {
    DiffWindow w(imageWith(40, 30, kGrey), imageWith(40, 30, kGrey));
    EXPECT_EQ(w.view->imageDrawMode(), KLImageDiffDrawModeDifference);
    EXPECT_DOUBLE_EQ(w.view->scale(), 1);
    EXPECT_TRUE(w.view->hasOverscroll());
    // Half of the image width of 40, although the view has not been in split mode yet.
    EXPECT_EQ(w.view->splitViewXLocation(), 20);
    EXPECT_EQ(w.messageText(), "Difference");
    EXPECT_EQ(w.owner.did, QList<int>{KLImageDiffDrawModeDifference});
    ASSERT_TRUE(w.view->animationTimer());
    EXPECT_TRUE(w.view->animationTimer()->isActive());
    // In milliseconds, so about 60 ticks a second.
    EXPECT_EQ(w.view->animationTimer()->interval(), 16);
}

TEST(KLImageDiffView, TheDifferenceHighlightsExactlyTheDifferingPixelsOverA) {
    const Pixel changed{0.9f, 0.1f, 0.2f, 1};
    DiffWindow w(imageWith(6, 5, kGrey), imageWith(6, 5, kGrey, {{QPoint(4, 1), changed}}));
    const GVKernel::Arguments colour = KLHighlightColorArguments(KLGlobalCIColor());
    const std::vector<Pixel> pixels = render(w.view->currentImage(), QRectF(0, 0, 6, 5));
    const std::vector<QPoint> marked = changedPixels(pixels, 6, kGrey);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], QPoint(4, 1));
    EXPECT_TRUE(near(pixels[size_t(1 * 6 + 4)], colour, 0.02f));

    // Two identical images show A as it is.
    DiffWindow same(imageWith(6, 5, kGrey), imageWith(6, 5, kGrey));
    EXPECT_TRUE(changedPixels(render(same.view->currentImage(), QRectF(0, 0, 6, 5)), 6, kGrey).empty());
}

// The red channel differs by 0.05 at x = 0 and by 0.2 at x = 2, one on each side of the tolerance
// of 0.1, and x = 1 does not differ at all. Only x = 2 may be marked.
TEST(KLImageDiffView, TheToleranceIgnoresSmallDifferences) {
    DiffWindow w(imageWith(3, 1, kGrey),
                 imageWith(3, 1, kGrey,
                           {{QPoint(0, 0), {0.55f, 0.5f, 0.5f, 1}}, {QPoint(2, 0), {0.7f, 0.5f, 0.5f, 1}}}));
    w.view->setDifferenceTolerance(0.1);
    const std::vector<QPoint> marked =
        changedPixels(render(w.view->currentImage(), QRectF(0, 0, 3, 1)), 3, kGrey);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], QPoint(2, 0));
}

TEST(KLImageDiffView, AtZoomEightOneDifferingPixelIsOneEightByEightBlock) {
    DiffWindow w(imageWith(20, 16, kGrey), imageWith(20, 16, kGrey, {{QPoint(9, 7), {0, 0, 0, 1}}}));
    w.view->setScale(8);
    QApplication::processEvents();
    // At zoom 8 the image measures 160 × 128, which fits into the window of 500 × 400. Centred, it
    // is wholly visible, so the block cannot be cut off at an edge.
    w.view->centerImage();
    const QImage frame = grabbedFrame(w.view);
    const QColor highlight = KLGlobalNSColor();
    QRect block;
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            // The three channel differences are added up and may reach 12 in total, which leaves
            // room for rounding to 8 bits but keeps the grey surroundings out.
            if (std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                    std::abs(c.blue() - highlight.blue()) <=
                12) {
                ++count;
                block = block.united(QRect(x, y, 1, 1));
            }
        }
    // The two checks work together: a bounding box of 8 × 8 has just 64 positions, so 64 matches
    // mean that the block is solid and that no stray pixel matched elsewhere.
    EXPECT_EQ(count, 64);
    EXPECT_EQ(block.size(), QSize(8, 8));
}

TEST(KLImageDiffView, EachModeDrawsItsPicture) {
    const Pixel red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    DiffWindow w(imageWith(4, 2, red), imageWith(4, 2, blue));
    struct Case {
        int mode;
        QRectF rect;
        std::vector<Pixel> row; // the bottom row
    };
    w.view->setSplitViewXLocation(1);
    // Without this flag, entering split mode would move the line to the middle of the image, here
    // 2, and the expected row of one red and three blue pixels would not hold.
    w.view->setHasSetSplitViewLocation(true);
    const Case cases[] = {
        {KLImageDiffDrawModeImageA, QRectF(0, 0, 4, 2), {red, red, red, red}},
        {KLImageDiffDrawModeImageB, QRectF(0, 0, 4, 2), {blue, blue, blue, blue}},
        {KLImageDiffDrawModeSplit, QRectF(0, 0, 4, 2), {red, blue, blue, blue}},
        {KLImageDiffDrawModeBoth, QRectF(0, 0, 8, 2), {red, red, red, red, blue, blue, blue, blue}},
        {KLImageDiffDrawModeOutOfGamut, QRectF(0, 0, 4, 2), {red, red, red, red}}, // no mask: A alone
    };
    // One view goes through the modes in turn. It opens in the difference mode, which is not in
    // the list, so each case is a real change and brings its own message.
    for (const Case &c : cases) {
        w.view->setImageDrawMode(c.mode);
        ASSERT_EQ(w.view->imageDrawMode(), c.mode);
        // Rendered rows start at the bottom, so the first c.row.size() pixels are the bottom row
        // of the rectangle.
        const std::vector<Pixel> pixels = render(w.view->currentImage(), c.rect);
        for (size_t x = 0; x < c.row.size(); ++x)
            EXPECT_EQ(pixels[x], c.row[x]) << "mode " << c.mode << " x " << x;
        EXPECT_EQ(w.messageText(), KLImageDiffView::messageForDrawMode(c.mode));
    }
    // Without A nothing is drawn.
    w.view->compareImageA(nullptr, nullptr, false);
    EXPECT_TRUE(render(w.view->currentImage(), QRectF(0, 0, 2, 2))[0] == (Pixel{0, 0, 0, 0}));
}

TEST(KLImageDiffView, OutOfGamutHighlightsThePixelsOfTheOwnersMask) {
    // The filter is looked up by name below, so the filters have to be registered first.
    GVRegisterFilters();
    // A red value of 1.2 lies beyond the range of 0 to 1, which makes (3, 2) the one pixel the
    // mask can pick out.
    const ci::CIImagePtr a = imageWith(5, 4, kGrey, {{QPoint(3, 2), {1.2f, 0, 0, 1}}});
    DiffWindow w(a, a);
    ci::CIImagePtr gamut = a->imageByApplyingFilter(QStringLiteral("KLMaskPixelsOutsideGamutFilter"));
    ASSERT_TRUE(gamut);
    w.view->setOutOfGamutImage(gamut);
    w.key(Qt::Key_G, QStringLiteral("g"));
    ASSERT_EQ(w.view->imageDrawMode(), KLImageDiffDrawModeOutOfGamut);
    EXPECT_EQ(w.messageText(), "Out of Gamut");
    EXPECT_TRUE(w.view->animationTimer());
    const std::vector<Pixel> pixels = render(w.view->currentImage(), QRectF(0, 0, 5, 4));
    const std::vector<QPoint> marked = changedPixels(pixels, 5, kGrey);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], QPoint(3, 2));
    // The position alone would prove little, because A itself differs from grey at (3, 2). The
    // colour shows that the highlight was drawn there rather than the red of A.
    EXPECT_TRUE(near(pixels[size_t(2 * 5 + 3)], KLHighlightColorArguments(KLGlobalCIColor()), 0.02f));
}

TEST(KLImageDiffView, TheSplitLineAndHandleLieOverTheScreenImage) {
    for (const double zoom : {1.0, 2.0}) {
        DiffWindow w(imageWith(120, 100, kGrey), imageWith(120, 100, {0.2f, 0.2f, 0.2f, 1}));
        w.view->setScale(zoom);
        w.view->centerImage();
        w.view->setImageDrawMode(KLImageDiffDrawModeSplit);
        ASSERT_EQ(w.view->splitViewXLocation(), 60);
        // Moved away from the middle, so that a line drawn at the default place of 60 would fail.
        w.view->setSplitViewXLocation(37);
        QApplication::processEvents();
        const QImage frame = grabbedFrame(w.view);
        const double s = w.view->backingScale();
        const QRectF visible = w.scroll->documentVisibleRect();
        // The device column right of the split: where the centred image starts, less what is
        // scrolled away, plus the scaled position, which is 37 at zoom 1 and 74 at zoom 2. The
        // black half of the line is at x - 1, the white half at x.
        const int x = int(w.view->centerImageOffsetInPx().x() - visible.x() * s + std::nearbyint(37 * zoom));
        // Rows near the top, at a quarter and near the bottom show that the line spans the full
        // height. The middle is left out because the handle covers the line there.
        for (const int y : {2, frame.height() / 4, frame.height() - 3}) {
            EXPECT_EQ(frame.pixelColor(x - 1, y), QColor(Qt::black)) << "zoom " << zoom << " y " << y;
            EXPECT_EQ(frame.pixelColor(x, y), QColor(Qt::white)) << "zoom " << zoom << " y " << y;
        }
        // The handle: 6 × 30 in the middle of the visible height, black rim, white inside.
        const int mid = frame.height() / 2;
        // The six columns run from x - 3 to x + 2 with the rim on the outer two, so x - 4 is
        // already outside. The top rim is row mid - 15. Column x - 1 is black on the bare line, so
        // white at mid - 14 can only be the inside of the handle.
        EXPECT_EQ(frame.pixelColor(x - 3, mid), QColor(Qt::black)) << "zoom " << zoom;
        EXPECT_EQ(frame.pixelColor(x + 2, mid), QColor(Qt::black)) << "zoom " << zoom;
        EXPECT_EQ(frame.pixelColor(x - 1, mid), QColor(Qt::white)) << "zoom " << zoom;
        EXPECT_EQ(frame.pixelColor(x - 1, mid - 14), QColor(Qt::white)) << "zoom " << zoom;
        EXPECT_EQ(frame.pixelColor(x - 1, mid - 15), QColor(Qt::black)) << "zoom " << zoom;
        EXPECT_NE(frame.pixelColor(x - 4, mid), QColor(Qt::black)) << "zoom " << zoom;
        // Other modes have no line.
        w.view->setImageDrawMode(KLImageDiffDrawModeImageA);
        // The frame is grabbed anew, since the earlier one is a copy of the split picture.
        EXPECT_NE(grabbedFrame(w.view).pixelColor(x, 2), QColor(Qt::white));
    }
}

TEST(KLImageDiffView, SplitKeyPlacesTheSplitOnceAndDragsMoveIt) {
    DiffWindow w(imageWith(1000, 10, kGrey), imageWith(1001, 10, kGrey));
    // A position set without setHasSetSplitViewLocation does not count as placed, so the first S
    // replaces 42 with the middle. The half of 1001 is 500.5, which rounds to the even 500.
    w.view->setSplitViewXLocation(42);
    w.key(Qt::Key_S, QStringLiteral("s"));
    ASSERT_EQ(w.view->imageDrawMode(), KLImageDiffDrawModeSplit);
    EXPECT_EQ(w.view->splitViewXLocation(), 500); // half of 1001, to even
    EXPECT_EQ(w.view->cursor().shape(), Qt::SizeHorCursor);

    // A plain drag moves the line, not the view.
    const QPointF origin = w.scroll->clipOrigin();
    const QPointF start(100, 50), end(180, 60);
    w.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_TRUE(w.view->isMovingSplit());
    // The press by itself already brings the line to the pointer, before any movement.
    EXPECT_EQ(w.view->splitViewXLocation(), qint64(w.view->canvasLocationFromWidgetPointRounded(start).x()));
    w.mouse(QEvent::MouseMove, end, Qt::LeftButton);
    const qint64 dragged = qint64(w.view->canvasLocationFromWidgetPointRounded(end).x());
    EXPECT_EQ(w.view->splitViewXLocation(), dragged);
    w.mouse(QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_FALSE(w.view->isMovingSplit());
    // Had the drag also panned the view, the clip origin would have moved.
    EXPECT_EQ(w.scroll->clipOrigin(), origin);

    // Leaving split mode and coming back keeps the dragged position: the middle is used only until
    // the line has been placed once.
    w.key(Qt::Key_A, QStringLiteral("a"));
    w.key(Qt::Key_S, QStringLiteral("s"));
    EXPECT_EQ(w.view->splitViewXLocation(), dragged);

    // A double click toggles to A.
    QTest::mouseDClick(w.view, Qt::LeftButton, {}, QPoint(120, 40));
    EXPECT_EQ(w.view->imageDrawMode(), KLImageDiffDrawModeImageA);
}

TEST(KLImageDiffView, KeysSelectTheModes) {
    DiffWindow w(imageWith(30, 20, kGrey), imageWith(30, 20, kGrey));
    // The order matters: each key leads to a mode other than the current one, starting from the
    // difference, so a key without effect is noticed. D comes last because the Space checks below
    // start from the difference.
    const struct {
        Qt::Key key;
        const char *text;
        int mode;
    } keys[] = {{Qt::Key_B, "b", 1}, {Qt::Key_O, "o", 4}, {Qt::Key_S, "S", 3},
                {Qt::Key_A, "a", 0}, {Qt::Key_G, "g", 5}, {Qt::Key_D, "d", 2}};
    for (const auto &k : keys) {
        w.key(k.key, QString::fromLatin1(k.text));
        EXPECT_EQ(w.view->imageDrawMode(), k.mode) << k.text;
    }
    // Other keys are not taken.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // Called directly because its result tells whether the view took the key; an event that is
    // merely sent would not show that as plainly.
    EXPECT_FALSE(w.view->interpretKeyDownEvent(&x));
    // Space goes from the difference to A, then to B.
    w.key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(w.view->imageDrawMode(), KLImageDiffDrawModeImageA);
    w.key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(w.view->imageDrawMode(), KLImageDiffDrawModeImageB);
}

TEST(KLImageDiffView, TheSameModeAgainChangesNothing) {
    DiffWindow w(imageWith(30, 20, kGrey), imageWith(30, 20, kGrey));
    QTimer *timer = w.view->animationTimer();
    // A QPointer turns null when its object is deleted, so a message that was replaced cannot pass
    // for the old one, even if the new one got the same address.
    const QPointer<KLPopMessageWindow> message = w.message();
    ASSERT_TRUE(timer && message);
    w.view->metalView()->resetDisplayRect();
    w.key(Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(w.view->animationTimer(), timer); // the view's one timer, still running
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(w.message(), message.data());
    EXPECT_EQ(w.owner.did.size(), 1);
}

TEST(KLImageDiffView, ARefusingDelegateKeepsTheModeWithoutMessageOrRedraw) {
    DiffWindow w(imageWith(30, 20, kGrey), imageWith(30, 20, kGrey));
    // Set only after the window is built, so the opening change is still allowed and `will` holds
    // that one entry.
    w.owner.refuse = KLImageDiffDrawModeOutOfGamut;
    const QPointer<KLPopMessageWindow> message = w.message();
    w.view->metalView()->resetDisplayRect();
    w.key(Qt::Key_G, QStringLiteral("g"));
    EXPECT_EQ(w.view->imageDrawMode(), KLImageDiffDrawModeDifference);
    EXPECT_EQ(w.message(), message.data());
    // After resetDisplayRect() the update rectangle has a negative width until some area is
    // marked, so a width below 0 means that no redraw was requested.
    EXPECT_LT(w.view->metalView()->currentUpdateRect().width(), 0) << "the view was redrawn";
    // The refusal has to come before the announcement: a mode that was turned down is not
    // announced as about to change.
    EXPECT_EQ(w.owner.will, QList<int>{KLImageDiffDrawModeDifference});
}

TEST(KLImageDiffView, TheAnimationRunsOnlyInTheHighlightModes) {
    DiffWindow w(imageWith(30, 20, kGrey), imageWith(30, 20, kGrey));
    EXPECT_TRUE(w.view->animationTimer());
    // Kept in a variable because animationTimer() returns null once the animation stops, while the
    // timer object is still needed to see that it is inactive.
    QTimer *timer = w.view->animationTimer();
    w.view->setImageDrawMode(KLImageDiffDrawModeOutOfGamut);
    EXPECT_EQ(w.view->animationTimer(), timer) << "a second timer";
    w.view->setImageDrawMode(KLImageDiffDrawModeImageA);
    EXPECT_FALSE(w.view->animationTimer());
    EXPECT_FALSE(timer->isActive());

    // A tick marks the image area only; without content width the animation stops.
    w.view->setImageDrawMode(KLImageDiffDrawModeDifference);
    w.view->metalView()->resetDisplayRect();
    w.view->redrawViewForAnimation();
    const QRectF dirty = w.view->metalView()->currentUpdateRect();
    EXPECT_GT(dirty.width(), 0);
    // The image is 30 × 20 at zoom 1. One extra unit each way allows for rounding outwards, and
    // marking the whole view of about 500 × 400 would fail.
    EXPECT_LE(dirty.width(), 31);
    EXPECT_LE(dirty.height(), 21);
    w.owner.bounds = QRectF();
    w.view->redrawViewForAnimation();
    EXPECT_FALSE(w.view->animationTimer());
}

// The doubling itself is done by Owner from the current mode, so this checks that the view asks
// for its bounds again after a mode change instead of keeping the old ones.
TEST(KLImageDiffView, SideBySideDoublesTheContentWidth) {
    DiffWindow w(imageWith(30, 20, kGrey), imageWith(30, 20, kGrey));
    EXPECT_EQ(w.view->canvasBoundsPX(), QRectF(0, 0, 30, 20));
    w.key(Qt::Key_O, QStringLiteral("o"));
    EXPECT_EQ(w.view->canvasBoundsPX(), QRectF(0, 0, 60, 20));
    w.key(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(w.view->canvasBoundsPX(), QRectF(0, 0, 30, 20));
}
