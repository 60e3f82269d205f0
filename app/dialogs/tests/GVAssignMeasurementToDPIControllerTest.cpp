/*
 * Checks the popover that works out a document's resolution from a line drawn on the canvas and
 * the real length typed for it. StraightRuler supplies the line, ScaleFixture supplies a document
 * window with a chosen ruler unit, and type() enters the length from which the new DPI text and
 * the state of the commit button follow. The unit tag decides the path: 1 is inches, 2 is
 * centimetres, and 0 is pixels, which gets an alert instead of a popover. Only a commit with a
 * usable result may change the document; every way of closing without one must leave its
 * resolution alone.
 */
#include "DialogTestSupport.h"

#include "dialogs/GVAssignMeasurementToDPIController.h"
#include "foundation/GVOpenObjects.h"
#include "ns/UndoManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

namespace {

struct StraightRuler : GVMeasuredRuler {
    QPointF from, to;
    StraightRuler(QPointF start, QPointF end) : from(start), to(end) {}
    QPointF startPoint() const override { return from; }
    QPointF endPoint() const override { return to; }
};

struct ScaleFixture : DocumentWindowFixture {
    ScopedPreference ruler;
    AlertRecorder alerts;
    explicit ScaleFixture(qint64 unit, double dpi = 72)
        : DocumentWindowFixture(QSizeF(1000, 800), dpi), ruler(QStringLiteral("rulerUnitsTag"), unit) {}
    // The ruler is horizontal, so length is exactly its pixel length, and 0 makes both ends
    // coincide. Leaving out the point anchors the popover to the whole window. The test doesn't
    // own the returned controller: closing the popover ends it, so don't use the pointer once
    // deferred deletions have run.
    GVAssignMeasurementToDPIController *open(double length = 300, QPointF at = QPointF(-1, -1)) {
        return GVAssignMeasurementToDPIController::showControllerOnView(
            window(), *document, std::make_shared<StraightRuler>(QPointF(10, 10), QPointF(10 + length, 10)),
            at);
    }
};

// Sets the whole text at once and signals no end of editing, so the text change alone must refresh
// the new DPI and the button.
void type(GVAssignMeasurementToDPIController *c, const QString &text) {
    c->nextLength()->setText(text);
}

} // namespace

TEST(GVAssignMeasurementToDPIController, LeadingNumberAndResolution) {
    EXPECT_EQ(GVLeadingNumber("2"), 2.0);
    // Leading space and trailing unit text are ignored, but a minus sign is kept, so turning
    // negative lengths away is left to GVResolutionForMeasurement.
    EXPECT_EQ(GVLeadingNumber(" 2.54 cm"), 2.54);
    EXPECT_EQ(GVLeadingNumber("-1\""), -1.0);
    EXPECT_FALSE(GVLeadingNumber("abc"));
    EXPECT_FALSE(GVLeadingNumber(""));
    // Pixels divided by inches: 300 / 2 = 150. With unit 2 the length is first taken as
    // centimetres, so 2.54 is one inch and gives 300. With unit 0 the resolution passed last comes
    // back.
    EXPECT_EQ(GVResolutionForMeasurement(300, 2, 1, 72), 150.0);
    EXPECT_NEAR(*GVResolutionForMeasurement(300, 2.54, 2, 72), 300, 1e-9);
    EXPECT_EQ(GVResolutionForMeasurement(300, 2, 0, 72), 72.0);
    for (double typed : {0.0, -1.0})
        EXPECT_FALSE(GVResolutionForMeasurement(300, typed, 1, 72)) << typed;
    // A line without length would give 0 DPI, and with a typed 0 even 0 / 0, so both must give no
    // value.
    EXPECT_FALSE(GVResolutionForMeasurement(0, 2, 1, 72));
    EXPECT_FALSE(GVResolutionForMeasurement(0, 0, 2, 72));
}

