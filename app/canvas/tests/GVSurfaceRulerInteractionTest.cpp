/*
 * Follows measuring rulers from the mouse press that makes them to the file that stores them,
 * including dragging, the read-out, the context menu and drawing. A press handles its whole drag
 * before it returns, taking events from the canvas's queue. Tests therefore queue the drags, the
 * keys and the release first and send the press last, the reverse of the order in which a user
 * acts. The rulers belong to the canvas's controller, and the tests read the outcome from its list
 * and labels.
 */
#include "InteractionTestSupport.h"

#include "canvas/GVSurfaceRuler.h"
#include "cg/BitmapContext.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVNativeFormat.h"
#include "ns/Menu.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct RulerCanvas : RoadCanvas {
    // With tool 45 a press on free canvas makes a ruler. One test switches to another tool to show
    // that existing rulers still take the press.
    RulerCanvas() : RoadCanvas(QSizeF(400, 300)) { road.toolTag = 45; }
    GVSurfaceRulerController &rulers() { return canvas->rulerController(); }
    // Only queues the event. Of the flags, Shift is the one passed on to it.
    void drag(QPointF at, quint64 flags = 0) {
        auto event = canvas->queEventOfType(ns::Event::LeftMouseDragged);
        event->setCanvasLocation(at);
        event->setShiftKeyDown(flags & ns::Event::ShiftKeyMask);
    }
    void key(ns::Event::Type type, quint16 code) {
        auto event = canvas->queEventOfType(type);
        event->setGvKeyCode(code);
    }
    // Ends the queued drag, so it has to come after the drags and before the press.
    void up() { canvas->queEventOfType(ns::Event::LeftMouseUp); }
    // A press of the ruler tool (or of another tool over a ruler) with the queued drag.
    void pressAt(QPointF at, quint64 flags = 0) { canvas->mouseDown(press(at, flags)); }
};

// Restores a preference the test changes.
struct PreferenceScope {
    explicit PreferenceScope(const QString &key) : key(key) {}
    // The key is removed even when an assertion leaves the test early, so later tests find the
    // preference unset.
    ~PreferenceScope() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key); }
    QString key;
};

// Records what a widget hands its painter: the runs of text and how many shapes it drew.
class RecordingEngine : public QPaintEngine {
public:
    // Claims all features, so the painter hands over its calls instead of emulating some of them
    // by other means.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts.append(item.text()); }
    // Lines and rectangles are not overridden: the base class turns them into polygons or paths,
    // so they are counted here too.
    void drawPath(const QPainterPath &) override { ++shapes; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++shapes; }
    void drawEllipse(const QRectF &) override { ++shapes; }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
    int shapes = 0;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    // A painter asks for these values before it draws. Logical and physical resolution agree and
    // the pixel ratio is 1, so nothing is scaled.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The same ratio of 1 in the fixed-point form that Qt expects, so the two answers
            // agree.
            return int(devicePixelRatioFScale());
        default:
            return 100;
        }
    }
    // Mutable because paintEngine() is const but has to return a pointer through which the engine
    // can be changed.
    mutable RecordingEngine engine;
};

} // namespace

TEST(SurfaceRulerInteraction, AClickLeavesARulerOfNoLengthAndOneUndoStepTakesItAway) {
    RulerCanvas w;
    // Just a release is queued, so the press ends where it began.
    w.up();
    w.pressAt({50, 60});
    ASSERT_EQ(w.rulers().rulers().size(), 1);
    const auto ruler = w.rulers().rulers()[0];
    EXPECT_EQ(ruler->startPoint, QPointF(50, 60));
    EXPECT_EQ(ruler->endPoint, QPointF(50, 60));
    // Two equal ends have no direction, and the angle is defined as 0 for them.
    EXPECT_EQ(ruler->angle(), 0);
    EXPECT_TRUE(ruler->isSelected);
    EXPECT_FALSE(ruler->isMoving);
    EXPECT_EQ(w.canvas->currentNotchController(), w.rulers().view()) << "the read-out is in the notch";

    // Placing and dragging are one step.
    w.drag({120, 60});
    w.drag({150, 90});
    w.up();
    w.pressAt({100, 100});
    ASSERT_EQ(w.rulers().rulers().size(), 2);
    // If the drags had been recorded apart from the placing, one undo would leave the second ruler
    // in the list.
    w.document->undoManager()->undo();
    EXPECT_EQ(w.rulers().rulers().size(), 1);
}

