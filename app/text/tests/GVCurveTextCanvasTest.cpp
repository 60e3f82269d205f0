// Text on a circle and text on a path on the real document window: made with their tools, typed into
// through the hidden editor, clicked on a glyph to move the caret, and changed by their handles, each
// drag one undo step. Presses, moves and releases go to the canvas widget, so the canvas's cursor
// regions hand them to the shape layer and the graphics as a user's would. When
// ORVIA_TEXT_GRAB_DIR names a folder, the window is grabbed there at the key moments.

#include "../../../platform/ns/tests/TextTestSupport.h"

#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "cg/Image.h"
#include "document/GVDocument.h"
#include "foundation/GVRotation.h"
#include "foundation/KLEventAdditions.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/ParagraphStyle.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"
#include "text/GVTextView.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

void grab(QWidget *window, const QString &name) {
    const QString folder = qEnvironmentVariable("ORVIA_TEXT_GRAB_DIR");
    if (folder.isEmpty() || !window) return;
    window->grab().save(QDir(folder).filePath(name));
}

ns::AttributedString inDejaVu(const QString &text, double size = 24) {
    return ns::AttributedString(text,
                                {{ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(size))},
                                 {ns::ForegroundColorAttributeName, QColor(Qt::black)}});
}

QPointF pointAtDegrees(QPointF centre, double degrees, double radius) {
    const double r = degrees * M_PI / 180;
    return centre + QPointF(std::cos(r), std::sin(r)) * radius;
}

class CurveTextCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        GVRegisterWindowClasses();
        GVTextRegister();
        std::vector<uint8_t> white(size_t(400) * 300 * 4, 255);
        const cg::BitmapFormat format = cg::BitmapFormat::make(
            400, 300, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
            cg::ColorSpace::sRGB(), 400 * 4);
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(400, 300));
        auto background =
            GVBitmapLayer::layerWithImage(cg::Image::create(format, white.data()), QPointF(), document);
        document->baseGroup()->addLayer(background);
        document->selectLayer(background);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        ASSERT_TRUE(controller);
        controller->showWindow();
        window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        canvas = window->findChild<GVCanvas *>();
        ASSERT_TRUE(canvas);
        turn(20);
        palette = controller->paletteController();
        ASSERT_TRUE(palette);
        if (!document->shouldDisableSnapping()) document->toggleDisableSnapping();
        canvas->setScale(1);
        turn(5);
    }
    void TearDown() override {
        if (auto layer = shapeLayer()) layer->endEditing();
        controller.reset();
        if (document) document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        for (const char *key : {"selectedToolTag", "strokeColor6", "fillColor6"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    static void turn(int passes) {
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QPoint widgetPoint(QPointF canvasPoint) const {
        return canvas->widgetPointFromViewPoint(canvas->translateCanvasPointToView(canvasPoint)).toPoint();
    }
    // Presses at the first point with the keys held, moves through the others from inside the loop the
    // press starts, and releases at the last.
    void trace(const std::vector<QPointF> &points, Qt::KeyboardModifiers modifiers = {}) {
        std::vector<QPoint> at;
        for (QPointF point : points)
            at.push_back(widgetPoint(point));
        GVCanvas *target = canvas;
        QTimer::singleShot(20, target, [=] {
            for (size_t i = 1; i < at.size(); ++i) {
                QTest::mouseEvent(QTest::MouseMove, target, Qt::NoButton, modifiers, (at[i - 1] + at[i]) / 2);
                QTest::mouseEvent(QTest::MouseMove, target, Qt::NoButton, modifiers, at[i]);
            }
        });
        QTimer::singleShot(250, target,
                           [=] { QTest::mouseRelease(target, Qt::LeftButton, modifiers, at.back()); });
        QTest::mousePress(target, Qt::LeftButton, modifiers, at.front());
        QCoreApplication::processEvents();
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }
    void type(GVTextArea &text, const QString &characters) {
        ASSERT_TRUE(text.editor());
        for (QChar c : characters) {
            QTest::keyClicks(text.editor(), QString(c));
            QCoreApplication::processEvents();
        }
    }
    std::shared_ptr<GVShapeLayer> shapeLayer() const {
        return document ? std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer()) : nullptr;
    }
    template <class T> std::shared_ptr<T> first() const {
        auto layer = shapeLayer();
        if (!layer) return nullptr;
        for (const GVGraphicPtr &graphic : layer->graphics())
            if (auto found = std::dynamic_pointer_cast<T>(graphic)) return found;
        return nullptr;
    }
    void undo() {
        QCoreApplication::processEvents();
        document->undoManager()->undo();
        QCoreApplication::processEvents();
    }
    QString undoName() {
        QCoreApplication::processEvents();
        return document->undoManager()->undoActionName();
    }
    // A circle text made with its tool by a drag from the centre out to the radius.
    std::shared_ptr<GVCircleText> makeCircleText(QPointF centre, double radius) {
        palette->setSelectedToolTag(39);
        turn(2);
        trace({centre, centre + QPointF(radius / 2, 0), centre + QPointF(radius, 0)});
        return first<GVCircleText>();
    }

    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVWindowController> controller;
    QWidget *window = nullptr;
    GVCanvas *canvas = nullptr;
    GVToolPaletteController *palette = nullptr;
};

} // namespace

TEST_F(CurveTextCanvas, ACircleTextToolClickOrShortDragMakesAThirdOfTheCanvasAndALongDragItsRadius) {
    struct Case {
        const char *name;
        double drag;
        double radius;
    };
    const double third = std::floor(std::min(400.0, 300.0)) * 0.3333333333;
    for (const Case c :
         {Case{"click", 0, third}, Case{"drag of 6", 6, third}, Case{"drag of 60.4", 60.4, 60}}) {
        SCOPED_TRACE(c.name);
        palette->setSelectedToolTag(39);
        turn(2);
        const QPointF centre(200, 150);
        if (c.drag > 0)
            trace({centre, centre + QPointF(c.drag / 2, 0), centre + QPointF(c.drag, 0)});
        else
            trace({centre});
        auto text = first<GVCircleText>();
        ASSERT_TRUE(text);
        EXPECT_NEAR(text->radius(), c.radius, 1e-9);
        EXPECT_EQ(text->location(), centre);
        EXPECT_TRUE(text->hasEditor()) << "a new circle text is typed into at once";
        turn(5);
        grab(window,
             QStringLiteral("circle-made-by-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        if (c.drag > 10) {
            EXPECT_EQ(canvas->lastLayerBubbleText(), QStringLiteral("Radius: 60"));
        }
        shapeLayer()->endEditing();
        shapeLayer()->removeGraphic(text);
    }
}

TEST_F(CurveTextCanvas, TypingGoesRoundTheCircleAndAClickOnAGlyphPlacesTheCaret) {
    auto text = makeCircleText(QPointF(200, 150), 100);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->hasEditor());
    text->editor()->setTypingAttributes(inDejaVu("x").attributesAtIndex(0));
    type(*text, QStringLiteral("Hello round"));
    EXPECT_EQ(text->plainText(), QStringLiteral("Hello round"));
    EXPECT_NEAR(text->radius(), 100, 1e-9) << "typing leaves the circle as it is";
    const auto placements = text->glyphPlacements();
    ASSERT_EQ(placements.size(), 10u);
    grab(window, QStringLiteral("circle-typing.png"));

    // The caret after "He" stands between the directions of the glyphs on either side of it.
    text->editor()->setSelectedRange(ns::makeRange(2, 0));
    const auto caret = text->insertionPointPath();
    ASSERT_TRUE(caret);
    const QPointF c = text->location();
    const QPointF mid = caret->bounds().center() - c;
    const double caretTheta = std::atan2(mid.x(), mid.y());
    EXPECT_GT(caretTheta, placements[1].theta);
    EXPECT_LT(caretTheta, placements[2].theta);
    EXPECT_NEAR(std::hypot(mid.x(), mid.y()), 100 + text->editor()->caretRect().height() / 2, 2.5);
    // The input method is told where that caret stands on the circle.
    const QRectF forInputMethod = text->editor()->caretRectForInputMethod();
    const QPoint onCanvas = text->editor()->mapTo(canvas, forInputMethod.center().toPoint());
    const QPoint expected = widgetPoint(caret->bounds().center());
    EXPECT_LE((onCanvas - expected).manhattanLength(), 3)
        << "input method caret at " << onCanvas.x() << ", " << onCanvas.y() << " instead of " << expected.x()
        << ", " << expected.y();

    // A click on the fourth glyph while editing puts the caret before it; two clicks take its word.
    const std::vector<GVCircleTextGlyph> outlines = text->glyphsAsPaths();
    ASSERT_GE(outlines.size(), 4u);
    trace({outlines[3].path.bounds().center()});
    EXPECT_TRUE(text->hasEditor()) << "the click on a glyph kept the editing";
    EXPECT_EQ(text->editor()->selectedRange().location, quint64(outlines[3].glyphIndex));
    EXPECT_EQ(text->editor()->selectedRange().length, 0u);
    // The selection follows the ring: a band between the selected glyphs' directions.
    text->editor()->setSelectedRange(ns::makeRange(0, 5));
    const auto band = text->selectionBackgroundPaths();
    ASSERT_EQ(band.size(), 1u);
    EXPECT_TRUE(band.front().bounds().intersects(outlines[0].path.bounds()));
    EXPECT_TRUE(band.front().bounds().intersects(outlines[4].path.bounds()));
    grab(window, QStringLiteral("circle-selection.png"));
    // A click away from every glyph ends the editing (with this tool, a new circle text starts there).
    trace({QPointF(30, 30)});
    EXPECT_FALSE(text->hasEditor());
}

TEST_F(CurveTextCanvas, TheHandlesChangeRadiusAngleCentreAndSideEachAsOneStep) {
    auto text = makeCircleText(QPointF(200, 150), 80);
    ASSERT_TRUE(text);
    type(*text, QStringLiteral("Ring"));
    ASSERT_TRUE(text->hasEditor());
    turn(5);

    // The radius handle dragged onto the centre: radius 1, one step, editing goes on.
    trace({text->radiusHandlePoint(), QPointF(240, 150), QPointF(200, 150)});
    EXPECT_NEAR(text->radius(), 1, 1e-9);
    EXPECT_EQ(undoName(), QStringLiteral("Circle Text Radius Change"));
    EXPECT_TRUE(text->hasEditor()) << "the drag kept the editing";
    EXPECT_EQ(text->plainText(), QStringLiteral("Ring"));
    undo();
    EXPECT_NEAR(text->radius(), 80, 1e-9);
    EXPECT_EQ(text->plainText(), QStringLiteral("Ring")) << "one Undo took the radius only";

    // The rotation handle with Shift: the angle snaps to a multiple of 45°.
    const QPointF centre = text->location();
    trace({text->rotationHandlePoint(), pointAtDegrees(centre, 120, 80), pointAtDegrees(centre, 140, 80)},
          Qt::ShiftModifier);
    EXPECT_NEAR(text->angle(), 45, 1e-9);
    EXPECT_EQ(undoName(), QStringLiteral("Rotate"));
    grab(window, QStringLiteral("circle-rotated.png"));
    undo();
    EXPECT_NEAR(text->angle(), 180, 1e-9);

    // The centre handle moves the circle.
    trace({centre, centre + QPointF(10, 5), centre + QPointF(20, 10)});
    EXPECT_EQ(text->location(), centre + QPointF(20, 10));
    EXPECT_EQ(undoName(), QStringLiteral("Move"));
    undo();
    EXPECT_EQ(text->location(), centre);

    // The invert button puts the text inside the circle; Undo takes it out again.
    const QRectF button = text->invertHandleRectInSurface(1, canvas->retinaScale());
    trace({button.center()});
    EXPECT_TRUE(text->invert());
    grab(window, QStringLiteral("circle-inverted.png"));
    undo();
    EXPECT_FALSE(text->invert());
}

TEST_F(CurveTextCanvas, EditingACircleTextDropsAFixedLineHeightAsOneStep) {
    auto text = makeCircleText(QPointF(200, 150), 90);
    ASSERT_TRUE(text);
    shapeLayer()->endEditing();
    ns::MutableAttributedString styled(inDejaVu("Fixed"));
    ns::ParagraphStyle style;
    style.minimumLineHeight = style.maximumLineHeight = 40;
    styled.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(style), ns::makeRange(0, 5));
    text->setContents(styled);
    QCoreApplication::processEvents();
    const auto lineHeight = [&] {
        return text->contents()
            .attribute(ns::ParagraphStyleAttributeName, 0)
            .value<ns::ParagraphStyle>()
            .minimumLineHeight;
    };
    palette->setSelectedToolTag(39);
    turn(2);
    trace({text->glyphsAsPaths().front().path.bounds().center()});
    ASSERT_TRUE(text->hasEditor());
    EXPECT_EQ(lineHeight(), 0);
    shapeLayer()->endEditing();
    undo();
    EXPECT_EQ(lineHeight(), 40);
}