TEST(GVAssignMeasurementToDPIController, InchesSetTheResolutionUndoablyWithoutTouchingPixels) {
    ScaleFixture f(1);
    auto *c = f.open();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isShown());
    EXPECT_EQ(c->anchorRect(), QRectF(f.window()->rect()));
    EXPECT_EQ(c->oldDPIField()->text(), "72 DPI");
    type(c, "2");
    EXPECT_EQ(c->nextDPIField()->text(), "150.000 DPI");
    EXPECT_TRUE(c->commitButton()->isEnabled());
    c->commitButton()->click();
    EXPECT_EQ(f.document->dpi(), QSizeF(150, 150));
    EXPECT_EQ(f.document->canvasSize(), QSizeF(1000, 800));
    EXPECT_FALSE(c->isShown());
    // Pending events run first, so the undo starts after anything the commit left queued.
    QCoreApplication::processEvents();
    f.document->undoManager()->undo();
    EXPECT_EQ(f.document->dpi(), QSizeF(72, 72));
}

TEST(GVAssignMeasurementToDPIController, CentimetresAndTheTruncatedOldResolution) {
    // The fraction tells truncation from rounding: 72.9 must read 72, not 73.
    ScaleFixture f(2, 72.9);
    auto *c = f.open(300, QPointF(40, 50));
    EXPECT_EQ(c->anchorRect(), QRectF(40, 50, 1, 1));
    EXPECT_EQ(c->oldDPIField()->text(), "72 DPI");
    type(c, "2.54");
    EXPECT_EQ(c->nextDPIField()->text(), "300.000 DPI");
    c->cancelOperation();
    // The exact 72.9 has to survive; the shortened 72 is for display only.
    EXPECT_EQ(f.document->dpi(), QSizeF(72.9, 72.9));
}

TEST(GVAssignMeasurementToDPIController, NoFinitePositiveResolutionRefusesCommit) {
    struct Case {
        double length;
        const char *typed;
    };
    // Each case fails for its own reason: division by zero, a negative result, text without a
    // number, and a ruler without length. A new fixture per case keeps the undo check independent.
    for (const Case &test : {Case{300, "0"}, Case{300, "-1"}, Case{300, "abc"}, Case{0, "2"}}) {
        ScaleFixture f(1);
        auto *c = f.open(test.length);
        type(c, QString::fromLatin1(test.typed));
        EXPECT_EQ(c->nextDPIField()->text(), QStringLiteral("— DPI")) << test.typed;
        EXPECT_FALSE(c->commitButton()->isEnabled());
        // Goes round the disabled button, once by a direct call and once with Return in the
        // popover's window, so the commit itself has to refuse.
        c->commitOperation();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(c->view()->window(), &enter);
        EXPECT_EQ(f.document->dpi(), QSizeF(72, 72));
        EXPECT_FALSE(f.document->undoManager()->canUndo());
        c->cancelOperation();
    }
}

TEST(GVAssignMeasurementToDPIController, EscapeClosesWithoutChange) {
    ScaleFixture f(1);
    auto *c = f.open();
    type(c, "2");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(c->view()->window(), &escape);
    EXPECT_FALSE(c->isShown());
    EXPECT_EQ(f.document->dpi(), QSizeF(72, 72));

    // A press outside the popover closes it the same way and ends the controller.
    c = f.open();
    // Turns null when the controller is destroyed, which the raw pointer can't show.
    QPointer<GVAssignMeasurementToDPIController> guarded(c);
    EXPECT_EQ(c->popover()->positioningView(), f.window());
    EXPECT_EQ(c->popover()->shownEdge(), ns::RectEdge::MaxX);
    type(c, "2");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), f.window()->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.window(), &press);
    EXPECT_FALSE(c->isShown());
    // The controller leaves the open objects as soon as it closes, but the object lives until the
    // deferred delete is delivered, so c may still be used up to that point.
    EXPECT_EQ(GVOpenObjectCount(c), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarded);
    EXPECT_EQ(f.document->dpi(), QSizeF(72, 72));
}

TEST(GVAssignMeasurementToDPIController, PixelsShowTheInvalidFormatAlert) {
    ScaleFixture f(0);
    auto *c = GVAssignMeasurementToDPIController::showControllerFromCanvas(
        f.window(), *f.document, std::make_shared<StraightRuler>(QPointF(), QPointF(300, 0)), QPointF(5, 5));
    EXPECT_EQ(c, nullptr);
    ASSERT_EQ(f.alerts.seen.size(), 1u);
    EXPECT_EQ(f.alerts.seen[0].message, "Invalid Measurement Format");
    EXPECT_EQ(f.alerts.seen[0].informative,
              "The measurement format for your image must be in inches or centimeters.");
}