TEST(SurfaceRulerInteraction, DraggingTheEndPastTheStartSwapsTheEnds) {
    RulerCanvas w;
    // The press comes at x = 100, so both drags pull the free end to the left of it. The pressed
    // point then becomes the end, and 40 the start.
    w.drag({60, 100});
    w.drag({40, 100});
    w.up();
    w.pressAt({100, 100});
    const auto ruler = w.rulers().rulers().at(0);
    EXPECT_EQ(ruler->startPoint, QPointF(40, 100));
    EXPECT_EQ(ruler->endPoint, QPointF(100, 100));
    // Passing back over the start swaps them again: the left end stays the start.
    w.drag({150, 100});
    w.up();
    // The true argument picks the start as the end to drag. It goes from 40 to 150, past the other
    // end at 100, so 100 becomes the start.
    w.rulers().beginModifyingRule(ruler, true, w.canvas, nullptr);
    EXPECT_EQ(ruler->startPoint, QPointF(100, 100));
    EXPECT_EQ(ruler->endPoint, QPointF(150, 100));
}

TEST(SurfaceRulerInteraction, ShiftHoldsTheFreeEndTo45DegreesAndSpaceMovesTheWholeRuler) {
    RulerCanvas w;
    // From (100, 100) the mouse is 70 across and 62 down, about 41.5 degrees. Shift turns that to
    // 45.
    w.drag({170, 162}, ns::Event::ShiftKeyMask);
    w.up();
    w.pressAt({100, 100});
    const auto snapped = w.rulers().rulers().at(0);
    EXPECT_NEAR(std::fmod(snapped->angle(), 45), 0, 1e-9) << snapped->angle();
    EXPECT_NEAR(snapped->angle(), 45, 1e-9);

    w.drag({150, 250});
    // Key code 49 is Space. The queue keeps the order, so just the drag between key down and key
    // up moves the whole ruler.
    w.key(ns::Event::KeyDown, 49);
    w.drag({170, 270});
    w.key(ns::Event::KeyUp, 49);
    w.drag({180, 270});
    w.up();
    w.pressAt({100, 250});
    ASSERT_EQ(w.rulers().rulers().size(), 2);
    const auto moved = w.rulers().rulers().at(1);
    // With Space the ruler (100,250)-(150,250) followed the mouse by (20, 20); after Space the end
    // is dragged again.
    EXPECT_EQ(moved->startPoint, QPointF(120, 270));
    EXPECT_EQ(moved->endPoint, QPointF(180, 270));
}

TEST(SurfaceRulerInteraction, TheBodyMovesWholeAndTheHandlesDragTheirEnds) {
    RulerCanvas w;
    w.road.toolTag = 16;
    auto ruler = std::make_shared<GVSurfaceRuler>(QPointF(100, 100), QPointF(200, 100));
    // The explicit group makes adding the ruler a step of its own, so the undo at the end brings
    // back the deletion and nothing more.
    w.document->undoManager()->beginUndoGrouping();
    w.rulers().addRuler(ruler);
    w.document->undoManager()->endUndoGrouping();
    // Lays out the cursor areas again from the ruler's present place. This test does so before
    // each press, since the ruler has moved in between.
    w.canvas->resetCursorRects();
    w.drag({160, 110});
    w.drag({170, 115});
    w.up();
    // From (150, 100) to the last drag at (170, 115) is (20, 15), and both ends move by that much.
    w.pressAt({150, 100});
    EXPECT_EQ(ruler->startPoint, QPointF(120, 115));
    EXPECT_EQ(ruler->endPoint, QPointF(220, 115));
    EXPECT_TRUE(ruler->isSelected);
    EXPECT_EQ(w.operations->log.join(","), "") << "the press went to the ruler";

    // The end handle (the last 20 units of the band).
    w.canvas->resetCursorRects();
    w.drag({260, 115});
    w.up();
    // The end lies at 220, so 215 is within its handle. The end goes to the mouse itself at 260
    // and not to 265, which an offset kept from the press would give.
    w.pressAt({215, 115});
    EXPECT_EQ(ruler->startPoint, QPointF(120, 115));
    EXPECT_EQ(ruler->endPoint, QPointF(260, 115));

    // The selected ruler's delete button below its start.
    w.canvas->resetCursorRects();
    // 16 left of the start and 15 below it, at (104, 130). No release is queued, as the button
    // acts on the press.
    w.pressAt({120 - 16, 115 + 12 + 3});
    EXPECT_TRUE(w.rulers().rulers().isEmpty());
    w.document->undoManager()->undo();
    EXPECT_EQ(w.rulers().rulers().size(), 1);
}

