/*
 * Checks the blend mode pop-up and the opacity and blend controls of the layers area against real
 * documents. Two tests fill a bare pop-up from option maps and look at its items. The others build
 * an AreaFixture and hand its document, layer and loose widgets straight to the
 * GVLayersAreaAttributes functions: the change actions write to the selected layer, and
 * updateLayerAttributes carries a layer's state back to the widgets. The last test adds a preview
 * object that follows the pop-up's menu signals and changes the layer's mode only while the menu
 * is open.
 */
#include "WindowTestSupport.h"

#include "layers/GVMaskLayer.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVLayerCommands.h"

#include <QLineEdit>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

QVariantMap opts(std::initializer_list<std::pair<const char *, bool>> list) {
    QVariantMap map;
    for (const auto &[key, value] : list)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

TEST(GVBlendModeMenus, ItemCountsOfTheOptionSets) {
    resetWindowTestState();
    struct Case {
        const char *name;
        QVariantMap options;
        int count;
        int withHidden;
    };
    // The counts add up across cases: useBitmapModes with showPassThrough gives 40 items in the
    // next test, and the group case with showIcons added also gives 40, so icons add no items.
    // Flood fill has one item more than gradient, 41 against 40, through showCopyOpaqueOnly. A new
    // mode in the menus shifts several of these numbers at once.
    const std::vector<Case> cases = {
        {"no options", {}, 24, 24},
        {"tool palette", opts({{"useBitmapModes", true}, {"showIcons", true}}), 38, 43},
        {"group in the layers area",
         opts({{"useBitmapModes", true}, {"showIcons", true}, {"showPassThrough", true}}), 40, 45},
        {"stroke selection",
         opts({{"useBitmapModes", true}, {"showMask", false}, {"showDestinationModes", false}}), 31, 35},
        {"flood fill",
         opts({{"useBitmapModes", true},
               {"showIcons", true},
               {"showCopy", true},
               {"showCopyOpaqueOnly", true}}),
         41, 46},
        {"gradient", opts({{"useBitmapModes", true}, {"showCopy", true}}), 40, 45},
        {"brush", opts({{"useBitmapModes", true}, {"showIcons", true}, {"isBrush", true}}), 36, 41},
    };
    for (const Case &c : cases) {
        ns::PopUpButton button;
        GVLoadCompositingModesToButton(&button, c.options);
        EXPECT_EQ(button.numberOfItems(), c.count) << c.name;
        ScopedPreference hidden(QStringLiteral("showAllBlendModesForYorrin"), true);
        // The options are the ones just loaded, so only the preference can change the count. A
        // pop-up that skipped the refill for equal options would still hold 38 items in the tool
        // palette case, where 43 are expected.
        GVLoadCompositingModesToButton(&button, c.options);
        EXPECT_EQ(button.numberOfItems(), c.withHidden) << c.name << " with the hidden preference";
    }
}

TEST(GVBlendModeMenus, APopUpIsRefilledWheneverTheOptionsChange) {
    resetWindowTestState();
    ns::PopUpButton button;
    // Two sets of the same size: the second must still be applied.
    GVLoadCompositingModesToButton(&button, opts({{"useBitmapModes", true}, {"showCopy", true}}));
    ASSERT_EQ(button.numberOfItems(), 40);
    GVLoadCompositingModesToButton(&button, opts({{"useBitmapModes", true}, {"showPassThrough", true}}));
    ASSERT_EQ(button.numberOfItems(), 40);
    // Both option sets give 40 items, so the count cannot show which one is loaded; the tags of
    // the first two items can.
    EXPECT_EQ(button.itemAtIndex(0)->tag(), -1);
    EXPECT_EQ(button.itemAtIndex(1)->tag(), -4);
}

// An 8 x 8 document with one selected, unlocked layer named Sky, plus free-standing controls that
// belong to no window. The tests pass the controls in by pointer, so nothing updates them unless a
// test calls updateLayerAttributes.
struct AreaFixture {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVLayer> layer;
    QSlider slider;
    QLineEdit field;
    ns::PopUpButton popUp;
    AreaFixture() {
        resetWindowTestState();
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(8, 8));
        document->makeWindowControllers();
        layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        layer->setLayerName(QStringLiteral("Sky"));
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        // A QSlider ends at 99 by default, which would cut off a full opacity of 100.
        slider.setRange(0, 100);
    }
    // The destructor's body runs before the members are destroyed, so the document closes while
    // the layer and the controls still exist.
    ~AreaFixture() { document->close(); }
};