TEST_F(CurveTextCanvas, ThePathTextToolRunsTextAlongTheShapeClickedAndItsHandleMovesTheStart) {
    // A bezier shape on a shape layer, selected.
    auto layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
    document->baseGroup()->addLayer(layer);
    document->selectLayer(layer);
    auto shape = std::make_shared<GVBezierShape>();
    shape->setDocument(document);
    cg::Path line;
    line.moveTo(QPointF(40, 120));
    line.curveTo(QPointF(140, 220), QPointF(260, 20), QPointF(360, 120));
    shape->setBezierPath(line);
    shape->setDrawsStroke(true);
    shape->setStrokeWidth(2);
    layer->insertGraphic(shape, 0);
    document->undoManager()->removeAllActions();
    turn(5);

    // On empty canvas the tool makes nothing.
    palette->setSelectedToolTag(42);
    turn(2);
    trace({QPointF(200, 280)});
    EXPECT_FALSE(first<GVBezierText>());

    // On the shape: a text on its path starting where the click was, edited at once.
    const QPointF click = shape->klPath()->locationAlongPathAtDistance(30, 1.0);
    trace({click});
    auto text = first<GVBezierText>();
    ASSERT_TRUE(text);
    EXPECT_EQ(layer->graphicCount(), 1u) << "the shape became the text";
    EXPECT_NEAR(text->startOffset(), 30, 1.5);
    ASSERT_TRUE(text->hasEditor());
    text->editor()->setTypingAttributes(inDejaVu("x").attributesAtIndex(0));
    type(*text, QStringLiteral("Along"));
    EXPECT_EQ(text->plainText(), QStringLiteral("Along"));
    const auto placements = text->glyphPlacements();
    ASSERT_EQ(placements.size(), 5u);
    const KLBezierPathRef path = text->pathShape()->klPath();
    for (const auto &p : placements)
        EXPECT_LT(GVDistanceBetweenPoints(p.point, path->locationAlongPathAtDistance(p.distance, 1.0)), 0.5);
    grab(window, QStringLiteral("path-typing.png"));

    // The caret stands on the path at the start offset before the first character.
    text->editor()->setSelectedRange(ns::makeRange(0, 0));
    const auto caret = text->insertionPointPath();
    ASSERT_TRUE(caret);
    const QPointF start = path->locationAlongPathAtDistance(text->startOffset(), 1.0);
    EXPECT_LT(GVDistanceBetweenPoints(caret->bounds().center(), start), caret->bounds().height());

    // A click on the third glyph places the caret before it.
    const std::vector<GVCircleTextGlyph> outlines = text->glyphsAsPaths();
    ASSERT_EQ(outlines.size(), 5u);
    trace({outlines[2].path.bounds().center()});
    ASSERT_TRUE(text->hasEditor());
    EXPECT_EQ(text->editor()->selectedRange().location, quint64(outlines[2].glyphIndex));

    // The start-offset handle dragged along the path: one step; dragged past the path's start, 0.
    const double before = text->startOffset();
    const QPointF handle = text->offsetHandleLocation();
    const QPointF further = path->locationAlongPathAtDistance(before + 60, 1.0);
    trace({handle, (handle + further) / 2, further});
    EXPECT_NEAR(text->startOffset(), before + 60, 3);
    EXPECT_EQ(undoName(), QStringLiteral("Start Offset Change"));
    EXPECT_TRUE(text->hasEditor());
    grab(window, QStringLiteral("path-offset.png"));
    undo();
    EXPECT_NEAR(text->startOffset(), before, 1e-6);
    trace({text->offsetHandleLocation(), QPointF(20, 100), QPointF(0, 80)});
    EXPECT_LT(text->startOffset(), 1.0) << "the path's start, as near as the path is measured";
    EXPECT_GE(text->startOffset(), 0);
    undo();
    EXPECT_NEAR(text->startOffset(), before, 1e-6);
}