// The angle mark is missing from the usual fonts (and may be from every font on the machine), which
// drew it as an empty box: the field draws the mark itself and gives the font only the rest.
TEST(SurfaceRulerInteraction, TheAngleMarkIsDrawnAsLinesAndNotLeftToTheFont) {
    RulerCanvas w;
    // With the press at (10, 20) the ruler spans 30 by 40, and the arctangent of 40 / 30 is 53.130
    // degrees.
    w.drag({40, 60});
    w.up();
    w.pressAt({10, 20});
    QLabel *angle = w.rulers().angleLabel();
    ASSERT_TRUE(angle);
    ASSERT_EQ(angle->text(), QStringLiteral("⦝: 53.130°"));
    // The label is given its preferred size here so that the mark and the text have their room
    // when it is rendered.
    angle->resize(angle->sizeHint());

    RecordingDevice device;
    {
        // The painter lives in a block of its own, so it has finished before the recording is
        // read.
        QPainter painter(&device);
        // Without the window background flag the background is not painted, which would otherwise
        // add to the count of shapes.
        angle->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    EXPECT_EQ(device.engine.texts.join(QString()), QStringLiteral(": 53.130°"));
    EXPECT_GE(device.engine.shapes, 2) << "the angle with its arc, and the dot";

    // The mark stands in front of the text in the field's text colour.
    QImage image(angle->size(), QImage::Format_ARGB32);
    // On a white ground any darker pixel has to come from the mark or the text.
    image.fill(Qt::white);
    angle->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QFontMetrics metrics(angle->font());
    int inked = 0;
    // Looks just at the leftmost strip, as wide as a capital letter is high, where the mark
    // stands. Pixels darker than 160 count as ink.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < metrics.capHeight(); ++x)
            if (qGray(image.pixel(x, y)) < 160) ++inked;
    EXPECT_GT(inked, metrics.capHeight()) << "the mark's two sides";
    // Room for the mark and the whole text.
    EXPECT_GE(angle->sizeHint().width(),
              metrics.horizontalAdvance(QStringLiteral(": 53.130°")) + metrics.capHeight());
}

TEST(SurfaceRulerInteraction, TheReadOutDescribesTheRuler) {
    RulerCanvas w;
    PreferenceScope unit(QStringLiteral("rulerUnitsTag"));
    // From (10, 20) the ruler is 30 wide and 40 high, so its length is 50. The checks compare the
    // beginning of the labels and leave what follows the number open.
    w.drag({40, 60});
    w.up();
    w.pressAt({10, 20});
    EXPECT_TRUE(w.rulers().xLabel()->text().startsWith("X: 10"));
    EXPECT_TRUE(w.rulers().yLabel()->text().startsWith("Y: 20"));
    EXPECT_TRUE(w.rulers().widthLabel()->text().startsWith("W: 30"));
    EXPECT_TRUE(w.rulers().heightLabel()->text().startsWith("H: 40"));
    EXPECT_TRUE(w.rulers().lengthLabel()->text().startsWith("L: 50"));
    EXPECT_EQ(w.rulers().angleLabel()->text(), QStringLiteral("⦝: 53.130°"));
    EXPECT_FALSE(w.rulers().setDPIButton()->isEnabled()) << "pixels";

    // In inches, and once the drawing-scale popover is installed, the button opens it for the ruler.
    ns::UserDefaults::standardUserDefaults().setObject(1, QStringLiteral("rulerUnitsTag"));
    std::vector<std::shared_ptr<GVSurfaceRuler>> opened;
    // The hook is static and shared by the controllers. It is kept and put back because the lambda
    // refers to locals of this test.
    GVSurfaceRulerController::DrawingScaleHook saved = GVSurfaceRulerController::drawingScaleHook();
    GVSurfaceRulerController::drawingScaleHook() = [&](QWidget *anchor, GVCanvas *canvas,
                                                       const std::shared_ptr<GVSurfaceRuler> &ruler) {
        EXPECT_EQ(anchor, w.rulers().setDPIButton());
        EXPECT_EQ(canvas, w.canvas);
        opened.push_back(ruler);
    };
    // Makes the controller take up the changed preference before the button is checked.
    w.rulers().updateRulerUnits();
    EXPECT_TRUE(w.rulers().setDPIButton()->isEnabled());
    w.rulers().setDPIButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], w.rulers().selectedRuler());
    GVSurfaceRulerController::drawingScaleHook() = saved;
}

