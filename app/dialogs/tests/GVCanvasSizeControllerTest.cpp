/*
 * Checks the canvas-size sheet from its opening values to the resized document. CanvasSizeFixture
 * sets the ruler unit the sheet opens in; the tests then enter sizes, pick an anchor and a fill,
 * press OK, and compare the canvas, the layer position, the pixels and the stored preferences. The
 * fill choice is carried from sheet to sheet in the user defaults, so the fixture removes those
 * keys when it ends.
 */
#include "DialogTestSupport.h"

#include "dialogs/GVCanvasSizeController.h"
#include "foundation/GVOpenObjects.h"

#include <QTest>
#include <array>

namespace {

struct CanvasSizeFixture : DocumentWindowFixture {
    ScopedPreference ruler;
    AlertRecorder alerts;
    explicit CanvasSizeFixture(qint64 rulerUnit, QSizeF size = QSizeF(1000, 800))
        : DocumentWindowFixture(size), ruler(QStringLiteral("rulerUnitsTag"), rulerUnit) {}
    // Without this, the fill stored by one test would be the starting choice of the next, and the
    // checks for missing keys would fail.
    ~CanvasSizeFixture() {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        for (const char *key : {"canvasResizeLastFillEnabled", "canvasResizeLastFillOptionTag",
                                "canvasResizeLastBackgroundColor"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
    }
    GVCanvasSizeController *open() {
        return GVCanvasSizeController::canvasSizeControllerWithDocument(*document);
    }
};

} // namespace

TEST(GVCanvasSizeController, OpensInTheRulerUnitWithTheOriginalSize) {
    CanvasSizeFixture f(1);
    f.document->resizeCanvas();
    QWidget *sheet = ns::attachedSheet(f.window());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "GVCanvasSizeController");
    // The sheet opened by the document's command has to end before the test opens its own on the
    // same window.
    ns::endSheet(sheet, ns::ModalResponseAbort);