TEST_F(CurveTextCanvas, TheZoomToolOffersNoHandles) {
    auto text = makeCircleText(QPointF(200, 150), 80);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->handleRegions(*canvas).empty());
    palette->setSelectedToolTag(11);
    turn(2);
    EXPECT_TRUE(text->handleRegions(*canvas).empty());
}

TEST_F(CurveTextCanvas, ARectangleBecomesAPathTextStartingAtTheClick) {
    palette->setSelectedToolTag(2);
    turn(2);
    trace({QPointF(100, 100), QPointF(200, 130), QPointF(300, 150)});
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 1u);
    palette->setSelectedToolTag(42);
    turn(2);
    trace({QPointF(150, 100)});
    auto text = first<GVBezierText>();
    ASSERT_TRUE(text);
    const KLBezierPathRef path = text->pathShape()->klPath();
    QPointF onPath;
    EXPECT_NEAR(text->startOffset(), path->distanceOnPathClosestToPoint(QPointF(150, 100), 1.0, &onPath),
                1e-6);
    EXPECT_LT(GVDistanceBetweenPoints(path->locationAlongPathAtDistance(text->startOffset(), 1.0),
                                      QPointF(150, 100)),
              1.5);
}

TEST_F(CurveTextCanvas, TheTextToolEditsACircleTextAtTheGlyphClickedAndTwoClicksTakeTheWord) {
    auto text = makeCircleText(QPointF(200, 150), 100);
    ASSERT_TRUE(text);
    text->editor()->setTypingAttributes(inDejaVu("x").attributesAtIndex(0));
    type(*text, QStringLiteral("Spoke"));
    shapeLayer()->endEditing();
    ASSERT_FALSE(text->hasEditor());
    turn(2);

    // The text tool's click on the third glyph edits the circle text with the caret before it.
    palette->setSelectedToolTag(20);
    turn(2);
    const std::vector<GVCircleTextGlyph> outlines = text->glyphsAsPaths();
    ASSERT_EQ(outlines.size(), 5u);
    trace({outlines[2].path.bounds().center()});
    ASSERT_TRUE(text->hasEditor());
    EXPECT_EQ(text->editor()->selectedRange().location, quint64(outlines[2].glyphIndex));
    EXPECT_EQ(text->editor()->selectedRange().length, 0u);
    EXPECT_NEAR(text->radius(), 100, 1e-9) << "the box text's growth leaves the circle alone";
    type(*text, QStringLiteral("-"));
    EXPECT_EQ(text->plainText(), QStringLiteral("Sp-oke"));
    EXPECT_NEAR(text->radius(), 100, 1e-9);
    shapeLayer()->endEditing();

    // Two clicks on the "k" take its word, "oke" (the hyphen ends the word before it).
    ASSERT_TRUE(text->beginEditing(canvas));
    text->editorMouseDown(text->glyphsAsPaths()[4].path.bounds().center(), 2, false);
    EXPECT_EQ(text->editor()->selectedRange().location, 3u);
    EXPECT_EQ(text->editor()->selectedRange().length, 3u);
}