TEST(SurfaceRulerInteraction, TheContextMenuOverARulerIsTheRulersOwn) {
    RulerCanvas w;
    PreferenceScope unit(QStringLiteral("rulerUnitsTag"));
    auto ruler = std::make_shared<GVSurfaceRuler>(QPointF(100, 100), QPointF(200, 100));
    w.rulers().addRuler(ruler);
    ns::Menu base;
    base.addItemWithTitle("New Guide…", "addGuideAction:");

    // The point is 5 below the ruler's line and so within its band. The menu passed in is handed
    // back when no ruler is hit.
    ns::Menu *menu = w.canvas->menuForEvent(&base, {150, 105}, Qt::NoModifier);
    ASSERT_NE(menu, &base);
    EXPECT_EQ(menu->menuTitle(), "Ruler Stuff");
    ASSERT_EQ(menu->actions().size(), 2);
    auto *assign = qobject_cast<ns::MenuItem *>(menu->actions()[0]);
    auto *remove = qobject_cast<ns::MenuItem *>(menu->actions()[1]);
    EXPECT_EQ(assign->title(), "Assign Drawing Scale (Inches & Cm Only)");
    EXPECT_FALSE(assign->isEnabled());
    EXPECT_EQ(remove->title(), "Delete Ruler");
    EXPECT_TRUE(remove->isEnabled());

    // In inches the item goes to the drawing-scale target with the ruler, canvas and place.
    ns::UserDefaults::standardUserDefaults().setObject(2, QStringLiteral("rulerUnitsTag"));
    QObject target;
    // Another static setting. It is cleared below, before the local object it points to is gone.
    GVSurfaceRulerController::drawingScaleMenuTarget() = &target;
    menu = w.canvas->menuForEvent(&base, {150, 105}, Qt::NoModifier);
    ASSERT_EQ(menu->actions().size(), 2) << "refilled, not added to";
    // The menu has been refilled, so its items are fetched again instead of using the earlier
    // pointers.
    assign = qobject_cast<ns::MenuItem *>(menu->actions()[0]);
    EXPECT_EQ(assign->title(), "Assign Drawing Scale");
    EXPECT_EQ(assign->actionName(), "showControllerFromMenuItem:");
    EXPECT_EQ(assign->target(), &target);
    // The item carries what its receiver needs to act without searching: the ruler, the canvas and
    // the place as a string.
    const QVariantMap info = assign->representedObject().toMap();
    EXPECT_EQ(info.value("ruler").value<std::shared_ptr<GVSurfaceRuler>>(), ruler);
    EXPECT_EQ(info.value("canvas").value<QObject *>(), w.canvas);
    EXPECT_TRUE(GVSurfaceRulerPointFromString(info.value("location").toString()).has_value());
    GVSurfaceRulerController::drawingScaleMenuTarget() = nullptr;

    remove = qobject_cast<ns::MenuItem *>(menu->actions()[1]);
    // Sending the action deletes the ruler, so the same point then yields the base menu.
    ASSERT_TRUE(remove->sendAction());
    EXPECT_TRUE(w.rulers().rulers().isEmpty());
    EXPECT_EQ(w.canvas->menuForEvent(&base, {150, 105}, Qt::NoModifier), &base) << "no ruler there now";
}

