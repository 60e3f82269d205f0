/*
 * Exercises the ways a canvas gets its scale: a direct set with its limits and rounding, steps
 * through a table, a fit to the view, and an animated zoom. A CanvasWindow is built per case and
 * the canvas is driven by direct calls, with the current key or mouse event faked where it
 * matters. Where position counts, a test brings a known canvas point to the middle, changes the
 * scale and reads the middle back. Animations advance in the event loop, so those tests have to
 * spin it before they can see an end.
 */
#include "CanvasTestSupport.h"

#include "ns/NotificationCenter.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Counts the scale-change notifications of one canvas.
struct ScaleChanges {
    // The callback captures this, so the object has to stay where it was built. The observer is
    // declared after the count and is therefore destroyed before it.
    explicit ScaleChanges(GVCanvas *canvas)
        : observer(ns::NotificationCenter::defaultCenter(),
                   ns::NotificationCenter::defaultCenter().addObserverForName(
                       GVCanvasScaleDidChangeNotification, canvas,
                       [this](const ns::Notification &) { ++count; })) {}
    int count = 0;
    ns::ScopedObserver observer;
};

} // namespace

TEST(GVCanvasZoom, ScalesAreClampedAndControlDuringAMouseZoomRoundsUp) {
    CanvasWindow w;
    // Scales outside the range are pulled to its ends instead of being refused: 0 gives 0.01 and
    // 5000 gives 1000.
    w.canvas->setScale(0);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 0.01);
    w.canvas->setScale(5000);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 1000);
    // The first argument says that the event is a mouse event. With Control held 2.3 goes up to 3,
    // although 2 is nearer.
    w.canvas->setCurrentEventForZoom(true, Qt::ControlModifier);
    w.canvas->setScale(2.3);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 3);
    // Control with a key event does not round.
    w.canvas->setCurrentEventForZoom(false, Qt::ControlModifier);
    w.canvas->setScale(2.3);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 2.3);
    // Without an event (none is being dispatched) nothing rounds.
    w.canvas->clearCurrentEventForZoom();
    w.canvas->setScale(4.6);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 4.6);
}

TEST(GVCanvasZoom, TheCurrentScaleOnlyRefreshesTheLabelUnlessForced) {
    CanvasWindow w;
    w.canvas->setScale(2);
    // Created after the scale is 2, so that first change is not counted.
    ScaleChanges changes(w.canvas);
    // A wrong label is planted to show that the next call rewrites it even though the scale counts
    // as unchanged.
    w.canvas->setScaleFactor(QStringLiteral("stale"));
    w.canvas->setScale(2 + 1e-7);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(w.canvas->scaleFactor(), QStringLiteral("200%"));
    // The same tiny difference with the force argument goes through the full change and posts its
    // notification.
    w.canvas->setScale(2 + 1e-7, true);
    EXPECT_EQ(changes.count, 1);
}

TEST(GVCanvasZoom, PercentageLabels) {
    // The percentage is cut, not rounded: 0.99604 is 99.604 and gives 99%, 12.345 gives 1234%. The
    // exception is at the bottom, where 0.5 shows as 1% and not as 0%.
    const std::pair<double, const char *> cases[] = {
        {0.99604, "99%"}, {1.004, "100%"},   {0.005, "1%"},     {1, "100%"},
        {0.333, "33%"},   {12.345, "1234%"}, {1000, "100000%"},
    };
    for (const auto &[scale, label] : cases)
        EXPECT_EQ(GVCanvasScaleLabel(scale), QString::fromLatin1(label)) << scale;
}