TEST_F(CurveTextCanvas, EditingBeginsWithTheToolThatEditsTheKindOfText) {
    // A circle text edited from the move tool: the circle-text tool is chosen, and the edit goes on.
    auto circle = makeCircleText(QPointF(200, 150), 80);
    ASSERT_TRUE(circle);
    circle->editor()->setTypingAttributes(inDejaVu("x").attributesAtIndex(0));
    type(*circle, QStringLiteral("Spoke"));
    shapeLayer()->endEditing();
    palette->setSelectedToolTag(16);
    turn(2);
    shapeLayer()->startEditingGraphic(circle, ns::Event());
    turn(2);
    EXPECT_EQ(palette->selectedToolTag(), 39);
    EXPECT_TRUE(circle->hasEditor());
    EXPECT_EQ(shapeLayer()->editingGraphic(), circle);
    shapeLayer()->endEditing();

    // The text tool's click on one of its glyphs: the same.
    palette->setSelectedToolTag(20);
    turn(2);
    const std::vector<GVCircleTextGlyph> glyphs = circle->glyphsAsPaths();
    ASSERT_EQ(glyphs.size(), 5u);
    trace({glyphs[2].path.bounds().center()});
    EXPECT_EQ(palette->selectedToolTag(), 39);
    ASSERT_TRUE(circle->hasEditor());
    type(*circle, QStringLiteral("-"));
    EXPECT_EQ(circle->plainText(), QStringLiteral("Sp-oke"));
}

