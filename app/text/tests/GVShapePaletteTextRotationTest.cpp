// Text on a path turned with the shape palette's circular slider: the release commits the text's
// change transaction, so that the turn is one undoable step at once.
#include "../../../platform/ns/tests/TextTestSupport.h"
#include "../../window/tests/WindowTestSupport.h"

#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayer.h"
#include "ns/UndoManager.h"
#include "ns/Window.h"
#include "text/GVBezierText.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVShapePaletteViewController.h"
#include "window/GVToolTags.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(GVShapePaletteTextRotation, TheSliderReleaseCommitsTextOnAPath) {
    Modifiers keys;
    // The override's lambda refers to this local, so the override has to be removed before the
    // function's scope ends.
    ns::ScreenOverride screen{QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000), 1};
    resetWindowTestState();
    ns::setScreenOverrideForTesting([&] { return screen; });
    GVLayersListCellViewController::registerWithLayers();
    GVRegisterWindowClasses();
    GVRegisterGraphicClasses();
    GVRegisterShapeLayer();
    GVTextRegister();
    GVShapePaletteViewController::registerPaletteClass();
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(400, 300));
    auto layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
    document->baseGroup()->addLayer(layer);
    document->selectLayer(layer);

    auto text = std::make_shared<GVBezierText>();
    text->setDocument(document);
    auto shape = std::make_shared<GVBezierShape>();
    shape->setDocument(document);
    cg::Path line;
    line.moveTo(QPointF(20, 100));
    line.lineTo(QPointF(380, 100));
    shape->setBezierPath(line);
    text->setPathShape(shape);
    text->setContents(
        ns::AttributedString(QStringLiteral("Along"),
                             {{ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(20))}}));
    layer->insertGraphic(text, 0);
    layer->selectGraphic(text);
    // Building the text and selecting it may leave undo actions behind. With the stack emptied
    // here, the undo further down can only take back the turn.
    document->undoManager()->removeAllActions();
    document->makeWindowControllers();
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
    controller->showWindow();
    controller->paletteController()->setSelectedToolTag(GVToolTag::Move);
    // The controller for the shape palette is asked for with an "if exists" accessor, so the
    // palette is loaded first.
    controller->paletteController()->loadPalette(GVToolPaletteController::Palette::Shape);
    GVShapePaletteViewController *shapes = controller->paletteController()->shapeViewControllerIfExists();
    ASSERT_TRUE(shapes);
    spinFor(40);

    KLNSSlider *slider = shapes->angleCircleSlider();
    // Press and move are given as offsets from the slider's middle, 10 to the right and then 10 to
    // the left, so the drag does not depend on the slider's size.
    const QPoint centre(slider->width() / 2, slider->height() / 2);
    // Slider 90 at the right, 270 at the left: the text turns to 90.
    QTest::mousePress(slider, Qt::LeftButton, {}, centre + QPoint(10, 0));
    QTest::mouseMove(slider, centre + QPoint(-10, 0));
    EXPECT_TRUE(text->inChangeTransaction()) << "the drag keeps the text's transaction open";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, centre + QPoint(-10, 0));
    EXPECT_FALSE(text->inChangeTransaction()) << "the release commits the text on the path too";
    // The text has no angle of its own: its path turned, from across the layer to up and down it.
    const QRectF turned = text->pathShape()->bounds();
    // A quarter turn in either direction gives this same box, so the check does not depend on the
    // direction of the turn.
    EXPECT_NEAR(turned.width(), 0, 1e-6);
    EXPECT_NEAR(turned.height(), 360, 1e-6);
    // The event loop turns once so that the undo group of the drag is closed before the undo is
    // asked for.
    QCoreApplication::processEvents();
    ASSERT_TRUE(document->undoManager()->canUndo());
    document->undoManager()->undo();
    EXPECT_NEAR(text->pathShape()->bounds().width(), 360, 1e-6);
    EXPECT_NEAR(text->pathShape()->bounds().height(), 0, 1e-6);

    closeTestDocumentWindow(controller, document);
    ns::setScreenOverrideForTesting(nullptr);
}
