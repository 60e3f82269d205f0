// The flood-fill and gradient palettes on the real window: the blend pop-ups and their preferences,
// the gradient pop-up following the selected layer, the type buttons and flipping a gradient on the
// palette and on the selected graphics of a shape layer (a stand-in layer, a real rectangle).

#include "CropTestSupport.h"

#include "filters/GVGradientConfig.h"
#include "graphics/GVBoxedShape.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "tools/GVFillPaletteViewControllers.h"
#include "window/GVWindowServices.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Overrides nothing but the layer type, which is enough for the document to treat it as its
// current shape layer. It holds no graphics; a test that needs some supplies them through the
// window services.
class StandInShapeLayer : public GVLayer {
public:
    int layerType() const override { return ShapeLayerType; }
};

// The middle stop sits off centre on purpose. Reversing only the colours leaves the locations at
// 0, 0.3 and 1, whereas mirroring the whole gradient would give 0, 0.7 and 1, so a test can tell
// the two apart.
std::shared_ptr<GVGradientConfig> threeStops() {
    auto config = GVGradientConfig::gradientConfig();
    config->addColor(cg::Color::rgb(1, 0, 0), 0);
    config->addColor(cg::Color::rgb(0, 1, 0), 0.3);
    config->addColor(cg::Color::rgb(0, 0, 1), 1);
    return config;
}

// The destructor clears the preferences these tests write, so a blend mode or gradient type chosen
// in one test doesn't become the starting value of the next.
struct FillPaletteWindow : AccessoryWindow {
    FillPaletteWindow() : AccessoryWindow(QSize(200, 150)) {}
    ~FillPaletteWindow() {
        for (const char *key : {"floodFillBlendMode", "gradientBlendMode", "gradientType"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    // Choosing the tool is what brings its palette into being, and the spin leaves time for that.
    // The result is null if the palette doesn't exist or has another type, so callers assert it
    // before use.
    template <class T> T *paletteFor(qint64 tool, GVToolPaletteController::Palette which) {
        palette->setSelectedToolTag(tool);
        spin(3);
        return qobject_cast<T *>(palette->paletteIfExists(which));
    }
};

// A tag of the pop-up other than its first item's (a real mode, not a separator).
qint64 someOtherTag(ns::PopUpButton *button) {
    // Searches from the end so the result is far from the first item. Requiring a tag above 0
    // skips separators, and 0 is returned when nothing fits, which the first test checks for.
    for (int i = button->numberOfItems() - 1; i >= 0; --i)
        if (const qint64 tag = button->itemAtIndex(i)->tag(); tag > 0 && i > 0) return tag;
    return 0;
}

} // namespace

TEST(GVFillPalettes, TheBlendPopUpsShowAndWriteTheirPreferences) {
    FillPaletteWindow w;
    auto *flood =
        w.paletteFor<GVFloodFillPaletteViewController>(12, GVToolPaletteController::Palette::FloodFill);
    ASSERT_TRUE(flood && flood->blendModePopupButton());
    ns::PopUpButton *button = flood->blendModePopupButton();
    const qint64 tag = someOtherTag(button);
    ASSERT_GT(tag, 0);
    // First direction: the preference changes and the pop-up must follow without being told. The
    // tag differs from the first item's, so a pop-up that ignored the change would be noticed.
    ns::UserDefaults::standardUserDefaults().setInteger(tag, QStringLiteral("floodFillBlendMode"));
    w.spin(2);
    EXPECT_EQ(button->selectedTag(), tag) << "the pop-up follows the preference";
    // Second direction: selecting the first item must write its tag over the one just stored. The
    // index is looked up by tag, the way a stored mode is matched to its item.
    button->selectItemAtIndex(button->indexOfItemWithTag(button->itemAtIndex(0)->tag()));
    w.spin(2);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("floodFillBlendMode")),
              button->itemAtIndex(0)->tag())
        << "the chosen item is written back";

    auto *gradient =
        w.paletteFor<GVGradientPaletteViewController>(14, GVToolPaletteController::Palette::Gradient);
    ASSERT_TRUE(gradient && gradient->gradientBlendModeButton());
    const qint64 gradientTag = someOtherTag(gradient->gradientBlendModeButton());
    // For the gradient pop-up only the direction from preference to button is tested.
    ns::UserDefaults::standardUserDefaults().setInteger(gradientTag, QStringLiteral("gradientBlendMode"));
    w.spin(2);
    EXPECT_EQ(gradient->gradientBlendModeButton()->selectedTag(), gradientTag);
}

