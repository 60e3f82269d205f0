// The brush widgets: the picker tile (what it shows for large brushes and for the eraser, and that
// Ctrl-click opens the designer), and the size slider's outline cursor while it is dragged (the size
// turned back through the binding's transformer, the pencil's square outline and its one
// notification at the release).

#include "BrushesWindowTestSupport.h"

#include "brushes/GVBrushPaletteViewController.h"
#include "brushes/GVBrushToolPaletteViewControllers.h"
#include "brushes/GVBrushWidgets.h"
#include "foundation/KLValueTransformers.h"
#include "ns/Binding.h"
#include "shell/GVAppDelegate.h"
#include "window/GVBrushCursor.h"

#include <gtest/gtest.h>

using namespace brushes_test;

namespace {

// How many pixels of the tile are dark (the stroke on a light tile) or light (on a dark tile).
int countWhere(const QImage &image, const std::function<bool(const QColor &)> &test) {
    // The two outermost pixels on each side are skipped, so the tile's edge does not count. For a
    // tile of 125 by 32 that leaves 121 by 28, or 3388 pixels.
    int n = 0;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (test(image.pixelColor(x, y))) ++n;
    return n;
}

} // namespace

TEST(GVBrushPickerButton, WithoutASelectorOrAPaletteItDrawsNothing) {
    Fixture f;
    GVBrushPickerButton button;
    button.resize(125, 32);
    EXPECT_EQ(button.brush(), nullptr);
    // Blank means fully transparent: a single pixel with some alpha inside the margin is enough to
    // fail.
    const auto blank = [](const QImage &image) {
        return countWhere(image, [](const QColor &c) { return c.alpha() > 0; }) == 0;
    };
    EXPECT_TRUE(blank(button.renderedTile()));
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    button.setBrushDesignerSelector(QStringLiteral("paintBrush"));
    designer->paintBrush()->setBrushToolTag(26);
    // The selector is a name that the button looks up on the shared designer, so it returns the
    // designer's own brush object and not a copy.
    EXPECT_EQ(button.brush(), designer->paintBrush());
    EXPECT_TRUE(blank(button.renderedTile())) << "no palette: nothing drawn";
    // With the palette the brush is relabelled with its selected tool.
    button.setPaletteController(f.palette);
    f.palette->setSelectedToolTag(30);
    // The brush was given tag 26 above. Asking the button for it is expected to show the palette's
    // current tool, so brush() can change the designer's brush and is not a plain getter.
    EXPECT_EQ(button.brush()->brushToolTag(), 30);
    f.palette->setSelectedToolTag(26);
    EXPECT_FALSE(blank(button.renderedTile()));
}

TEST(GVBrushPickerButton, ABigBrushShowsTheStrokeOfAFiftyPixelOneAndTheEraserADarkInvertedTile) {
    Fixture f;
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    GVBrushPickerButton button;
    button.resize(125, 32);
    button.setPaletteController(f.palette);
    button.setBrushDesignerSelector(QStringLiteral("paintBrush"));
    designer->paintBrush()->setBrushSize(300);
    // The preview is rebuilt by hand after each size change and before the tile is rendered, so
    // each picture shows the size just set.
    designer->paintBrush()->updateWidePreview();
    const QImage big = button.renderedTile();
    designer->paintBrush()->setBrushSize(50);
    designer->paintBrush()->updateWidePreview();
    const QImage fifty = button.renderedTile();
    // The two tiles must match pixel for pixel: 300 is drawn as though it were 50. The size of 6
    // below lies under that cap and has to look different.
    EXPECT_EQ(big, fifty);
    designer->paintBrush()->setBrushSize(6);
    designer->paintBrush()->updateWidePreview();
    const QImage thin = button.renderedTile();
    EXPECT_NE(thin, fifty) << "a small brush shows a thinner stroke";
    // value() is the largest of the three colour channels, so below 80 means dark in all of them.
    // Pixels between 80 and 200, such as blended edges, count as neither dark nor light.
    const int darkOnLight = countWhere(thin, [](const QColor &c) { return c.value() < 80; });
    const int lightOnLight = countWhere(thin, [](const QColor &c) { return c.value() > 200; });
    EXPECT_GT(darkOnLight, 150) << "a dark stroke";
    EXPECT_GT(lightOnLight, darkOnLight) << "on a light tile";
    EXPECT_FALSE(button.showsDarkTile());

    GVBrushPickerButton eraser;
    eraser.resize(125, 32);
    eraser.setPaletteController(f.palette);
    eraser.setBrushDesignerSelector(QStringLiteral("eraseBrush"));
    designer->eraseBrush()->setBrushSize(6);
    designer->eraseBrush()->updateWidePreview();
    // Nothing has called setIsEraser on this button. Being bound to the erase brush is enough to
    // make its tile dark.
    EXPECT_TRUE(eraser.showsDarkTile()) << "the erase mode";
    const QImage dark = eraser.renderedTile();
    const int lightOnDark = countWhere(dark, [](const QColor &c) { return c.value() > 200; });
    // The limit is 140 here instead of 80, so a tile of medium dark grey still counts as dark.
    const int darkOnDark = countWhere(dark, [](const QColor &c) { return c.value() < 140; });
    EXPECT_GT(lightOnDark, 150) << "a light (inverted) stroke";
    EXPECT_GT(darkOnDark, lightOnDark) << "on a dark tile";
    // The flag alone makes any brush dark.
    button.setIsEraser(true);
    // This button is still bound to the paint brush, which gave a light tile before the flag was
    // set.
    EXPECT_TRUE(button.showsDarkTile());
}