TEST(GVLayersArea, OpacityFromTheSliderAndTheFieldStaysWithinZeroAndOne) {
    using S = GVLayersAreaAttributes::OpacitySender;
    // The slider's value is a fraction cut down to a whole percent: 0.456 gives 0.45, where
    // rounding would give 0.46. The field's value is a percentage and keeps its decimals: 45.6 /
    // 100 = 0.456.
    EXPECT_FLOAT_EQ(GVLayersAreaAttributes::opacityFromSender(0.456, S::Slider), 0.45f);
    EXPECT_FLOAT_EQ(GVLayersAreaAttributes::opacityFromSender(45.6, S::Field), 0.456f);
    // 250 / 100 = 2.5 is limited to 1. The -3 below ends at 0 whether or not it is divided by 100
    // first.
    EXPECT_FLOAT_EQ(GVLayersAreaAttributes::opacityFromSender(250, S::Field), 1.0f);
    EXPECT_FLOAT_EQ(GVLayersAreaAttributes::opacityFromSender(-3, S::Other), 0.0f);
    AreaFixture f;
    GVLayersAreaAttributes::opacityChangeAction(*f.document, 45.6, S::Field);
    EXPECT_FLOAT_EQ(f.layer->opacity(), 0.456f);
}

TEST(GVLayersArea, ALockedLayerKeepsItsOpacityAndBlendMode) {
    AreaFixture f;
    ScopedPreference quiet(QStringLiteral("suppressLockedWarning"), true);
    f.layer->setLocked(true);
    GVLayersAreaAttributes::opacityChangeAction(*f.document, 0.2,
                                                GVLayersAreaAttributes::OpacitySender::Other);
    // Mode 1 differs from the layer's mode 0, as opacity 0.2 differs from its 1.0, so a change
    // that got past the lock would show in both checks.
    GVLayersAreaAttributes::blendModeChangeAction(*f.document, 1);
    EXPECT_FLOAT_EQ(f.layer->opacity(), 1.0f);
    EXPECT_EQ(f.layer->compositingMode(), 0);
}

TEST(GVLayersArea, TheControlsShowTheMaskWhenItIsSelectedAndTheGroupGetsPassThrough) {
    AreaFixture f;
    f.layer->addMask();
    // The layer itself stays at full opacity, so a slider at 25 can only come from the mask.
    f.layer->mask()->setOpacity(0.25f);
    f.layer->setMaskIsSelected(true);
    GVLayersAreaAttributes::updateLayerAttributes(f.layer, &f.slider, &f.field, &f.popUp);
    EXPECT_EQ(f.slider.value(), 25);
    EXPECT_EQ(f.field.text(), QStringLiteral("25%"));
    EXPECT_FALSE(f.popUp.isEnabled());
    EXPECT_EQ(f.popUp.numberOfItems(), 38);
    auto group = GVGroupLayer::layerWithSize(QSizeF(), f.document);
    f.document->baseGroup()->addLayer(group);
    GVLayersAreaAttributes::updateLayerAttributes(group, &f.slider, &f.field, &f.popUp);
    // A group gets two items more than a bitmap layer, 40 against 38. Going back to the bitmap
    // layer must take them out again.
    EXPECT_EQ(f.popUp.numberOfItems(), 40);
    GVLayersAreaAttributes::updateLayerAttributes(f.layer, &f.slider, &f.field, &f.popUp);
    EXPECT_EQ(f.popUp.numberOfItems(), 38);
}