TEST(GVCanvasZoom, StepsUpAndDownFollowTheTableAndStopAtTheFitScale) {
    std::vector<double> up;
    // The fit scale 0.001 lies below the start, so it can't interrupt the climb. The null first
    // argument shows that the stop flag is optional.
    double scale = 0.01;
    for (int i = 0; i < 24; ++i) {
        scale = GVNextCanvasScaleUp(nullptr, scale, 0.001);
        up.push_back(scale);
    }
    // The steps are floats widened to double. The comparison below is exact, so writing 0.1 as a
    // double here would fail against 0.1f.
    const std::vector<float> expectedUp = {0.025f, 0.05f, 0.075f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f,
                                           0.4f,   0.5f,  0.75f,  1,    1.5f,  2,    3,     4,
                                           6,      8,     10,     15,   20,    30,   40,    50};
    ASSERT_EQ(up.size(), expectedUp.size());
    for (size_t i = 0; i < up.size(); ++i)
        EXPECT_EQ(up[i], double(expectedUp[i])) << "step " << i;

    std::vector<double> down;
    // 45 is not a table value. Going down subtracts 10 to give 35 and then 25, and from 25 the
    // next stop is 20.
    scale = 45;
    for (int i = 0; i < 3; ++i)
        down.push_back(scale = GVNextCanvasScaleDown(nullptr, scale, 0.5));
    EXPECT_EQ(down, (std::vector<double>{35, 25, 20}));
    // The step itself does not apply the 0.01 limit of setScale: from 0.01 it goes on to 0.005.
    EXPECT_DOUBLE_EQ(GVNextCanvasScaleDown(nullptr, 0.01, 0.001), 0.005);
    EXPECT_DOUBLE_EQ(GVNextCanvasScaleUp(nullptr, 1, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(GVNextCanvasScaleUp(nullptr, 30, 0.5), 40);

    bool stopped = false;
    // From 0.8 the next step up would be 1, but the fit scale 0.9 lies between, so it is returned
    // and the flag is set.
    EXPECT_DOUBLE_EQ(GVNextCanvasScaleUp(&stopped, 0.8, 0.9), 0.9);
    EXPECT_TRUE(stopped);
    // The fit scale 0.6 is beyond the next step 0.75 and is not reached. The flag was true before
    // this call, so the function has to write false too.
    EXPECT_DOUBLE_EQ(GVNextCanvasScaleDown(&stopped, 0.8, 0.6), 0.75);
    EXPECT_FALSE(stopped);
    EXPECT_DOUBLE_EQ(GVNextCanvasScaleDown(&stopped, 0.8, 0.7), 0.75);
    EXPECT_FALSE(stopped);
    // Going from 1 to 0.75 would pass 0.8, so the zoom stops there.
    EXPECT_DOUBLE_EQ(GVNextCanvasScaleDown(&stopped, 1, 0.8), 0.8);
    EXPECT_TRUE(stopped);
}

TEST(GVCanvasZoom, FitScaleLeavesRoomAroundTheImage) {
    CanvasWindow w(QSizeF(400, 300), QSize(500, 400));
    const QRectF usable = w.canvas->usableViewRect();
    // The fit keeps 8 units of the width and 2 of the height free, and the smaller ratio wins so
    // that both sides fit.
    EXPECT_DOUBLE_EQ(w.canvas->scaleToFitSize(),
                     std::min((usable.width() - 8) / 400, (usable.height() - 2) / 300));
    EXPECT_DOUBLE_EQ(w.canvas->scaleToFitWidthOrHeight(true), (usable.width() - 8) / 400);
}

// The opening fit is kept while the view changes size (a maximise, a restore, a drag of the edge):
// the picture is fitted again, never beyond 100 %, and stays in the middle; a zoom the person chooses
// ends it, and the view keeps that zoom.
TEST(GVCanvasZoom, TheOpeningFitFollowsTheViewUntilTheZoomIsChanged) {
    struct Case {
        const char *what;
        QSizeF image;
        QList<QSize> sizes;
    };
    const Case cases[] = {
        {"maximise", QSizeF(2560, 1920), {QSize(1400, 1000)}},
        {"restore", QSizeF(2560, 1920), {QSize(300, 200)}},
        {"drag", QSizeF(2560, 1920), {QSize(520, 420), QSize(640, 480), QSize(900, 700)}},
        {"small picture, maximise", QSizeF(200, 150), {QSize(1400, 1000)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CanvasWindow w(c.image, QSize(500, 400));
        // The host is made larger than the biggest size in the table, 1400 by 1000, so the scroll
        // view has room to grow inside it.
        w.host->resize(1500, 1100);
        // The scale is set before the flag, because a scale set afterwards ends the opening fit,
        // as the last part of this test shows.
        w.canvas->setScale(w.canvas->openingFitScale());
        w.canvas->setKeepsOpeningFit(true);
        w.canvas->centerImageInScrollView();
        for (const QSize size : c.sizes)
            w.scrollView->resize(size);
        w.scrollView->endLiveResizeNow();
        EXPECT_TRUE(w.canvas->keepsOpeningFit());
        // The cap matters for the 200 by 150 picture: in the large view its plain fit scale would
        // be far above 1.
        EXPECT_DOUBLE_EQ(w.canvas->scale(), std::min(w.canvas->scaleToFitSize(), 1.0));
        const QPointF middle = w.canvas->canvasLocationInCenterOfScrollView();
        // The tolerance is one view pixel in canvas units, for example 2 units at scale 0.5.
        EXPECT_NEAR(middle.x(), c.image.width() / 2, 1.0 / w.canvas->scale());
        EXPECT_NEAR(middle.y(), c.image.height() / 2, 1.0 / w.canvas->scale());
    }
    // A chosen zoom stays through a resize.
    CanvasWindow w(QSizeF(2560, 1920), QSize(500, 400));
    w.host->resize(1500, 1100);
    w.canvas->setScale(w.canvas->openingFitScale());
    w.canvas->setKeepsOpeningFit(true);
    w.canvas->setScale(0.5);
    EXPECT_FALSE(w.canvas->keepsOpeningFit());
    w.scrollView->resize(1400, 1000);
    w.scrollView->endLiveResizeNow();
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 0.5);
}

TEST(GVCanvasZoom, ZoomKeepsTheCentrePoint) {
    CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
    w.canvas->setScale(2, true);
    // The point is away from the picture's middle (200, 150), so a zoom about the middle would be
    // noticed.
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(120, 90));
    w.canvas->setScale(4);
    const QPointF center = w.canvas->canvasLocationInCenterOfScrollView();
    EXPECT_NEAR(center.x(), 120, 0.5);
    EXPECT_NEAR(center.y(), 90, 0.5);
}

TEST(GVCanvasZoom, SmoothZoomReachesItsTargetKeepingTheCentre) {
    CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
    w.canvas->setScale(1, true);
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(150, 100));
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    w.canvas->smoothScale(3, false, [&] { finished = true; });
    EXPECT_TRUE(w.canvas->inSmoothScale());
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    // The clock started before the request, so at least 100 ms shows that the scale was animated
    // and did not jump.
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 3);
    EXPECT_FALSE(w.canvas->inSmoothScale());
    // The centre held during the animation is cleared at its end, so it can't steer a later zoom.
    EXPECT_EQ(w.canvas->smoothScaleToCenterPoint(), QPointF(0, 0));
    const QPointF center = w.canvas->canvasLocationInCenterOfScrollView();
    EXPECT_NEAR(center.x(), 150, 1);
    EXPECT_NEAR(center.y(), 100, 1);
}