TEST(GVBrushPickerButton, CtrlClickOpensTheDesigner) {
    Fixture f;
    auto &hooks = GVAppDelegate::hooks();
    // The hooks belong to the whole application, so the old one is kept and put back at the end.
    // The replacement refers to the local counter and must not outlive this test.
    const auto saved = hooks.showBrushDesigner;
    int shown = 0;
    hooks.showBrushDesigner = [&] { ++shown; };
    GVBrushPickerButton button;
    button.resize(125, 32);
    button.setPaletteController(f.palette);
    button.setBrushDesignerSelector(QStringLiteral("paintBrush"));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, Qt::ControlModifier, QPoint(60, 16));
    EXPECT_EQ(shown, 1);
    hooks.showBrushDesigner = saved;
}

TEST(GVBrushSizeSlider, ADragShowsTheOutlineOfTheTransformedBackSize) {
    Fixture f;
    // The binding names its transformer by a string, so the transformers are registered before the
    // bind call that uses the name.
    KLRegisterValueTransformers();
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    GVBrushSizeSlider slider;
    slider.setMinValue(1);
    slider.setMaxValue(351);
    slider.resize(300, 24);
    ns::BindingOptions scaled;
    scaled.valueTransformerName = QStringLiteral("KLExponentialTransformer");
    // From here on the slider holds the transformed size while the brush holds the real one. A
    // drag changes the slider's position, and the binding writes the value transformed back into
    // paintBrush.brushSize.
    ns::bind(&slider, ns::ValueBinding, designer, QStringLiteral("paintBrush.brushSize"), scaled);
    double zoom = 2;
    slider.cursorScaleForBrushSizeSlider = [&] { return zoom; };
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    // The depth is taken before the press, so the checks hold whatever cursors other code has
    // already pushed.
    const int depth = ns::Cursor::stackDepth();
    // Pressing on the middle of the knob starts a drag from where it stands.
    const QPoint knob = slider.cell()->knobRect().center().toPoint();
    QTest::mousePress(&slider, Qt::LeftButton, {}, knob);
    ASSERT_TRUE(slider.currentCursor());
    EXPECT_EQ(ns::Cursor::stackDepth(), depth + 1) << "the outline is the pointer while dragging";
    for (int dx = 20; dx <= 160; dx += 20)
        QTest::mouseMove(&slider, knob + QPoint(dx, 0));
    const double size = designer->paintBrush()->brushSize();
    KLExponentialTransformer transformer;
    // The slider's position is turned back here with a transformer of the test's own. Both sides
    // should do the same arithmetic, hence the very small tolerance.
    EXPECT_NEAR(slider.currentCursorBrushSize(),
                transformer.reverseTransformedValue(slider.doubleValue()).toDouble(), 1e-9);
    // The looser tolerance leaves room for the brush's setter, which ignores changes as small as
    // 5e-7, so the stored size may trail the cursor's by that much.
    EXPECT_NEAR(slider.currentCursorBrushSize(), size, 1e-6) << "the size the brush takes";
    // Tells the size apart from the raw slider value, which a cursor that skipped the transformer
    // would use.
    EXPECT_GT(size, 30) << "not the slider's own position";
    // Built with the size the brush ended up with and the zoom of 2 from the callback, so the
    // cursor has to follow both. The last argument selects the square outline and is false for
    // this brush.
    const auto expected =
        GVToolPaletteController::cursorWithBrushSize(size, zoom, slider.devicePixelRatioF(), false, false);
    EXPECT_EQ(slider.currentCursor()->name(), expected->name());
    // Released at the point of the last move, so the release itself does not shift the value.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, knob + QPoint(160, 0));
    EXPECT_FALSE(slider.currentCursor());
    EXPECT_EQ(ns::Cursor::stackDepth(), depth);
    // The designer is shared and the slider is local, so the binding between them is undone before
    // the slider goes away.
    ns::unbind(&slider, ns::ValueBinding);
}