TEST_F(CurveTextCanvas, AnEmptyCircleTextHasItsCaretWhereTheFirstLetterGoes) {
    auto text = makeCircleText(QPointF(200, 150), 100);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->plainText().isEmpty());
    ns::AttributeDictionary typing = inDejaVu("x").attributesAtIndex(0);
    typing.insert(ns::ParagraphStyleAttributeName,
                  QVariant::fromValue(text->modifyParagraphStyleForCreation(ns::ParagraphStyle())));
    text->editor()->setTypingAttributes(typing);
    const auto caret = text->insertionPointPath();
    ASSERT_TRUE(caret);
    const QPointF before = caret->bounds().center() - text->location();
    type(*text, QStringLiteral("x"));
    const std::vector<GVCircleTextGlyph> glyphs = text->glyphsAsPaths();
    ASSERT_EQ(glyphs.size(), 1u);
    const QPointF letter = glyphs.front().path.bounds().center() - text->location();
    // The same direction from the centre (the caret stood at the opposite side of the circle before).
    const double turn = std::abs(
        std::remainder(std::atan2(before.y(), before.x()) - std::atan2(letter.y(), letter.x()), 2 * M_PI));
    EXPECT_LT(turn, 0.15) << "caret at (" << before.x() << ", " << before.y() << "), letter at ("
                          << letter.x() << ", " << letter.y() << ")";
}

TEST_F(CurveTextCanvas, ACentredPathTextKeepsItsToolAndHasItsCaretAtTheEndOfItsGlyphs) {
    palette->setSelectedToolTag(2);
    turn(2);
    trace({QPointF(100, 100), QPointF(200, 130), QPointF(300, 150)});
    palette->setSelectedToolTag(42);
    turn(2);
    trace({QPointF(250, 100)});
    auto text = first<GVBezierText>();
    ASSERT_TRUE(text);
    // A text on a path keeps the path-text tool that made it (its glyph clicks and handles are the
    // layer's, not the text tool's).
    EXPECT_EQ(palette->selectedToolTag(), 42);
    ASSERT_TRUE(text->hasEditor());
    ASSERT_GT(text->startOffset(), 20) << "the click is away from the outline's start";
    ns::AttributeDictionary typing = inDejaVu("x").attributesAtIndex(0);
    ns::ParagraphStyle centred;
    centred.alignment = ns::TextAlignment::Center;
    typing.insert(ns::ParagraphStyleAttributeName, QVariant::fromValue(centred));
    text->editor()->setTypingAttributes(typing);
    type(*text, QStringLiteral("Mid"));
    const std::vector<GVCircleTextGlyph> glyphs = text->glyphsAsPaths();
    ASSERT_EQ(glyphs.size(), 3u);
    const auto caret = text->insertionPointPath();
    ASSERT_TRUE(caret);
    // After the "d": nearer its outline than a letter's width.
    const QRectF last = glyphs.back().path.bounds();
    const QRectF bar = caret->bounds();
    const double gap = GVDistanceBetweenPoints(bar.center(), last.center());
    EXPECT_LT(gap, 20) << "caret at (" << bar.center().x() << ", " << bar.center().y() << "), last glyph at ("
                       << last.center().x() << ", " << last.center().y() << ")";
}

