// Placing and sizing the selected graphics by number: position and size (with their drag labels),
// rotation by field and circular slider, the radius and centre of stars, polygons and circle text,
// and the point and side counts. Geometry reaches only the selection, each graphic in its own change
// transaction; a typed value equal to the present one does nothing.

#include "window/GVShapePaletteViewController.h"

#include "document/GVDocument.h"
#include "foundation/GVActionLabel.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVStarShape.h"
#include "ns/Stepper.h"
#include "ns/UserDefaults.h"
#include "window/GVToolPaletteController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QLabel>
#include <QMouseEvent>
#include <cmath>

namespace {

// Read from the preferences on every call, so a changed setting counts from the next edit on
// without any notification.
bool flippedY() {
    return ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("flippedYAxisPenPosition"));
}

// Without a document the rectangle passes through unconverted, and the fields then show the
// graphic's own coordinates.
QRectF toUser(const GVDocument *document, const QRectF &rect) {
    return document ? document->convertRectToUserCoordinates(rect) : rect;
}

QPointF toUser(const GVDocument *document, QPointF point) {
    return document ? document->convertPointToUserCoordinates(point) : point;
}

// The test is by exact class name. Another kind of path needs its name here to have its focused
// points reset and its slider turns kept in one transaction.
bool isBezierShape(const GVGraphic &g) {
    return g.className() == QLatin1String("BezierShape") ||
           g.className() == QLatin1String("FreehandBezierShape");
}

bool isTextOnPath(const GVGraphic &g) {
    return g.className() == QLatin1String("BezierText");
}

} // namespace

// One graphic stands for the whole selection. Position, size and centre go through the document's
// conversion, while angle and radius are shown as the graphic gives them.
void GVShapePaletteViewController::showGeometry(const GVGraphicPtr &representative) {
    auto document = currentDocument();
    const QRectF user = toUser(document.get(), representative->bounds());
    shapeXField_->setDoubleValue(user.x());
    shapeYField_->setDoubleValue(user.y());
    shapeWidthField_->setDoubleValue(user.width());
    shapeHeightField_->setDoubleValue(user.height());
    angleTextField_->setDoubleValue(representative->angle());
    // The slider runs the opposite way to the field: an angle of 90 puts it at 270, an angle of 0
    // at 360. changeAngleAction subtracts from 360 again to get back.
    angleCircleSlider_->setDoubleValue(360 - representative->angle());
    // For other selections the radius and centre fields keep what they held before, so their
    // contents mean something only while this test is true.
    if (hasOnlyRadiusLocationShapesSelected()) {
        shapeRadiusField_->setDoubleValue(representative->radius());
        const QPointF centre = toUser(document.get(), representative->location());
        shapeRadiusXField_->setDoubleValue(centre.x());
        shapeRadiusYField_->setDoubleValue(centre.y());
    }
}

// The first test also covers a missing layer and an empty selection, for which the loop alone
// would answer true. One graphic of another kind among the selected ones is enough for false.
bool GVShapePaletteViewController::hasOnlyRadiusLocationShapesSelected() const {
    const auto layer = currentShapeLayer();
    if (!layer || !layer->selectedGraphic() || !layer->selectedGraphic()->isRadiusAndLocationShape())
        return false;
    for (const GVGraphicPtr &g : layer->selectedGraphics())
        if (!g->isRadiusAndLocationShape()) return false;
    return true;
}

// Answers true when it cannot compare, that is without a reference graphic or for a sender that is
// none of the seven fields below, and leaves the decision to the caller's own checks.
bool GVShapePaletteViewController::fieldHasChangedValue(QObject *sender) const {
    // The graphic the fields show: the first selected one (the palette's last selected graphic may
    // be another one, or the style graphic, whose box is empty).
    const std::vector<GVGraphicPtr> selected = selection();
    const GVGraphicPtr reference = selected.empty() ? selectedGraphic() : selected.front();
    if (!reference) return true;
    auto *field = qobject_cast<KLPaletteNumberTextField *>(sender);
    if (!field) return true;
    auto document = currentDocument();
    // The old value is taken in the same coordinates with which showGeometry filled the field.
    // Compared with unconverted bounds, an untouched position could look edited.
    const QRectF user = toUser(document.get(), reference->bounds());
    const QPointF centre = toUser(document.get(), reference->location());
    double old = 0;
    if (field == shapeXField_)
        old = user.x();
    else if (field == shapeYField_)
        old = user.y();
    else if (field == shapeWidthField_)
        old = user.width();
    else if (field == shapeHeightField_)
        old = user.height();
    else if (field == shapeRadiusField_)
        old = reference->radius();
    else if (field == shapeRadiusXField_)
        old = centre.x();
    else if (field == shapeRadiusYField_)
        old = centre.y();
    else
        return true;
    // The tolerance absorbs what converting coordinates rounds away: 120 against 120.0000001 is no
    // change, 120 against 120.01 is one.
    return std::abs(field->doubleValue() - old) > 1e-6;
}