TEST(GVBrushSizeSlider, ThePencilsSliderShowsASquareAndPostsOnceAtTheRelease) {
    Fixture f;
    GVBrushSizeSlider slider;
    // Tag 2 is what makes this slider act as the pencil's: a square outline, and a single post at
    // the release.
    slider.setTag(2);
    slider.resize(240, 24);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    int posted = 0;
    auto &center = ns::NotificationCenter::defaultCenter();
    // Passing no object means posts from any sender count, since this slider is not bound to a
    // brush. The scoped observer ends with the test, before the counter it refers to.
    ns::ScopedObserver observer(
        center, center.addObserverForName(GVBrushState::AttributeDidChangeNotification, nullptr,
                                          [&](const ns::Notification &) { ++posted; }));
    // The value is set before the knob's rectangle is read, because the knob moves with it.
    slider.setDoubleValue(20);
    const QPoint knob = slider.cell()->knobRect().center().toPoint();
    QTest::mousePress(&slider, Qt::LeftButton, {}, knob);
    for (int dx = 10; dx <= 90; dx += 10)
        QTest::mouseMove(&slider, knob + QPoint(dx, 0));
    EXPECT_EQ(posted, 0) << "nothing while dragging";
    ASSERT_TRUE(slider.currentCursor());
    const double size = slider.currentCursorBrushSize();
    EXPECT_NEAR(size, slider.doubleValue(), 1e-9) << "no transformer: the value itself";
    // The zoom is 1 because no scale callback was set on this slider.
    const auto square =
        GVToolPaletteController::cursorWithBrushSize(size, 1, slider.devicePixelRatioF(), false, true);
    const auto round =
        GVToolPaletteController::cursorWithBrushSize(size, 1, slider.devicePixelRatioF(), false, false);
    EXPECT_EQ(slider.currentCursor()->image().toImage(), square->image().toImage());
    // Shows that the two outlines really differ at this size. Without it, the match with the
    // square one above would prove little.
    EXPECT_NE(square->image().toImage(), round->image().toImage());
    EXPECT_GT(size, 40) << "the drag moved the value";
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, knob + QPoint(90, 0));
    // Checked straight after the release with no waiting, so the post has to happen while the
    // release is handled.
    EXPECT_EQ(posted, 1);
}