TEST(GVFillPalettes, TheGradientBlendPopUpAnswersOnlyBitmapLayersAndMasks) {
    {
        // No document: offered.
        GVGradientPaletteViewController alone;
        // The view is requested before the button is looked at, as no window is there to do so.
        alone.view();
        EXPECT_TRUE(alone.gradientBlendModeButton()->isEnabled());
    }
    FillPaletteWindow w;
    auto *gradient =
        w.paletteFor<GVGradientPaletteViewController>(14, GVToolPaletteController::Palette::Gradient);
    ASSERT_TRUE(gradient);
    EXPECT_TRUE(gradient->gradientBlendModeButton()->isEnabled()) << "a bitmap layer is selected";
    // Only the document's selection changes here. The palette isn't called directly, so it has to
    // notice the new layer by itself during the spin.
    auto shape = std::make_shared<StandInShapeLayer>();
    w.document->baseGroup()->addLayer(shape);
    w.document->selectLayer(shape);
    w.spin(2);
    EXPECT_FALSE(gradient->gradientBlendModeButton()->isEnabled()) << "a shape layer is selected";
    // Going back to the bitmap layer shows that the pop-up is enabled again and not just switched
    // off once.
    w.document->selectLayer(w.layer);
    w.spin(2);
    EXPECT_TRUE(gradient->gradientBlendModeButton()->isEnabled());
}

TEST(GVFillPalettes, FlippingReversesTheColoursOnThePaletteAndTheSelectedGraphics) {
    FillPaletteWindow w;
    auto *gradient =
        w.paletteFor<GVGradientPaletteViewController>(14, GVToolPaletteController::Palette::Gradient);
    ASSERT_TRUE(gradient);
    auto shape = std::make_shared<StandInShapeLayer>();
    w.document->baseGroup()->addLayer(shape);
    w.document->selectLayer(shape);
    auto graphic = std::make_shared<GVRectangle>();
    graphic->setBounds(QRectF(0, 0, 100, 40));
    // Replaces the shared lookup of selected graphics, which gives this one rectangle for whatever
    // layer is asked about. The lambda holds its own reference to the rectangle. The service
    // outlives this test's window, so the lookup is cleared at the end.
    GVWindowServices::shared().selectedGraphicsOfLayer = [graphic](const GVLayer &) {
        return GVSelectedGraphics{graphic};
    };
    // Without a current shape layer, flipping would have no graphics to reach and the checks below
    // would prove nothing.
    ASSERT_TRUE(w.document->currentShapeLayer());

    // The second argument decides whether the selected graphics receive the gradient as well. With
    // false only the palette takes it.
    gradient->setGradientConfig(threeStops(), false);
    EXPECT_FALSE(graphic->gradientConfig()) << "without the shapes flag the graphics keep theirs";
    // Flipping does reach the graphics, with no flag to pass. Red, green, blue becomes blue,
    // green, red.
    gradient->flipGradient();
    const auto colors = gradient->gradientConfig()->colors();
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0].toQColor(), QColor(0, 0, 255));
    EXPECT_EQ(colors[2].toQColor(), QColor(255, 0, 0));
    EXPECT_EQ(gradient->gradientConfig()->locations(), (std::vector<double>{0, 0.3, 1})) << "locations stay";
    ASSERT_TRUE(graphic->gradientConfig());
    EXPECT_EQ(graphic->gradientConfig()->colors()[0].toQColor(), QColor(0, 0, 255));
    // The points come from the graphic's bounds of 100 × 40, so the line runs from x 0 to x 100
    // and not over some fixed length.
    EXPECT_EQ(graphic->gradientConfig()->startPoint(), QPointF(0, 0));
    EXPECT_EQ(graphic->gradientConfig()->endPoint(), QPointF(100, 0))
        << "linear: the graphic's left to right edge";

    // A radial gradient is centred on the graphic with half its width as radius.
    auto radial = threeStops();
    radial->setGradientType(1);
    gradient->setGradientConfig(radial, true);
    // The middle of the 100 × 40 bounds is (50, 20), and the radius is 100 / 2 = 50, taken from
    // the width although the height is smaller.
    EXPECT_EQ(graphic->gradientConfig()->startPoint(), QPointF(50, 20));
    EXPECT_EQ(graphic->gradientConfig()->radius(), 50);
    // Besides reaching the graphic, the type of the new gradient also moves to the palette's
    // buttons and to the stored preference.
    EXPECT_TRUE(gradient->gradientRadialButton()->isChecked());
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("gradientType")), 1);

    // An edit in the editor keeps the graphic's own points.
    graphic->gradientConfig()->setStartPoint(QPointF(7, 8));
    gradient->gradientPreviewDidChangeWithGradientConfig(threeStops());
    EXPECT_EQ(graphic->gradientConfig()->startPoint(), QPointF(7, 8));

    // The swap command and the gradient the window hands the gradient tool.
    gradient->swapGradientType();
    EXPECT_TRUE(gradient->gradientLinearButton()->isChecked());
    // This asks the window's controller and not the palette, to check that the tool receives the
    // same three stops together with the type just swapped.
    auto forTool = w.controller->gradientConfig();
    ASSERT_TRUE(forTool);
    EXPECT_EQ(forTool->colors().size(), 3u);
    EXPECT_EQ(forTool->gradientType(), 0);
    // Puts the shared service back, so later tests don't get this rectangle as a selection, and
    // releases the lambda's reference to it.
    GVWindowServices::shared().selectedGraphicsOfLayer = nullptr;
}