// The sender decides which property changes. The value is absolute, so several selected graphics
// all receive the same x, width or radius, not a common shift.
void GVShapePaletteViewController::changeSelectedGraphicsBoundsAction(QObject *sender) {
    if (!fieldHasChangedValue(sender)) return;
    // Asked only after the value is known to differ, so that an action without an edit does not
    // bring up the warning.
    if (showWarningIfLayerIsLocked()) return;
    auto *field = qobject_cast<KLPaletteNumberTextField *>(sender);
    if (!field) return;
    const double value = field->doubleValue();
    auto document = currentDocument();
    // Stays set for the whole loop and is cleared before the refresh at the end. A return added in
    // between would leave it set.
    updatingShapeInfo_ = true;
    for (const GVGraphicPtr &g : selection()) {
        // Begin and commit pair up within one pass of the loop. A branch that skipped to the next
        // graphic would leave this one's transaction open.
        g->beginChangeTransaction();
        g->didChange();
        if (isBezierShape(*g)) g->resetFocusedPoints();
        const QRectF bounds = g->bounds();
        if (field == shapeXField_) {
            // moveBy takes a difference, so a graphic at x 30 with 50 typed moves by 20.
            g->moveBy(QPointF(value - bounds.x(), 0), true);
        } else if (field == shapeYField_) {
            // The vertical step is measured on the converted rectangle, and its sign turns when
            // the preference flips the y axis: a step of 15 then moves the graphic by -15.
            const QRectF internal = document ? document->convertRectToInternalCoordinates(bounds) : bounds;
            double step = value - internal.y();
            if (flippedY()) step = -step;
            g->moveBy(QPointF(0, step), true);
        } else if (field == shapeWidthField_) {
            // A typed 0 or negative number becomes 1, so that the graphic keeps an extent; height
            // and radius follow the same rule.
            g->setWidth(std::max(1.0, value));
        } else if (field == shapeHeightField_) {
            g->setHeight(std::max(1.0, value));
        } else if (field == shapeRadiusField_) {
            g->setRadius(std::max(1.0, value));
            // A star has an inner radius as well, which is rescaled once the new radius has been
            // set.
            if (auto *star = dynamic_cast<GVStarShape *>(g.get()))
                star->scaleInnerRadiusToDirectRadiusChange();
        } else if (field == shapeRadiusXField_) {
            // Only x is replaced and y is read back from the graphic itself, so selected graphics
            // at different heights stay at their heights.
            g->setLocation(QPointF(value, g->location().y()));
        } else if (field == shapeRadiusYField_) {
            const QPointF user(g->location().x(), value);
            g->setLocation(document ? document->convertPointToInternalCoordinates(user) : user);
        }
        g->commitChangeTransaction();
    }
    updatingShapeInfo_ = false;
    updateShapeSelectionInfo();
}

void GVShapePaletteViewController::setupActionLabels() {
    shapeYLabel_->setValueDragCursor(QCursor(Qt::SizeVerCursor));
    shapeHeightLabel_->setValueDragCursor(QCursor(Qt::SizeVerCursor));
    // The handlers hold the palette weakly: a label that outlives it finds a null pointer and the
    // drag does nothing.
    QPointer<GVShapePaletteViewController> weak(this);
    for (GVActionLabel *label : {shapeXLabel_.data(), shapeYLabel_.data(), shapeWidthLabel_.data(),
                                 shapeHeightLabel_.data(), shapeShadowOffsetLabel_.data()})
        label->setValueDragHandler([weak](GVActionLabel *l, QPointF offset, int phase) {
            // Shift is read at every step and scales the whole offset: 4 points of drag add 4, and
            // pressing Shift at that spot makes it 40.
            if (weak) weak->dragLabel(l, offset, phase, KLEventAdditions::onlyShiftKeyDown());
        });
}