TEST(SurfaceRulerInteraction, DrawingPutsTheBandAlongTheRuler) {
    auto context = cg::BitmapContext::create(nullptr, 400, 200, 8, 0, cg::ColorSpace::sRGB(),
                                             cg::BitmapInfo(cg::AlphaInfo::PremultipliedLast));
    // Rows are counted from the other end in memory, so y is turned over. A pixel has four bytes,
    // with alpha last.
    auto alphaAt = [&](int x, int y) {
        return context
            ->constData()[size_t(context->height() - 1 - y) * context->bytesPerRow() + size_t(x) * 4 + 3];
    };
    // A vertical ruler at scale 2: the band is 48 surface units wide around x = 200.
    GVSurfaceRuler ruler({100, 10}, {100, 90});
    // At scale 2 the ruler runs from y = 20 to 180 at x = 200. Its band covers x from 176 to 224,
    // so 220 is inside and 240 outside, and y = 190 is past its end.
    ruler.drawSCTMRect(*context, 2, 0, 72, false, 1);
    EXPECT_EQ(alphaAt(200, 100), 255);
    EXPECT_EQ(alphaAt(220, 100), 255);
    EXPECT_EQ(alphaAt(240, 100), 0);
    EXPECT_EQ(alphaAt(200, 190), 0);
    // The area to redraw reaches 22 canvas units beyond the ends: a line of no width at x = 100
    // becomes a strip from 78 to 122.
    EXPECT_EQ(ruler.updateBoundsForCanvas(2), QRectF(100, 10, 0, 80).adjusted(-22, -22, 22, 22));
}

TEST(SurfaceRulerInteraction, SavingTheDocumentStoresItsRulers) {
    RulerCanvas w;
    w.addRecordingLayer();
    QTemporaryDir dir;
    const QString file = dir.filePath("rulers.orvia");
    // Opens the file on its own connection and closes it again, so it reads what was really
    // written and does not hold the file open during the next save.
    auto storedRows = [&file] {
        auto database = KLDatabase::databaseWithPath(file);
        EXPECT_TRUE(database->open());
        auto rows = database->executeQuery("select value from image_attributes where name = ?",
                                           GVSurfaceRulerController::attributeName);
        QList<QByteArray> values;
        while (rows && rows->next())
            values << rows->dataForColumnIndex(0);
        if (rows) rows->close();
        database->close();
        return values;
    };
    ASSERT_TRUE(w.document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    EXPECT_TRUE(storedRows().isEmpty()) << "no rulers, no row";

    w.rulers().addRuler(std::make_shared<GVSurfaceRuler>(QPointF(3, 4), QPointF(50.5, 60)));
    // Saves to the file named in the first save, so the new row has to appear in the same
    // database.
    ASSERT_TRUE(w.document->saveDocument());
    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1);
    // Points are stored as text in braces, and the fraction of 50.5 has to survive.
    EXPECT_TRUE(rows[0].contains("<string>{50.5, 60}</string>"));

    // The stored rulers come back into a canvas.
    RulerCanvas other;
    auto database = KLDatabase::databaseWithPath(file);
    ASSERT_TRUE(database->open());
    // The caller opens and closes the database, while the canvas merely reads from it.
    other.canvas->readMeasuringRulersFromDatabase(*database);
    database->close();
    ASSERT_EQ(other.rulers().rulers().size(), 1);
    EXPECT_EQ(other.rulers().rulers()[0]->startPoint, QPointF(3, 4));
    // A canvas is not stored with a ruler, so reading has to attach the new one.
    EXPECT_EQ(other.rulers().rulers()[0]->canvas(), other.canvas);
}

TEST(SurfaceRulerInteraction, RulersFollowTheCanvasWhenItIsMovedOrTurned) {
    RulerCanvas w;
    auto ruler = std::make_shared<GVSurfaceRuler>(QPointF(100, 150), QPointF(300, 150));
    w.rulers().addRuler(ruler);
    w.canvas->rulerOffsetBy({10, -5});
    EXPECT_EQ(ruler->startPoint, QPointF(110, 145));
    // A quarter turn about the canvas's centre (200, 150).
    ruler->setStartPoint({100, 150});
    ruler->setEndPoint({300, 150});
    // The start is 100 left of the centre (200, 150) and goes to 100 above it, at (200, 50). The
    // end goes from the right to below, at y = 250.
    w.canvas->rulerRotate(90);
    EXPECT_NEAR(ruler->startPoint.x(), 200, 1e-9);
    EXPECT_NEAR(ruler->startPoint.y(), 50, 1e-9);
    EXPECT_NEAR(ruler->endPoint.y(), 250, 1e-9);
}