TEST(GVFillPalettes, TheGradientPaletteHostsTheEditorAndThePresetGrid) {
    FillPaletteWindow w;
    auto *gradient =
        w.paletteFor<GVGradientPaletteViewController>(14, GVToolPaletteController::Palette::Gradient);
    ASSERT_TRUE(gradient && gradient->gradientPreview() && gradient->gradientPresetGridView());
    GVGradientPreview *preview = gradient->gradientPreview();
    GVGradientPresetGridView *grid = gradient->gradientPresetGridView();
    // The two links work in opposite directions: the editor reports its edits to the palette as
    // its delegate, and the grid reaches the palette to hand over a chosen preset.
    EXPECT_EQ(preview->gradientPreviewDelegate(), gradient);
    EXPECT_EQ(grid->paletteViewController(), gradient);
    // Visibility is asked relative to the palette's view, so the answer doesn't depend on whether
    // the window itself is on screen.
    EXPECT_TRUE(grid->isVisibleTo(gradient->view()));

    // The grid reads and writes a preset file of the test.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Gradients.plist"));
    auto twoStops = GVGradientConfig::gradientConfig();
    twoStops->addColor(cg::Color::rgb(1, 1, 0), 0);
    twoStops->addColor(cg::Color::rgb(0, 0, 1), 1);
    ASSERT_TRUE(GVGradientConfig::writePresetDictionaries(
        {twoStops->propertyListRepresentationIncludeColorSpace(true)}, path));
    grid->setGradientConfigsPath(path);
    ASSERT_EQ(grid->configs().size(), 1);

    // A press on the preset: it becomes the palette's gradient, in the editor too.
    gradient->setGradientConfig(threeStops(), false);
    // The centre of the swatch is taken from the grid's own layout, which keeps the click on
    // target if the swatch size changes.
    const QPointF first = grid->frameForSwatchAtIndex(0).center();
    QTest::mouseClick(grid, Qt::LeftButton, {}, first.toPoint());
    ASSERT_TRUE(gradient->gradientConfig());
    EXPECT_EQ(gradient->gradientConfig()->colors().size(), 2u);
    EXPECT_EQ(preview->gradientConfig(), gradient->gradientConfig());
    EXPECT_EQ(gradient->gradientConfig()->colors().front().toQColor(), QColor(255, 255, 0));

    // The editor's context menu adds the palette's gradient to the grid and the file.
    gradient->setGradientConfig(threeStops(), false);
    QMenu *menu = preview->contextMenu();
    ASSERT_TRUE(menu && !menu->actions().isEmpty());
    QAction *add = menu->actions().first();
    EXPECT_EQ(add->text(), QStringLiteral("Add Current Gradient"));
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
    ASSERT_EQ(grid->configs().size(), 2);
    // The grid's list and the file are counted separately, since adding has to update both.
    EXPECT_EQ(GVGradientConfig::presetDictionaries(path).size(), 2);
    // The new entry follows the existing one, at index 1. Rebuilding a gradient from its
    // dictionary shows that what was stored can be read back with all three stops.
    auto added = GVGradientConfig::gradientConfigWithDictionary(grid->configs().at(1).toMap(), nullptr);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->colors().size(), 3u);
}