TEST(GVLayersArea, ALayerDroppedOnTheAddButtonIsCopiedRightAboveIt) {
    AreaFixture f;
    auto top = GVBitmapLayer::layerWithSize(f.document->canvasSize(), f.document);
    top->setLayerName(QStringLiteral("Top"));
    f.document->baseGroup()->addLayer(top);
    // The drop names the layer by its session id, while the checks below tell the copy from its
    // source by layer id.
    EXPECT_TRUE(GVLayersAreaAttributes::dropOnAddLayerButton(*f.document, f.layer->sessionId()));
    const auto &layers = f.document->baseGroup()->layers();
    ASSERT_EQ(layers.size(), 3u);
    // Sky was added first and Top second, so the order is now Sky, the copy, Top. A copy placed at
    // the end of the list would be at index 2.
    EXPECT_EQ(layers[1]->layerName(), QStringLiteral("Copy of Sky"));
    EXPECT_NE(layers[1]->layerId(), f.layer->layerId());
    EXPECT_EQ(f.document->selectedLayerIDs(), QStringList{layers[1]->layerId()});
    // An id that belongs to no layer is refused with false.
    EXPECT_FALSE(GVLayersAreaAttributes::dropOnAddLayerButton(*f.document, QStringLiteral("stale")));
}

} // namespace

namespace {

TEST(GVLayersArea, HoveringTheBlendMenuPreviewsItsModeAndClosingPutsBackTheSelectedOne) {
    AreaFixture f;
    ScopedPreference quiet(QStringLiteral("suppressLockedWarning"), true);
    auto locked = GVBitmapLayer::layerWithSize(f.document->canvasSize(), f.document);
    f.document->baseGroup()->addLayer(locked);
    locked->setLocked(true);
    f.document->selectLayers({f.layer, locked});
    GVLayersAreaAttributes::updateLayerAttributes(f.layer, &f.slider, &f.field, &f.popUp);
    auto *preview = new GVBlendModeMenuPreview(&f.popUp, [&] { return f.document; });
    ns::MenuItem *normal = f.popUp.selectedItem();
    ASSERT_NE(normal, nullptr);
    ns::MenuItem *multiply = f.popUp.itemWithTitle(QStringLiteral("Multiply"));
    ASSERT_NE(multiply, nullptr);
    ASSERT_NE(multiply->tag(), normal->tag());
    // Building the document may have registered undo steps. With the stack emptied, canUndo stays
    // false only if the preview registers none.
    f.document->undoManager()->removeAllActions();

    // Emitting the menu's own signals stands in for the pointer, so no menu has to open on the
    // screen.
    emit f.popUp.popUpMenu()->hovered(multiply);
    EXPECT_TRUE(GVBlendModeMenuPreview::isPreviewing());
    EXPECT_EQ(f.layer->compositingMode(), multiply->tag());
    EXPECT_EQ(locked->compositingMode(), normal->tag()) << "a locked layer keeps its mode";
    EXPECT_FALSE(f.document->undoManager()->canUndo()) << "a preview leaves no undo step";
    // The layers area refreshing meanwhile leaves the pop-up's selection alone.
    GVLayersAreaAttributes::updateLayerAttributes(f.layer, &f.slider, &f.field, &f.popUp);
    EXPECT_EQ(f.popUp.selectedItem(), normal);

    emit f.popUp.popUpMenu()->aboutToHide();
    EXPECT_FALSE(GVBlendModeMenuPreview::isPreviewing());
    EXPECT_EQ(f.layer->compositingMode(), normal->tag());
    EXPECT_FALSE(f.document->undoManager()->canUndo());
    // Deleting the preview must also detach it from the menu, which would otherwise keep a
    // delegate that no longer exists.
    delete preview;
    EXPECT_EQ(f.popUp.popUpMenu()->delegate(), nullptr);
}

} // namespace