TEST(GVPencilPalette, DraggingThePencilSizePostsOnceShortlyAfterTheDrag) {
    Fixture f;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // Written before the palette is created, so that its slider and field start from 10, as
    // checked below.
    defaults.setDouble(10, QStringLiteral("pixelBrushSize"));
    ASSERT_TRUE(GVPaletteViewController::hasPaletteClass(QStringLiteral("GVPencilPaletteViewController")));
    // The smart pointer owns the controller. The cast pointer below only borrows it and is valid
    // as long as base is.
    std::unique_ptr<GVPaletteViewController> base(GVPaletteViewController::paletteViewControllerWithDocument(
        QStringLiteral("GVPencilPaletteViewController"), nullptr));
    auto *palette = dynamic_cast<GVPencilPaletteViewController *>(base.get());
    ASSERT_TRUE(palette);
    QWidget *root = palette->view();
    root->resize(320, 120);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    GVBrushSizeSlider *slider = palette->sizeSlider();
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 10);
    EXPECT_DOUBLE_EQ(palette->pencilSizeField()->value(), 10);
    int posted = 0;
    auto &center = ns::NotificationCenter::defaultCenter();
    ns::ScopedObserver observer(
        center, center.addObserverForName(GVBrushState::AttributeDidChangeNotification, nullptr,
                                          [&](const ns::Notification &) { ++posted; }));
    const QPoint knob = slider->cell()->knobRect().center().toPoint();
    QTest::mousePress(slider, Qt::LeftButton, {}, knob);
    ASSERT_TRUE(slider->currentCursor());
    // Compared right after the press and before any movement, so the outline has to be there from
    // the start of the drag.
    const auto square = GVToolPaletteController::cursorWithBrushSize(
        slider->currentCursorBrushSize(), 1, slider->devicePixelRatioF(), false, true);
    EXPECT_EQ(slider->currentCursor()->image().toImage(), square->image().toImage()) << "a square outline";
    for (int dx = 10; dx <= 80; dx += 10)
        QTest::mouseMove(slider, knob + QPoint(dx, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, knob + QPoint(80, 0));
    // The preference started at 10, so a value above 15 can only come from the drag.
    EXPECT_GT(defaults.doubleForKey(QStringLiteral("pixelBrushSize")), 15) << "the drag set the preference";
    EXPECT_NEAR(palette->pencilSizeField()->value(), defaults.doubleForKey(QStringLiteral("pixelBrushSize")),
                0.5);
    // The pencil's palette posts later than the bare slider in the test above: even after the
    // release nothing has been sent, and the post needs the event loop to run.
    EXPECT_EQ(posted, 0) << "not during the drag";
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted > 0; }, 5000));
    // The wait above ends at the first post. These further 300 ms give a second one time to
    // arrive, so the count of one covers the whole drag.
    QTest::qWait(300);
    EXPECT_EQ(posted, 1) << "one notification for the whole drag";
    palette->jettison();
    defaults.removeObjectForKey(QStringLiteral("pixelBrushSize"));
    defaults.removeObjectForKey(QStringLiteral("pencilCGBlendMode"));
}

TEST(GVBrushPalette, EditingALayerMaskForcesTheBlendPopUpToNormalAndDisablesIt) {
    Fixture f;
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // Any mode other than 0 would do: the pop-up must have something to lose when the mask is
    // selected and to return to afterwards.
    designer->paintBrush()->setCompositeMode(1);
    std::unique_ptr<GVPaletteViewController> base(GVPaletteViewController::paletteViewControllerWithDocument(
        QStringLiteral("GVBrushPaletteViewController"), f.document));
    auto *palette = dynamic_cast<GVBrushPaletteViewController *>(base.get());
    ASSERT_TRUE(palette);
    // Called for its effect and not its result: the view is built before the pop-up is fetched and
    // updated.
    palette->view();
    ns::PopUpButton *blend = palette->brushBlendingPopUpButton();
    palette->updateBlendMode();
    EXPECT_EQ(blend->selectedTag(), 1);
    EXPECT_TRUE(blend->isEnabled());
    f.layer->addMask();
    // Adding the mask and selecting it are separate steps, and it is the selected mask that the
    // pop-up should react to.
    f.layer->setMaskIsSelected(true);
    palette->updateBlendMode();
    EXPECT_EQ(blend->selectedTag(), 0) << "Normal on the mask";
    EXPECT_FALSE(blend->isEnabled());
    // The forced Normal is only what the pop-up shows. Writing it to the brush would lose the
    // user's choice, and the return to 1 below would fail.
    EXPECT_EQ(designer->paintBrush()->compositeMode(), 1) << "the brush keeps its own mode";
    // Back on the layer (the selection change alone is enough to update the pop-up).
    f.layer->setMaskIsSelected(false);
    // updateBlendMode is deliberately not called this time. Running the pending events gives the
    // palette the chance to react to the selection change by itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(blend->selectedTag(), 1);
    EXPECT_TRUE(blend->isEnabled());
    // The brush belongs to the shared designer, so its mode is set back to Normal before the test
    // ends.
    designer->paintBrush()->setCompositeMode(0);
    palette->jettison();
}