TEST(GVCanvasZoom, ASecondRequestDuringAnAnimationJumpsToItsScale) {
    CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
    bool firstFinished = false, secondFinished = false;
    w.canvas->smoothScale(3, false, [&] { firstFinished = true; });
    // The new scale is in force as soon as this call returns, and neither request calls its
    // completion.
    w.canvas->smoothScale(0.5, false, [&] { secondFinished = true; });
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 0.5);
    ASSERT_TRUE(spinUntil([&] { return !w.canvas->inSmoothScale(); }));
    // The loop runs on for a while, so that a leftover step of the first animation would have time
    // to disturb the scale.
    spinFor(200);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 0.5);
    EXPECT_FALSE(firstFinished);
    EXPECT_FALSE(secondFinished);
}

TEST(GVCanvasZoom, TwoCanvasesAnimatingAtOnceBothFinish) {
    CanvasWindow a(QSizeF(400, 300), QSize(300, 200)), b(QSizeF(400, 300), QSize(300, 200));
    bool aFinished = false, bFinished = false;
    // Both animations start before the event loop turns, so they are under way together.
    a.canvas->smoothScale(3, false, [&] { aFinished = true; });
    b.canvas->smoothScale(2, false, [&] { bFinished = true; });
    // A jump on a third request of the first canvas must not freeze the second's animation.
    a.canvas->smoothScale(4, false, nullptr);
    ASSERT_TRUE(spinUntil([&] { return bFinished; }));
    EXPECT_DOUBLE_EQ(b.canvas->scale(), 2);
    EXPECT_DOUBLE_EQ(a.canvas->scale(), 4);
    EXPECT_FALSE(aFinished);
}

TEST(GVCanvasZoom, HeldZoomKeysDoNotAnimate) {
    CanvasWindow w;
    // The third argument marks the key event as a repeat. The scale then has to be reached within
    // the call, with no spinning.
    w.canvas->setCurrentEventForZoom(false, Qt::NoModifier, true);
    w.canvas->smoothScale(2);
    EXPECT_FALSE(w.canvas->inSmoothScale());
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 2);
}

TEST(GVCanvasZoom, MovingToADenserScreenDoublesTheScaleAndKeepsTheCentre) {
    CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
    w.canvas->setScale(2, true);
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(100, 60));
    // The new backing factor alone takes the scale from 2 to 4, and the point in the middle has to
    // survive that as it does a zoom.
    w.canvas->viewDidChangeBackingProperties(2);
    EXPECT_DOUBLE_EQ(w.canvas->retinaScale(), 2);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 4);
    const QPointF center = w.canvas->canvasLocationInCenterOfScrollView();
    EXPECT_NEAR(center.x(), 100, 0.5);
    EXPECT_NEAR(center.y(), 60, 0.5);
}