// Phase 0 records the starting value and phase 1 adds the offset to it; other phases do nothing.
// Starting from the recorded value, not the field's present one, keeps rounding from adding up
// over a drag.
void GVShapePaletteViewController::dragLabel(GVActionLabel *label, QPointF offset, int phase,
                                             bool onlyShift) {
    const double factor = onlyShift ? 10 : 1;
    // The shadow label moves two fields at once and uses both slots of dragStart_; the other
    // labels use only the first.
    if (label == shapeShadowOffsetLabel_) {
        if (phase == 0) {
            dragStart_[0] = shapeShadowOffsetXField_->doubleValue();
            dragStart_[1] = shapeShadowOffsetYField_->doubleValue();
        } else if (phase == 1) {
            const QSizeF value(std::nearbyint(dragStart_[0] + offset.x() * factor),
                               std::nearbyint(dragStart_[1] + offset.y() * factor));
            if (showWarningIfLayerIsLocked()) return;
            reconcileShadowOffset(value);
        }
        return;
    }
    KLPaletteNumberTextField *field = label == shapeXLabel_        ? shapeXField_.data()
                                      : label == shapeYLabel_      ? shapeYField_.data()
                                      : label == shapeWidthLabel_  ? shapeWidthField_.data()
                                      : label == shapeHeightLabel_ ? shapeHeightField_.data()
                                                                   : nullptr;
    if (!field) return;
    if (phase == 0) {
        dragStart_[0] = field->doubleValue();
    } else if (phase == 1) {
        const bool vertical = label == shapeYLabel_ || label == shapeHeightLabel_;
        // A field that started at 40 and an offset of 2.5 give 42.5, which rounds to 42. With
        // Shift the same offset gives 65.
        const double delta = (vertical ? offset.y() : offset.x()) * factor;
        // Halves to even, as the platform's rounding does.
        field->setDoubleValue(std::nearbyint(dragStart_[0] + delta));
        // The field must be set first, because the action reads the value from it. A step that
        // rounds to the value the graphic already has ends there without a change.
        changeSelectedGraphicsBoundsAction(field);
    }
}

// ---- Rotation ----

void GVShapePaletteViewController::changeAngleAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    const bool fromSlider = sender == angleCircleSlider_;
    double angle = 0;
    if (fromSlider) {
        double value = angleCircleSlider_->doubleValue();
        if (!KLEventAdditions::onlyOptionKeyDown()) value = std::round(value);
        // A slider at 270.4 snaps to 270 and gives 90; with only Option held it gives 89.6. A
        // slider at 0.3 snaps to 0 and gives 360, which the next line brings back to 0.
        angle = std::abs(angleCircleSlider_->doubleValue()) <= 1e-6 ? 0 : 360 - value;
        if (angle >= 360) angle -= 360;
        angleTextField_->setDoubleValue(angle);
    } else {
        // A typed angle is used as it stands, neither rounded nor wrapped, and the slider is
        // brought in line with it.
        angle = angleTextField_->doubleValue();
        angleCircleSlider_->setDoubleValue(360 - angle);
    }
    const auto layer = currentShapeLayer();
    for (const GVGraphicPtr &g : selection()) {
        // Comes before the rotation, while the graphic still has its old angle.
        if (layer) layer->invalidateGraphic(*g);
        // A slider drag keeps a path's transaction open (its points turn with every step); the
        // release commits it.
        const bool keepsOpen = fromSlider && (isBezierShape(*g) || isTextOnPath(*g));
        // Only the first step of such a drag opens the transaction, and later steps find it open.
        // Other graphics begin and commit at every step.
        if (!(keepsOpen && g->inChangeTransaction())) g->beginChangeTransaction();
        g->rotateToAngle(angle);
        if (!keepsOpen) g->commitChangeTransaction();
    }
}