TEST_F(CurveTextCanvas, ConvertToPathTextRunsATextAlongTheSelectedShapeFromItsStart) {
    palette->setSelectedToolTag(2);
    turn(2);
    trace({QPointF(100, 100), QPointF(200, 130), QPointF(300, 150)});
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 1u);
    const GVGraphicPtr rectangle = layer->firstGraphic();
    palette->setSelectedToolTag(16);
    turn(2);
    layer->clearSelection();
    EXPECT_FALSE(layer->validateMenuItem(QStringLiteral("convertSelectedShapeToBezierText:")));
    layer->selectGraphic(rectangle);
    ASSERT_TRUE(layer->validateMenuItem(QStringLiteral("convertSelectedShapeToBezierText:")));
    document->undoManager()->removeAllActions();
    layer->performCanvasAction(QStringLiteral("convertSelectedShapeToBezierText:"));
    turn(2);
    auto text = first<GVBezierText>();
    ASSERT_TRUE(text);
    EXPECT_EQ(layer->graphicCount(), 1u) << "the rectangle became the text";
    EXPECT_LT(text->startOffset(), 1.0) << "the outline's start, as near as the path is measured";
    EXPECT_TRUE(text->hasEditor());
    EXPECT_EQ(undoName(), QStringLiteral("Convert to Path Text"));
    type(*text, QStringLiteral("Edge"));
    EXPECT_EQ(text->plainText(), QStringLiteral("Edge"));
    layer->endEditing();
    // A text on a path is one already.
    layer->clearSelection();
    layer->selectGraphic(text);
    EXPECT_FALSE(layer->validateMenuItem(QStringLiteral("convertSelectedShapeToBezierText:")));
}

namespace {

// Holds the keys for the layer's modifier questions while it lives.
struct HeldModifiers {
    using E = KLEventAdditions;
    E::StateProvider previous;
    quint32 bits = 0;
    HeldModifiers() {
        previous = E::setStateProvider([this] { return E::InputState{bits, 0, true}; });
    }
    ~HeldModifiers() { E::setStateProvider(std::move(previous)); }
};

class CurveTextPreviews : public CurveTextCanvas {
protected:
    // A selected bezier curve on a shape layer of its own.
    std::shared_ptr<GVBezierShape> selectedCurve() {
        auto layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        auto shape = std::make_shared<GVBezierShape>();
        shape->setDocument(document);
        cg::Path line;
        line.moveTo(QPointF(40, 120));
        line.curveTo(QPointF(140, 220), QPointF(260, 20), QPointF(360, 120));
        shape->setBezierPath(line);
        shape->setDrawsStroke(true);
        shape->setStrokeWidth(2);
        layer->insertGraphic(shape, 0);
        layer->selectGraphic(shape);
        document->undoManager()->removeAllActions();
        turn(5);
        return shape;
    }
    void hover(QPointF canvasPoint, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, modifiers,
                          widgetPoint(canvasPoint + QPointF(-6, 0)));
        QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, modifiers, widgetPoint(canvasPoint));
        turn(3);
    }
    // A point of the curve's path at the distance along it, and one off it along its normal.
    static QPointF along(KLBezierPath &path, double distance, double off = 0) {
        double angle = 0;
        const QPointF p = path.locationAlongPathAtDistance(distance, 1.0, &angle);
        return GVRotatePointAroundCenterPointWithAngle(p + QPointF(0, off), p, angle);
    }
};

} // namespace

TEST_F(CurveTextPreviews, ThePathTextToolStartsTheTextWhereItsBarShowedOnTheSelectedShape) {
    auto shape = selectedCurve();
    auto layer = shapeLayer();
    palette->setSelectedToolTag(42);
    turn(2);
    const KLBezierPathRef path = shape->klPath();
    // The pointer 9 units off the curve: the bar shows on the curve, at the place nearest the pointer.
    const QPointF pointer = along(*path, 120, 9);
    hover(pointer);
    ASSERT_EQ(layer->previewShape(), shape);
    ASSERT_EQ(shape->highlightType(), 2);
    QPointF onPath;
    EXPECT_NEAR(path->distanceOnPathClosestToPoint(shape->highlightLocation(), 1.0, &onPath), 120, 1.5);
    EXPECT_FALSE(document->undoManager()->canUndo()) << "a preview is no step";
    grab(window, QStringLiteral("path-text-preview.png"));

    // The click, off the shape itself, makes the text start there.
    trace({pointer});
    auto text = first<GVBezierText>();
    ASSERT_TRUE(text);
    EXPECT_EQ(layer->graphicCount(), 1u) << "the shape became the text";
    EXPECT_NEAR(text->startOffset(), 120, 1.5);
    EXPECT_TRUE(text->hasEditor());
    EXPECT_FALSE(layer->previewShape());
    EXPECT_EQ(undoName(), QStringLiteral("Convert to Path Text"));
    layer->endEditing();
    // Undone, the shape comes back without the bar.
    undo();
    ASSERT_EQ(layer->graphicCount(), 1u);
    EXPECT_EQ(layer->firstGraphic(), shape);
    EXPECT_EQ(shape->highlightType(), 0);

    // Away from the selected shape no bar shows and a click there makes nothing.
    layer->clearSelection();
    layer->selectGraphic(shape);
    hover(QPointF(200, 280));
    EXPECT_EQ(shape->highlightType(), 0);
    trace({QPointF(200, 280)});
    EXPECT_FALSE(first<GVBezierText>());
}