    auto *c = f.open();
    // 1000 / 72 = 13.888…, shown as 13.89. The editable value must stay more exact than the label,
    // because 13.89 × 72 would come back as 1000.08 when the unit is switched to pixels below.
    EXPECT_EQ(c->originalWidthField()->text(), "13.89");
    EXPECT_EQ(c->originalHeightField()->text(), "11.11");
    EXPECT_NEAR(c->newWidth(), 1000.0 / 72, 1e-5);
    EXPECT_NEAR(c->newHeight(), 800.0 / 72, 1e-5);
    EXPECT_EQ(c->pixelsLabel()->text(), "1000 × 800 px, 800,000 pixels");
    EXPECT_TRUE(c->anchorButton(0)->isChecked());
    EXPECT_TRUE(c->moveCanvasGuides());
    choose(c->unitPopup(), 0);
    EXPECT_NEAR(c->newWidth(), 1000, 1e-3);
    EXPECT_NEAR(c->newHeight(), 800, 1e-3);
    EXPECT_EQ(c->originalWidthField()->text(), "1000");
    c->cancel();
    EXPECT_EQ(GVOpenObjectCount(c), 0);
}

TEST(GVCanvasSizeController, AnchorsPassTheirCodes) {
    // The canvas grows by 200 both ways for each anchor. The expected shift comes from the
    // document's own function, so this checks that the button's code reaches the document
    // unchanged, not the arithmetic of the shift.
    for (int anchor : {1, 0, 8}) {
        CanvasSizeFixture f(0);
        auto *c = f.open();
        commit(c->newWidthField(), 1200);
        commit(c->newHeightField(), 1000);
        c->anchorButton(anchor)->click();
        EXPECT_EQ(c->selectedAnchor(), anchor);
        c->ok(c->okButton());
        EXPECT_EQ(f.document->canvasSize(), QSizeF(1200, 1000));
        const QPointF expected = GVDocument::layerShiftForAnchor(anchor, 200, 200);
        EXPECT_EQ(f.layer->frame().topLeft(), expected) << anchor;
        EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
    }
}

TEST(GVCanvasSizeController, FillColoursByTag) {
    {
        CanvasSizeFixture f(0);
        auto *c = f.open();
        c->fillCheckbox()->setChecked(true);
        choose(c->fillColorOptionsPopupButton(), 4);
        EXPECT_EQ(c->fillColorWell()->color(), QColor(Qt::black));
        commit(c->newHeightField(), 900);
        // Rows 800 to 899 are new, so row 895 below must be filled, while row 10 belongs to the
        // old area.
        c->anchorButton(2)->click(); // upper middle: the new row is at the bottom
        c->ok(c->okButton());
        EXPECT_EQ(f.document->canvasSize(), QSizeF(1000, 900));
        // The new bottom rows of the bitmap bottom layer are black, the old area stays transparent.
        const cg::ImageRef pixels = f.document->newCGImage();
        ASSERT_TRUE(pixels);
        // Four bytes per pixel, so this is the eleventh pixel of the row; opaque black reads 0, 0,
        // 0, 255.
        const uint8_t *bottom = pixels->constScanLine(895) + 10 * 4;
        EXPECT_EQ((std::array<int, 4>{bottom[0], bottom[1], bottom[2], bottom[3]}),
                  (std::array<int, 4>{0, 0, 0, 255}));
        const uint8_t *top = pixels->constScanLine(10) + 10 * 4;
        EXPECT_EQ(top[3], 0);
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        EXPECT_TRUE(defaults.boolForKey("canvasResizeLastFillEnabled"));
        EXPECT_EQ(defaults.integerForKey("canvasResizeLastFillOptionTag"), 4);
    }
    {
        CanvasSizeFixture f(0);
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        auto *c = f.open();
        c->fillCheckbox()->setChecked(false);
        EXPECT_FALSE(c->fillColorWell()->isEnabled());
        commit(c->newWidthField(), 1100);
        c->ok(c->okButton());
        // A valid object shows that false was really stored, not just that the key is missing.
        // With the fill off, neither its option nor its colour may be written.
        EXPECT_TRUE(defaults.objectForKey("canvasResizeLastFillEnabled").isValid());
        EXPECT_FALSE(defaults.boolForKey("canvasResizeLastFillEnabled"));
        EXPECT_FALSE(defaults.objectForKey("canvasResizeLastFillOptionTag").isValid());
        EXPECT_FALSE(defaults.objectForKey("canvasResizeLastBackgroundColor").isValid());
    }
}

TEST(GVCanvasSizeController, APickedColourIsTheCustomColourOfTheNextSheet) {
    CanvasSizeFixture f(0);
    auto *c = f.open();
    c->fillCheckbox()->setChecked(true);
    // Starts from another tag, so the jump to 0 caused by clicking the well can be seen.
    choose(c->fillColorOptionsPopupButton(), 6);
    QTest::mouseClick(c->fillColorWell(), Qt::LeftButton);
    EXPECT_EQ(c->fillColorOptionsPopupButton()->selectedTag(), 0);
    // Taken before the colour changes; a different cache key afterwards shows that the menu item
    // got a new picture.
    const QIcon before = c->fillColorOptionsPopupButton()->popUpMenu()->itemWithTag(0)->image();
    c->fillColorWell()->setColor(QColor(255, 0, 0)); // what the picker does
    EXPECT_EQ(c->lastCustomColor(), QColor(255, 0, 0));
    EXPECT_NE(c->fillColorOptionsPopupButton()->popUpMenu()->itemWithTag(0)->image().cacheKey(),
              before.cacheKey());
    commit(c->newWidthField(), 1001);
    c->ok(c->okButton());
    // The colour panel is shared by the process, so it is closed before the next sheet opens.
    ns::ColorPanel::sharedColorPanel()->close();

    auto *next = f.open();
    EXPECT_EQ(next->fillColorOptionsPopupButton()->selectedTag(), 0);
    EXPECT_EQ(next->fillColorWell()->color().rgb(), QColor(255, 0, 0).rgb());
    // Tag 3 shows the custom colour.
    choose(next->fillColorOptionsPopupButton(), 3);
    EXPECT_EQ(next->fillColorWell()->color().rgb(), QColor(255, 0, 0).rgb());
    next->cancel();
}

TEST(GVCanvasSizeController, BigCanvasesAskEvenWhenAlreadyLargerAndOKRunsOnce) {
    CanvasSizeFixture f(0, QSizeF(9000, 9000));
    auto *c = f.open();
    // 8000 × 8000 is smaller than the present canvas, yet still large enough to need the question.
    commit(c->newWidthField(), 8000);
    commit(c->newHeightField(), 8000);
    // The planned answer is used up by the first alert and refuses, so the sheet stays open. The
    // next alert finds no plan and gets the first button, which goes ahead.
    f.alerts.answers = {KLAlert::SecondButtonReturn};
    c->ok(c->okButton());
    EXPECT_EQ(f.alerts.seen.size(), 1u);
    EXPECT_EQ(f.document->canvasSize(), QSizeF(9000, 9000));
    EXPECT_FALSE(c->finished());
    c->ok(c->okButton());
    // A second OK on a finished sheet must neither ask nor resize again, so the alert count stays
    // at 2.
    c->ok(c->okButton());
    EXPECT_EQ(f.alerts.seen.size(), 2u);
    EXPECT_EQ(f.document->canvasSize(), QSizeF(8000, 8000));
    EXPECT_TRUE(f.document->undoManager()->canUndo());
    f.document->undoManager()->undo();
    EXPECT_EQ(f.document->canvasSize(), QSizeF(9000, 9000));
}
