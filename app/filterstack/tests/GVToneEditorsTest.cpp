// The tone filters' editors in the filter palette (levels, curves, convolution, the histogram row),
// automatic levels, and the document's Auto Levels command reaching the palette's levels editor.

#include "ZaredaPaletteTestSupport.h"

#include "filters/GVCurvesFilter.h"
#include "filters/GVHistogramView.h"
#include "filterstack/GVAutoLevelPoints.h"
#include "filterstack/GVZaredaAttributeHistogramViewController.h"
#include "filterstack/GVZaredaConvolutionViewController.h"
#include "filterstack/GVZaredaCurvesViewController.h"
#include "filterstack/GVZaredaLevelsViewController.h"
#include "foundation/GVPixelScan.h"
#include "foundation/KLNSViewAdditions.h"
#include "layers/GVBitmapLayerEditing.h"
#include "ns/Clock.h"
#include "ns/EventTracker.h"
#include "ns/View.h"

#include <QCheckBox>
#include <atomic>
#include <set>

using namespace filterstacktest;
using namespace zaredatest;

namespace {

// ---- Images ----

// 8-bit premultiplied RGBA pixels, row by row from the top.
ci::CIImagePtr rgba8(int w, int h, const std::function<std::array<uint8_t, 4>(int x, int y)> &pixel) {
    // Rows are packed without padding, so pixel (x, y) starts at byte (y * w + x) * 4 and the row
    // stride handed over below is w * 4. With w = 20, pixel (3, 2) starts at byte 172. The
    // callback has to return colours already multiplied by their alpha.
    QByteArray bytes(w * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = pixel(x, y);
            std::memcpy(bytes.data() + (y * w + x) * 4, p.data(), 4);
        }
    return ci::CIImage::imageWithData(bytes, size_t(w) * 4, w, h, ci::CIFormat::RGBA8, true, nullptr);
}

// Opaque: red runs 30 … 220 across, green and blue stay inside that range.
ci::CIImagePtr ramp30to220(int w = 20, int h = 6) {
    return rgba8(w, h, [w](int x, int) {
        // Integer steps that hit both ends exactly: x = 0 gives 30 and x = w - 1 gives 220. A
        // width of 4 gives 30, 93, 156 and 220. The width must be at least 2, since w - 1 is the
        // divisor.
        const uint8_t r = uint8_t(30 + (190 * x) / (w - 1));
        return std::array<uint8_t, 4>{r, 100, 120, 255};
    });
}

// ---- Automatic levels ----

TEST(GVAutoLevelPoints, TheDarkestAndLightestSamplesOfTheVisiblePixels) {
    registerOnce();
    // The expected point holds the darkest level in x and the lightest in y, both as fractions of
    // 1.
    struct Case {
        const char *name;
        ci::CIImagePtr image;
        QPointF expected;
    };
    const Case cases[] = {
        {"opaque 30 … 220", ramp30to220(), QPointF(30 / 255.0, 220 / 255.0)},
        {"one pixel of 100",
         rgba8(1, 1,
               [](int, int) {
                   return std::array<uint8_t, 4>{100, 100, 100, 255};
               }),
         QPointF(100 / 255.0, 100 / 255.0)},
        // The left half is fully transparent; the right half runs 40 … 200.
        {"half transparent",
         rgba8(20, 4,
               [](int x, int) {
                   // Transparent black would pull the darkest level down to 0 if it were counted,
                   // so the expected 40 shows that pixels without coverage are skipped.
                   if (x < 10) return std::array<uint8_t, 4>{0, 0, 0, 0};
                   // Column 10 gives 40 and column 19 gives 40 + 160 * 9 / 9 = 200, so both
                   // expected ends occur in the visible half.
                   const uint8_t v = uint8_t(40 + (160 * (x - 10)) / 9);
                   return std::array<uint8_t, 4>{v, v, v, 255};
               }),
         QPointF(40 / 255.0, 200 / 255.0)},
        // Half-covered pixels of level 120 stored premultiplied (60 at alpha 128).
        {"translucent",
         rgba8(4, 4,
               [](int, int) {
                   // Dividing the alpha back out gives 60 * 255 / 128 = 119.5, so either 119 or
                   // 120 passes within the tolerance. Reading the stored 60 as the level would
                   // fail.
                   return std::array<uint8_t, 4>{60, 60, 60, 128};
               }),
         QPointF(119 / 255.0, 119 / 255.0)},
        {"nothing visible",
         rgba8(3, 3,
               [](int, int) {
                   // With no visible pixel there is no darkest or lightest sample, and the result
                   // falls back to 0 and 1, the points that leave the levels unchanged.
                   return std::array<uint8_t, 4>{0, 0, 0, 0};
               }),
         QPointF(0, 1)},
        {"moved to (−10, 40)", ramp30to220()->imageByTranslating(-10, 40), QPointF(30 / 255.0, 220 / 255.0)},
    };
    for (const Case &c : cases) {
        const QPointF p = GVAutoLevelPointsForCIImage(c.image);
        // The tolerance is one and a half 8-bit steps, which leaves room for rounding while a
        // level that is two steps off still fails.
        EXPECT_NEAR(p.x(), c.expected.x(), 1.5 / 255) << c.name;
        EXPECT_NEAR(p.y(), c.expected.y(), 1.5 / 255) << c.name;
    }
}

// Both sides shrink by the same factor: 2000 × 1000 is scaled by 512 / 2000 = 0.256, which gives
// 512 × 256. An image whose longer side is under 512 keeps its size and is not enlarged.
TEST(GVAutoLevelPoints, LargeImagesAreScannedAt512OnTheLongerSide) {
    EXPECT_EQ(GVAutoLevelScanSize(QRectF(0, 0, 2000, 1000)), QSize(512, 256));
    EXPECT_EQ(GVAutoLevelScanSize(QRectF(0, 0, 300, 200)), QSize(300, 200));
    EXPECT_EQ(GVAutoLevelScanSize(QRectF(0, 0, 1000, 4000)), QSize(128, 512));
}

// Under 32 rows each row is its own work item. From 32 on the count is the rows divided by four,
// rounded up, so 33 rows need 9 items.
TEST(GVAutoLevelPoints, RowsAreGroupedFourToAWorkItemFrom32RowsOn) {
    EXPECT_EQ(GVRowSplitWorkItemCount(31), 31u);
    EXPECT_EQ(GVRowSplitWorkItemCount(32), 8u);
    EXPECT_EQ(GVRowSplitWorkItemCount(33), 9u);
    // An item takes rows spaced by the item count, not neighbouring ones. With 33 rows in 9 items,
    // item 8 takes 8, 17 and 26; the next would be 35, past the end, so this item has three rows
    // instead of four.
    EXPECT_EQ(GVRowSplitRowsOfWorkItem(33, 8), (std::vector<size_t>{8, 17, 26}));
    EXPECT_EQ(GVRowSplitRowsOfWorkItem(32, 0), (std::vector<size_t>{0, 8, 16, 24}));
    EXPECT_EQ(GVRowSplitRowsOfWorkItem(31, 30), (std::vector<size_t>{30}));
    // The sizes cover the empty and single-row cases, both sides of the threshold at 32, and a
    // larger count that does not divide by four.
    for (size_t n : {0u, 1u, 31u, 32u, 33u, 257u}) {
        // The counters are atomic so that the counts hold even when rows run on several threads.
        // Each index must be visited exactly once: a gap in the row grouping would leave a 0, an
        // overlap would give a 2.
        std::vector<std::atomic<int>> runs(n);
        GVDispatch_apply_pixel_search(n, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "n " << n << " index " << i;
    }
}

// ---- The editors in the palette ----

struct ToneEditorsTest : ZaredaPaletteTest {
    // Reads from the filter itself, not from the editor's fields, so a test can tell a stored
    // value from a shown one. A value that cannot be converted reads as 0.
    double value(const QString &key, size_t rowIndex = 0) {
        return row(rowIndex)->filter()->valueForKey(key).toDouble();
    }
    // Null when row 0 holds another kind of editor, so tests assert the result before using it. A
    // newly added filter takes row 0, which is why the helper looks there.
    GVZaredaLevelsViewController *levels() { return dynamic_cast<GVZaredaLevelsViewController *>(row(0)); }
    // Types the text into the field and ends the edit as Return does.
    void type(KLPaletteNumberTextField *field, const QString &text) {
        field->setText(text);
        // Setting the text is not yet an edit. The action is what carries it to the filter, and
        // ending the event then finishes the turn, so the caller sees the settled state.
        field->sendAction();
        endEvent();
    }
    // Drags a handle of a slider shown in a window to the slider's x.
    void dragHandle(GVLevelsSlider *slider, GVLevelsSliderWidget *handle, double toX) {
        const QRectF f = ns::frame(handle);
        // The press lands 5 points inside the handle and the target is shifted by the same 5. The
        // caller's toX therefore names where the handle's left edge should end up, not where the
        // mouse goes.
        const QPointF start(f.x() + 5, 5);
        toX += 5;
        auto event = [slider](ns::Event::Type t, QPointF p) {
            return ns::Event::mouseEvent(t, klConvertPointToWindow(slider, p), 0, 0, slider->window());
        };
        // The drag and the release are queued before the press is delivered, because mouseDown
        // follows the mouse from this queue until the release. Pressing first would leave it with
        // no events to follow.
        ns::EventTracker::shared().postEvent(event(ns::Event::LeftMouseDragged, QPointF(toX, 5)), false);
        ns::EventTracker::shared().postEvent(event(ns::Event::LeftMouseUp, QPointF(toX, 5)), false);
        handle->mouseDown(event(ns::Event::LeftMouseDown, start));
        endEvent();
    }
    // The layer's pixels: opaque, red running 30 … 220 (no undo step).
    void paintLayerRamp() {
        layer->setCIImage(ramp30to220(16, 16), false);
        endEvent();
        // Cleared after the turn has ended, so that anything the new image registered for undo by
        // then goes as well and the test starts with an empty stack.
        document->removeAllUndoActions();
    }
    void showPalette() {
        // Drags need this first: their events carry the slider's or curve view's window, and the
        // target positions are worked out from a width that has to be laid out.
        palette->view()->resize(320, 900);
        palette->view()->show();
        endEvent();
    }
};

TEST_F(ToneEditorsTest, EachToneFilterGetsItsOwnEditor) {
    struct Case {
        const char *filter;
        const char *editor;
    };
    // The blur has no editor of its own and stands for the general case, which has to fall back to
    // the plain filter controller.
    const Case cases[] = {{"GVLevelsZaredaFilter", "GVZaredaLevelsViewController"},
                          {"GVCurvesFilter", "GVZaredaCurvesViewController"},
                          {"GVConvolutionFilter", "GVZaredaConvolutionViewController"},
                          {"CIGaussianBlur", "GVZaredaFilterViewController"}};
    for (const Case &c : cases) {
        add(QString::fromLatin1(c.filter));
        ASSERT_TRUE(row(0));
        // Compares the exact class name. A dynamic_cast to the plain controller would also accept
        // the specialised editors derived from it.
        EXPECT_STREQ(row(0)->metaObject()->className(), c.editor) << c.filter;
        // The link has to hold both ways: the row knows its filter, and the filter hands back the
        // very controller shown in the row.
        EXPECT_EQ(row(0)->filter()->zaredaViewController().get(), row(0)) << c.filter;
        EXPECT_EQ(row(0)->nameLabel()->text().isEmpty(), false) << c.filter;
    }
    // Each add pushes the earlier rows down by one, so after four adds the levels editor, added
    // first, is row 3.
    EXPECT_GT(row(3)->view()->height(), 180) << "the levels row is laid out whole";
}

TEST_F(ToneEditorsTest, LevelsFieldsStayWithinTheirRangesAndGammaHasItsFloors) {
    add(QStringLiteral("GVLevelsZaredaFilter"));
    showPalette();
    GVZaredaLevelsViewController *editor = levels();
    ASSERT_TRUE(editor);
    // A typed gamma has a floor of 0.001, while the other fields here are held within 0 … 1. The
    // floor for a dragged gamma is higher and is checked at the end of the test.
    type(editor->gammaField(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInGamma")), 0.001);
    type(editor->whiteField(), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInWhite")), 1.0);
    type(editor->blackField(), QStringLiteral("-0.2"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInBlack")), 0.0);
    type(editor->outBlackField(), QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputOutBlack")), 0.25);
    EXPECT_NEAR(editor->outLevelsSlider()->blackValue(), 0.25, 1e-6) << "the slider follows the field";
    // Gamma dragged to the far left stores the dragged floor.
    dragHandle(editor->levelsSlider(), editor->levelsSlider()->gamma(), -400);
    // Dragging stops at 0.01, ten times the typed floor of 0.001. The two limits are separate, and
    // sharing one between field and slider would break one of these checks.
    EXPECT_NEAR(value(QStringLiteral("inputInGamma")), 0.01, 1e-9);
    EXPECT_EQ(editor->gammaField()->text(), QStringLiteral("0.01"));
}

TEST_F(ToneEditorsTest, AHandleDragIsOneStepAndUndoMovesFieldsAndHandlesBack) {
    add(QStringLiteral("GVLevelsZaredaFilter"));
    showPalette();
    GVZaredaLevelsViewController *editor = levels();
    ASSERT_TRUE(editor);
    const int steps = undo()->undoCount();
    GVLevelsSlider *slider = editor->levelsSlider();
    // The handle's left edge travels the slider's width less 11 points. On a slider 211 wide the
    // travel is 200, so an edge at 60 means 60 / 200 = 0.3.
    dragHandle(slider, slider->black(), (slider->width() - 11) * 0.3);
    EXPECT_NEAR(value(QStringLiteral("inputInBlack")), 0.3, 0.01);
    // The press, the movement and the release together may leave only one undo step.
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    endEvent();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInBlack")), 0);
    EXPECT_DOUBLE_EQ(slider->blackFrame().x(), 0);
    EXPECT_EQ(editor->blackField()->text(), QStringLiteral("0"));
    // After an undo the editor refreshes its fields and handles from the filter. If that refresh
    // wrote the values back, it would add a step and discard the redo, which is why the redo count
    // is checked too.
    EXPECT_EQ(undo()->undoCount(), steps) << "following the undo adds no step";
    EXPECT_EQ(undo()->redoCount(), 1);
}

TEST_F(ToneEditorsTest, AutoLevelsSetsThePointsResetsGammaAndOutputAndIsOneUndo) {
    add(QStringLiteral("GVLevelsZaredaFilter"));
    GVZaredaLevelsViewController *editor = levels();
    ASSERT_TRUE(editor);
    // Gamma and the output points start away from their defaults. Otherwise the reset below could
    // not be told from inputs that were simply left alone.
    for (const auto &[key, v] :
         std::vector<std::pair<QString, double>>{{QStringLiteral("inputInGamma"), 0.3},
                                                 {QStringLiteral("inputOutBlack"), 0.2},
                                                 {QStringLiteral("inputOutWhite"), 0.7}})
        layer->setStyleChainValue(v, key, row(0)->filter());
    endEvent();
    // Counted after the three preparing changes have settled, so the comparison below covers the
    // automatic levels alone.
    const int steps = undo()->undoCount();
    editor->performAutoLevelsWithImage(ramp30to220());
    endEvent();
    EXPECT_NEAR(value(QStringLiteral("inputInBlack")), 30 / 255.0, 1.5 / 255);
    EXPECT_NEAR(value(QStringLiteral("inputInWhite")), 220 / 255.0, 1.5 / 255);
    // 0.5 is the neutral gamma of this filter, its middle position, and 0 and 1 leave the output
    // range whole.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInGamma")), 0.5);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputOutBlack")), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputOutWhite")), 1);
    EXPECT_NEAR(editor->levelsSlider()->blackValue(), 30 / 255.0, 1.5 / 255) << "the slider follows";
    // All five inputs are written, yet they have to come back with a single Undo.
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    endEvent();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInBlack")), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInWhite")), 1);
    // Undo returns to the values set at the start of the test, not to the filter's defaults.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInGamma")), 0.3);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputOutBlack")), 0.2);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputOutWhite")), 0.7);
    EXPECT_EQ(editor->outWhiteField()->text(), QStringLiteral("0.7"));
}

TEST_F(ToneEditorsTest, InfiniteImagesAreCroppedToTheCanvasFirst) {
    add(QStringLiteral("GVLevelsZaredaFilter"));
    GVZaredaLevelsViewController *editor = levels();
    ASSERT_TRUE(editor);
    const double level = 100 / 255.0;
    // A colour image has no edges: its extent is infinite. It has to be cut to the canvas before
    // there is a finite number of pixels to scan or count.
    const ci::CIImagePtr everywhere = ci::CIImage::imageWithColor(ci::CIColor(level, level, level, 1));
    editor->performAutoLevelsWithImage(everywhere);
    endEvent();
    // With a single level in the image the darkest and lightest samples coincide, so both points
    // land on 100 / 255, about 0.392.
    EXPECT_NEAR(value(QStringLiteral("inputInBlack")), level, 1.5 / 255);
    EXPECT_NEAR(value(QStringLiteral("inputInWhite")), level, 1.5 / 255);
    editor->updateHistogramWithImage(everywhere);
    endEvent();
    ASSERT_TRUE(editor->histogramView()->hasInputImage());
    // The extent is that of the test document's canvas, 1000 × 600, which shows that the histogram
    // was given the cropped image.
    EXPECT_EQ(editor->histogramView()->inputImage()->extent(), QRectF(0, 0, 1000, 600));
}

TEST_F(ToneEditorsTest, OpeningOnAnUndrawnLayerDrawsItAndShowsTheHistogram) {
    paintLayerRamp();
    add(QStringLiteral("GVLevelsZaredaFilter"));
    GVZaredaLevelsViewController *editor = levels();
    ASSERT_TRUE(editor);
    // The canvas draws the layer with its filters, as the redisplay asks.
    {
        bitmap_editing::DocumentContextScope scope(document);
        // Drawing is what hands the filter its input image. Until then the editor has nothing to
        // build a histogram from.
        layer->CIImageByBlendingOntoImage(document->emptyBaseImage(), 1.0);
    }
    EXPECT_TRUE(editor->waitingForUpdate()) << "the histogram update waits for the next turn";
    endEvent();
    EXPECT_FALSE(editor->waitingForUpdate());
    EXPECT_TRUE(editor->histogramView()->hasInputImage());
    EXPECT_FALSE(editor->histogramView()->isEmpty());
    // Auto Levels from the button takes the image the chain handed the filter.
    editor->performAutoLevelsAction();
    endEvent();
    // Bounds are enough here: the ramp has no colour sample at 0 or 255, so a scan of it has to
    // move both points off their defaults.
    EXPECT_GT(value(QStringLiteral("inputInBlack")), 0.0);
    EXPECT_LT(value(QStringLiteral("inputInWhite")), 1.0);
}

TEST_F(ToneEditorsTest, TheDocumentsAutoLevelsAddsALevelsFilterAtRowZeroAndAppliesThePoints) {
    paintLayerRamp();
    // Occupies row 0 first, so that the test shows the levels filter going in above an existing
    // filter instead of into an empty chain.
    add(QStringLiteral("CIColorInvert"));
    document->performAutoLevels();
    endEvent();
    ASSERT_EQ(layer->styleChain().size(), 2u);
    GVZaredaLevelsViewController *editor = levels();
    ASSERT_TRUE(editor) << "the levels filter is row 0";
    EXPECT_EQ(row(0)->filter()->name(), QStringLiteral("GVLevelsZaredaFilter"));
    const double black = value(QStringLiteral("inputInBlack")), white = value(QStringLiteral("inputInWhite"));
    EXPECT_LT(black, white);
    EXPECT_GT(black, 0.0) << "the layer's darkest sample";
    EXPECT_LT(white, 1.0) << "the layer's lightest sample";
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInGamma")), 0.5);
    // Levels alone opens the editor with the defaults.
    document->showLevels();
    endEvent();
    // A second levels filter is added although the chain already has one. It takes row 0, so the
    // black point read next is the new filter's default and not the value found by the automatic
    // levels.
    ASSERT_EQ(layer->styleChain().size(), 3u);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputInBlack")), 0);
    document->showCurves();
    endEvent();
    EXPECT_TRUE(dynamic_cast<GVZaredaCurvesViewController *>(row(0)));
}

// ---- Curves ----

struct CurvesEditorTest : ToneEditorsTest {
    GVZaredaCurvesViewController *curves() { return dynamic_cast<GVZaredaCurvesViewController *>(row(0)); }
    // Decodes the stored bytes anew on each call, so results are compared by shape with
    // isEqualToPath and not by reference.
    QList<KLBezierPathRef> stored() {
        return GVCurvesFilter::curvesArrayForData(
            row(0)->filter()->valueForKey(QStringLiteral("inputCurvesData")).toByteArray());
    }
    void drag(GVCurvesView *view, QPointF from, const std::vector<QPointF> &to) {
        auto event = [view](ns::Event::Type t, QPointF p) {
            return ns::Event::mouseEvent(t, klConvertPointToWindow(view, p), 0, 0, view->window());
        };
        // The points are in the view's coordinates, and the list must not be empty because the
        // release happens at its last point. As with the slider, everything after the press is
        // queued beforehand.
        for (QPointF p : to)
            ns::EventTracker::shared().postEvent(event(ns::Event::LeftMouseDragged, p), false);
        ns::EventTracker::shared().postEvent(event(ns::Event::LeftMouseUp, to.back()), false);
        view->mouseDown(event(ns::Event::LeftMouseDown, from));
        endEvent();
    }
};

TEST_F(CurvesEditorTest, ADragCommitsOneStepAndTheViewShowsExactlyTheCommittedCurves) {
    add(QStringLiteral("GVCurvesFilter"));
    showPalette();
    GVZaredaCurvesViewController *editor = curves();
    ASSERT_TRUE(editor);
    GVCurvesView *view = editor->curvesView();
    // Kept as a reference, not a copy of the shape, so that the check after the drag can ask
    // whether the view still holds the same curve object.
    const KLBezierPathRef rgbBefore = view->rgbPath();
    const int steps = undo()->undoCount();
    // The identity curve passes through (128, 128), so the press there adds an anchor between the
    // two ends and the drag carries it along.
    drag(view, QPointF(128, 128), {QPointF(120, 150), QPointF(110, 170)});
    // The drag edits the curve object in place. A refresh from the filter in the middle would put
    // a newly decoded curve in the view, and the drag would go on with one that is no longer
    // shown.
    EXPECT_EQ(view->rgbPath(), rgbBefore) << "no refresh from the filter replaced the curve during the drag";
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    const QList<KLBezierPathRef> committed = stored();
    ASSERT_EQ(committed.size(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(view->rgbCurves()[c]->isEqualToPath(*committed[c])) << "channel " << c;
    // Index 1 is the anchor added by the press. It rests at the last dragged point, (110, 170),
    // not at the intermediate (120, 150).
    EXPECT_EQ(view->rgbPath()->locationForAnchorAtIndex(1), QPointF(110, 170));

    undo()->undo();
    endEvent();
    // Two anchors mean that the added one is gone and just the end points remain.
    EXPECT_EQ(view->rgbPath()->anchorCount(), 2u) << "undo puts the identity back into the view";
    EXPECT_EQ(undo()->undoCount(), steps);
    EXPECT_EQ(undo()->redoCount(), 1);
}

TEST_F(CurvesEditorTest, ResetThenOneUndoRestoresTheCurves) {
    add(QStringLiteral("GVCurvesFilter"));
    showPalette();
    GVZaredaCurvesViewController *editor = curves();
    ASSERT_TRUE(editor);
    drag(editor->curvesView(), QPointF(128, 128), {QPointF(100, 190)});
    const QList<KLBezierPathRef> edited = stored();
    // Counted after the drag, so that the reset has to account for one further step of its own.
    const int steps = undo()->undoCount();
    editor->resetFilter();
    endEvent();
    EXPECT_EQ(stored()[0]->anchorCount(), 2u);
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    endEvent();
    // One Undo takes back the reset and leaves the drag's curve standing, in the filter and, as
    // the next check shows, in the view.
    EXPECT_TRUE(stored()[0]->isEqualToPath(*edited[0]));
    EXPECT_TRUE(editor->curvesView()->rPath()->isEqualToPath(*edited[0]));
}

TEST_F(CurvesEditorTest, ChannelClicksChangeNothingAndARemovedRowNoLongerFollows) {
    add(QStringLiteral("GVCurvesFilter"));
    // Holding the shared pointer keeps the controller alive after the palette drops its rows.
    // Without it the raw editor pointer would dangle in the checks after loadFilterChain.
    std::shared_ptr<GVZaredaFilterViewController> kept = palette->filterControllers().front();
    auto *editor = dynamic_cast<GVZaredaCurvesViewController *>(kept.get());
    ASSERT_TRUE(editor);
    const QByteArray before = row(0)->filter()->valueForKey(QStringLiteral("inputCurvesData")).toByteArray();
    // Choosing a channel is a matter of the view alone, so the stored bytes have to stay
    // identical.
    editor->curvesView()->channelButtonDidClick(editor->curvesView()->gChannelButton());
    endEvent();
    EXPECT_EQ(row(0)->filter()->valueForKey(QStringLiteral("inputCurvesData")).toByteArray(), before);
    EXPECT_EQ(editor->observationCount(), 1u);
    palette->loadFilterChain(nullptr);
    EXPECT_EQ(editor->observationCount(), 0u);
    auto bent = GVCurvesFilter::basePath();
    // The point goes in on the diagonal and is then lifted to (60, 140). The curve has three
    // anchors, so if the view still followed the filter, the final count would be 3 instead of 2.
    bent->insertAnchorAtPoint(QPointF(60, 60), -1, 4);
    bent->moveAnchorAtIndex(1, QPointF(60, 140), true);
    kept->filter()->setValue(GVCurvesFilter::dataForCurvesArray({bent, bent, bent}),
                             QStringLiteral("inputCurvesData"));
    endEvent();
    EXPECT_EQ(editor->curvesView()->rgbPath()->anchorCount(), 2u);
}

TEST_F(CurvesEditorTest, TheHistogramFollowsRendersAtMostEveryFifthOfASecond) {
    add(QStringLiteral("GVCurvesFilter"));
    GVZaredaCurvesViewController *editor = curves();
    ASSERT_TRUE(editor);
    // With the clock under manual control the test decides when the delay has passed, and no real
    // waiting is involved. The assertion stands before this line, so a missing editor does not
    // leave the clock stopped.
    ns::AnimationClock::setManual(true);
    const ci::CIImagePtr first = ramp30to220(), latest = ramp30to220(8, 8);
    // The cache serves as a marker: it stays while the update is pending and is dropped when the
    // update runs.
    editor->curvesView()->setHistogramCache(first);
    editor->outputImageDidChange(first, 1);
    // A second render while an update is waiting does not start another one; it replaces the image
    // that the waiting update will use.
    editor->outputImageDidChange(latest, 1);
    EXPECT_TRUE(editor->waitingForUpdate());
    ns::AnimationClock::advance(0.1);
    EXPECT_TRUE(editor->curvesView()->histogramCache()) << "not before 0.2 seconds";
    // Brings the total to 0.21 seconds, just past the 0.2 second limit, so the waiting update
    // runs.
    ns::AnimationClock::advance(0.11);
    EXPECT_FALSE(editor->waitingForUpdate());
    EXPECT_FALSE(editor->curvesView()->histogramCache());
    EXPECT_EQ(editor->imageForHistogram(), latest);
    // The clock is shared, so it has to be handed back or later tests would find time standing
    // still.
    ns::AnimationClock::setManual(false);
}

// ---- Convolution ----

struct ConvolutionEditorTest : ToneEditorsTest {
    GVZaredaConvolutionViewController *convolution() {
        return dynamic_cast<GVZaredaConvolutionViewController *>(row(0));
    }
    // The 5 × 5 matrix is kept as one string of numbers separated by spaces, row by row.
    QString matrix() { return row(0)->filter()->valueForKey(QStringLiteral("inputMatrixString")).toString(); }
};

TEST_F(ConvolutionEditorTest, HorizontalEmbossWritesItsFourInputsUndoably) {
    add(QStringLiteral("GVConvolutionFilter"));
    GVZaredaConvolutionViewController *editor = convolution();
    ASSERT_TRUE(editor);
    ns::PopUpButton *menu = editor->presetsPopup();
    // The heading at index 0 counts as an item, which leaves 14 presets.
    ASSERT_EQ(menu->numberOfItems(), 15);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), QStringLiteral("Presets"));
    const QString identity = matrix();
    // "Presets" itself changes nothing.
    menu->selectItemAtIndex(0);
    editor->loadPreset();
    EXPECT_EQ(matrix(), identity);
    const int steps = undo()->undoCount();
    menu->selectItemAtIndex(9);
    ASSERT_EQ(menu->selectedItem()->title(), QStringLiteral("Horizontal Emboss"));
    editor->loadPreset();
    endEvent();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputBias")), 0.5);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputScale")), 1);
    const QStringList entries = matrix().split(QLatin1Char(' '));
    ASSERT_EQ(entries.size(), 25);
    // The index is row * 5 + column, counted from zero: row b, column 3 is 1 * 5 + 2 = 7, the same
    // index as in the grid of fields below.
    EXPECT_EQ(entries[1 * 5 + 2], QStringLiteral("-1")) << "row b, column 3";
    EXPECT_EQ(entries[3 * 5 + 2], QStringLiteral("1")) << "row d, column 3";
    EXPECT_EQ(editor->matrixFields()[7]->text(), QStringLiteral("-1")) << "the grid follows";
    EXPECT_EQ(editor->biasField()->text(), QStringLiteral("0.5"));
    // The preset changes several inputs, but choosing it has to count as one step.
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    endEvent();
    EXPECT_EQ(matrix(), identity);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputBias")), 0);
    EXPECT_EQ(editor->matrixFields()[7]->text(), QStringLiteral("0"));
}

TEST_F(ConvolutionEditorTest, FieldsWriteTheirShownWholeNumbersAndShortStringsLeaveTheRest) {
    add(QStringLiteral("GVConvolutionFilter"));
    GVZaredaConvolutionViewController *editor = convolution();
    ASSERT_TRUE(editor);
    auto fields = editor->matrixFields();
    ASSERT_EQ(fields.size(), 25u);
    // Names join the row letter and the column number: index 12 is 2 * 5 + 2, so row c, column 3,
    // the centre of the matrix.
    EXPECT_EQ(fields[12]->objectName(), QStringLiteral("c3"));
    // Clearing c3 (the identity's 1) writes 0 as the thirteenth number.
    type(fields[12], QString());
    EXPECT_EQ(matrix().split(QLatin1Char(' '))[12], QStringLiteral("0"));
    // A fraction is shown and written whole.
    type(fields[0], QStringLiteral("2.6"));
    EXPECT_EQ(fields[0]->text(), QStringLiteral("3"));
    EXPECT_EQ(matrix().split(QLatin1Char(' '))[0], QStringLiteral("3"));
    // Fewer than 25 numbers: the others keep their text.
    row(0)->filter()->setValue(QStringLiteral("5 6 7"), QStringLiteral("inputMatrixString"));
    // The fields follow a change of the filter at once; no end of the event is needed before
    // reading them.
    EXPECT_EQ(fields[0]->text(), QStringLiteral("5"));
    EXPECT_EQ(fields[2]->text(), QStringLiteral("7"));
    EXPECT_EQ(fields[3]->text(), QStringLiteral("0"));
    // Cleaned up, the editor hears no more.
    std::shared_ptr<GVZaredaFilterViewController> kept = palette->filterControllers().front();
    palette->loadFilterChain(nullptr);
    EXPECT_EQ(editor->observationCount(), 0u);
    kept->filter()->setValue(QStringLiteral("9 9 9"), QStringLiteral("inputMatrixString"));
    EXPECT_EQ(fields[0]->text(), QStringLiteral("5"));
}

// ---- Histogram row ----

TEST_F(ToneEditorsTest, TheHistogramFilterHasOneRowWithItsUndoableSwitch) {
    add(QStringLiteral("GVHistogramZaredaFilter"));
    ASSERT_TRUE(row(0));
    // The high fidelity input gets no row of its own; its switch is part of the histogram row.
    ASSERT_EQ(row(0)->attributeControllers().size(), 1u);
    auto *histogram = input<GVZaredaAttributeHistogramViewController>(0, QStringLiteral("gvhistogram"));
    ASSERT_TRUE(histogram);
    EXPECT_FALSE(histogram->highFidelityCheckbox()->isChecked());
    const int steps = undo()->undoCount();
    histogram->highFidelityCheckbox()->click();
    endEvent();
    EXPECT_TRUE(row(0)->filter()->valueForKey(QStringLiteral("inputHighFidelity")).toBool());
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    endEvent();
    // The box has to follow the undo, not just the stored value.
    EXPECT_FALSE(histogram->highFidelityCheckbox()->isChecked());
}

TEST_F(ToneEditorsTest, ABurstOfRendersRedrawsTheHistogramRowAtMostFiveTimesASecond) {
    add(QStringLiteral("GVHistogramZaredaFilter"));
    auto *histogram = input<GVZaredaAttributeHistogramViewController>(0, QStringLiteral("gvhistogram"));
    ASSERT_TRUE(histogram);
    ns::AnimationClock::setManual(true);
    ci::CIImagePtr last;
    // A render every 10 milliseconds for one second, through the entry as the chain sets its input.
    for (int i = 0; i < 100; ++i) {
        // The width cycles through 4 … 8, so neighbouring images differ in extent. The last one, i
        // = 99, is 8 × 3, and the extent check below tells it from the four renders before it.
        last = ramp30to220(4 + i % 5, 3);
        row(0)->filter()->setInputImage(last);
        ns::AnimationClock::advance(0.01);
    }
    // Longer than the 0.2 second interval, so an update still waiting after the last render gets
    // to run.
    ns::AnimationClock::advance(0.25);
    EXPECT_LE(histogram->histogramUpdates(), 5);
    // The lower bound matters as much as the upper one. If each render restarted the delay, the
    // burst would put the update off until its end and the count would be 1.
    EXPECT_GE(histogram->histogramUpdates(), 4);
    ASSERT_TRUE(histogram->histogramView()->hasInputImage());
    EXPECT_EQ(histogram->histogramView()->inputImage()->extent(), last->extent()) << "the latest image";
    // Once the update has run, the image held for it is released.
    EXPECT_FALSE(histogram->histogramUpdateImage());
    ns::AnimationClock::setManual(false);
}

} // namespace