TEST_F(CurveTextPreviews, WithThePenAndShiftAClickOnAPathTextsPathAddsAnAnchorToIt) {
    auto shape = selectedCurve();
    auto layer = shapeLayer();
    palette->setSelectedToolTag(42);
    turn(2);
    trace({shape->klPath()->locationAlongPathAtDistance(20, 1.0)});
    auto text = first<GVBezierText>();
    ASSERT_TRUE(text);
    text->editor()->setTypingAttributes(inDejaVu("x").attributesAtIndex(0));
    type(*text, QStringLiteral("Anchor"));
    layer->endEditing();
    layer->clearSelection();
    layer->selectGraphic(text);
    document->undoManager()->removeAllActions();
    const auto pathShape = text->pathShape();
    const uint64_t anchors = pathShape->klPath()->anchorCount();
    const double length = text->pathLength();

    palette->setSelectedToolTag(31);
    turn(2);
    HeldModifiers keys;
    const QPointF onPath = along(*pathShape->klPath(), length * 0.7);
    // Without Shift the pen shows nothing; with it the mark stands on the text's path.
    hover(onPath + QPointF(0, 4));
    EXPECT_EQ(pathShape->highlightType(), 0);
    keys.bits = KLEventAdditions::ShiftKeyBit;
    hover(onPath + QPointF(0, 4), Qt::ShiftModifier);
    ASSERT_EQ(layer->previewShape(), pathShape);
    ASSERT_EQ(pathShape->highlightType(), 1);
    EXPECT_LT(GVDistanceBetweenPoints(pathShape->highlightLocation(), onPath), 4.5);
    grab(window, QStringLiteral("path-text-add-anchor.png"));

    // The click adds the anchor to the text's path: no new path, the text stays on it.
    trace({onPath + QPointF(0, 4)}, Qt::ShiftModifier);
    ASSERT_EQ(pathShape->klPath()->anchorCount(), anchors + 1);
    EXPECT_EQ(layer->graphicCount(), 1u) << "no new path";
    EXPECT_FALSE(layer->creatingPath());
    EXPECT_EQ(pathShape->highlightType(), 0);
    EXPECT_NEAR(text->pathLength(), length, 0.5) << "the anchor splits a curve without changing it";
    EXPECT_EQ(text->glyphPlacements().size(), 6u);
    EXPECT_TRUE(document->undoManager()->canUndo());
    undo();
    EXPECT_EQ(pathShape->klPath()->anchorCount(), anchors);
    document->undoManager()->redo();
    turn(2);
    EXPECT_EQ(pathShape->klPath()->anchorCount(), anchors + 1);

    // A modifier besides Shift takes the mark away.
    hover(along(*pathShape->klPath(), length * 0.3, 4), Qt::ShiftModifier);
    ASSERT_EQ(pathShape->highlightType(), 1);
    keys.bits = KLEventAdditions::ShiftKeyBit | KLEventAdditions::OptionKeyBit;
    QTest::keyPress(canvas, Qt::Key_Alt, Qt::ShiftModifier | Qt::AltModifier);
    turn(3);
    EXPECT_EQ(pathShape->highlightType(), 0);
    QTest::keyRelease(canvas, Qt::Key_Alt, Qt::ShiftModifier);
    keys.bits = 0;
}