// The flag is held across all the angle changes of one drag; sliderDidMouseUp clears it and then
// refreshes the palette.
void GVShapePaletteViewController::sliderDidMouseDown(KLNSSlider *, const QMouseEvent *) {
    updatingShapeInfo_ = true;
}

// The transaction test matters for a press released without a turn, where no step has opened one.
void GVShapePaletteViewController::sliderDidMouseUp(KLNSSlider *, const QMouseEvent *) {
    // Every transaction the drag left open is committed: bezier shapes and text on a path alike, so
    // that a turned text is one undoable step at once.
    for (const GVGraphicPtr &g : selection())
        if ((isBezierShape(*g) || isTextOnPath(*g)) && g->inChangeTransaction()) g->commitChangeTransaction();
    updatingShapeInfo_ = false;
    updateShapeSelectionInfo();
}

// ---- Point and side counts ----

void GVShapePaletteViewController::showCounts() {
    const std::vector<GVGraphicPtr> selected = selection();
    int stars = 0, polygons = 0;
    qint64 points = 0, sides = 0;
    for (const GVGraphicPtr &g : selected) {
        if (auto *star = dynamic_cast<GVStarShape *>(g.get())) {
            ++stars;
            // With several stars the last one decides the number shown, and likewise the last
            // polygon for the sides.
            points = star->pointCount();
        } else if (auto *polygon = dynamic_cast<GVPolygonShape *>(g.get())) {
            ++polygons;
            sides = polygon->sideCount();
        }
    }
    // The placeholder graphic supplies the counts only when nothing is selected. A selection with
    // neither stars nor polygons leaves both at 0, which disables the field and the stepper.
    if (stars == 0 && polygons == 0 && selected.empty())
        if (auto mock = std::dynamic_pointer_cast<GVMockGraphic>(placeholderGraphic())) {
            points = mock->pointCount();
            sides = mock->sideCount();
        }
    const QString label = stars > 0 && polygons == 0   ? KLLocalizedString("Points:")
                          : polygons > 0 && stars == 0 ? KLLocalizedString("Sides:")
                                                       : KLLocalizedString("Points & Sides:");
    shapeVertextLabelField_->setText(label);
    const bool enabled = points > 0 || sides > 0;
    shapeVertextCountField_->setEnabled(enabled);
    shapeVertextCountStepper_->setEnabled(enabled);
    // One field serves both counts and shows the larger: a star with 5 points beside a polygon
    // with 6 sides shows 6.
    const qint64 shown = std::max(points, sides);
    shapeVertextCountField_->setIntegerValue(shown);
    shapeVertextCountStepper_->setDoubleValue(double(shown));
}

void GVShapePaletteViewController::vertextCountChanged(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    qint64 count = 0;
    if (auto *field = qobject_cast<ns::TextField *>(sender))
        count = field->integerValue();
    else if (auto *stepper = qobject_cast<ns::Stepper *>(sender))
        count = qint64(std::llround(stepper->doubleValue()));
    // Stars take 2 as the least and polygons 3. A typed 1 therefore shows as 2, gives stars 2
    // points and gives polygons 3 sides.
    count = std::max<qint64>(2, count);
    // Field and stepper mirror each other whichever of them sent the action, and each is written
    // only when it differs.
    if (qint64(std::llround(shapeVertextCountStepper_->doubleValue())) != count)
        shapeVertextCountStepper_->setDoubleValue(double(count));
    if (shapeVertextCountField_->integerValue() != count) shapeVertextCountField_->setIntegerValue(count);
    for (const GVGraphicPtr &g : selection()) {
        if (auto *star = dynamic_cast<GVStarShape *>(g.get()))
            star->setPointCount(count);
        else if (auto *polygon = dynamic_cast<GVPolygonShape *>(g.get()))
            polygon->setSideCount(std::max<qint64>(3, count));
    }
    // The placeholder takes the count even while graphics are selected, so showCounts finds it
    // there once the selection is empty.
    if (auto mock = std::dynamic_pointer_cast<GVMockGraphic>(placeholderGraphic())) {
        mock->setPointCount(count);
        mock->setSideCount(std::max<qint64>(3, count));
    }
    postSettingChange();
}
