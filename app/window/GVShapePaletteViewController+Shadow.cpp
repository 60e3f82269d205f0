// The drop shadow of the selected graphics (switch, blur, offset by fields, label drag or the offset
// control, colour) and the style and heads of arrows. A press-drag-release in the offset control is
// one undo step.

#include "window/GVShapePaletteViewController.h"

#include "color/GVColorWell.h"
#include "document/GVDocument.h"
#include "foundation/GVPaletteToggleButton.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "ns/Button.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "window/KLPaletteNumberTextField.h"

#include <cmath>

void GVShapePaletteViewController::showShadow(const GVGraphicPtr &representative) {
    shapeShadowRadiusSlider_->setDoubleValue(representative->shadowBlurRadius());
    shapeShadowRadiusField_->setDoubleValue(representative->shadowBlurRadius());
    shapeHasShadowButton_->setState(representative->hasShadow() ? 1 : 0);
    const QSizeF offset = representative->shadowOffset();
    shapeShadowOffsetXField_->setDoubleValue(offset.width());
    shapeShadowOffsetYField_->setDoubleValue(offset.height());
    shapeShadowOffsetWidget_->setBlurOffset(QPointF(offset.width(), offset.height()));
    const cg::Color color =
        representative->shadowColor() ? *representative->shadowColor() : GVGraphic::defaultShadowColor();
    shapeShadowColorWell_->setColor(color.toQColor());
}

void GVShapePaletteViewController::setHasShapeShadowAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    auto *button = qobject_cast<ns::Button *>(sender);
    const bool on = button && button->state() == 1;
    for (const GVGraphicPtr &g : groupA())
        g->setHasShadow(on);
    postSettingChange();
}

void GVShapePaletteViewController::setShapeShadowBlurAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    double value = 0;
    if (auto *slider = qobject_cast<ns::Slider *>(sender))
        value = slider->doubleValue();
    else if (auto *field = qobject_cast<ns::TextField *>(sender))
        value = field->doubleValue();
    const bool switchOn = value > 1e-6;
    // The slider sets whole radii, the field what was typed.
    const double radius = qobject_cast<ns::Slider *>(sender) ? std::floor(value) : value;
    for (const GVGraphicPtr &g : selection()) {
        if (switchOn) g->setHasShadow(true);
        g->setShadowBlurRadius(radius);
    }
    for (const GVGraphicPtr &g : listeningGraphics()) {
        if (switchOn) g->setHasShadow(true);
        g->setShadowBlurRadius(radius);
    }
    postSettingChange();
}

void GVShapePaletteViewController::setShapeShadowOffsetAction(QObject *sender) {
    if (sender != shapeShadowOffsetXField_ && sender != shapeShadowOffsetYField_) return;
    if (showWarningIfLayerIsLocked()) return;
    reconcileShadowOffset(
        QSizeF(shapeShadowOffsetXField_->doubleValue(), shapeShadowOffsetYField_->doubleValue()));
}

void GVShapePaletteViewController::reconcileShadowOffset(QSizeF offset) {
    for (const GVGraphicPtr &g : groupA())
        g->setShadowOffset(offset);
    postSettingChange();
}

void GVShapePaletteViewController::setShapeColorAction(QObject *) {
    if (showWarningIfLayerIsLocked()) return;
    if (shapeShadowColorWell_) setShapeShadowColor(cg::Color::fromQColor(shapeShadowColorWell_->color()));
}

void GVShapePaletteViewController::setShapeShadowColor(const cg::Color &color) {
    for (const GVGraphicPtr &g : groupA())
        g->setShadowColor(color);
    if (shapeShadowColorWell_ && cg::Color::fromQColor(shapeShadowColorWell_->color()) != color)
        shapeShadowColorWell_->setColor(color.toQColor());
    postSettingChange();
}

// ---- The offset control ----

void GVShapePaletteViewController::showdowOffsetWidgetWillMouseDown() {
    auto document = currentDocument();
    if (!document || !document->undoManager() || shadowDragGroupOpen_) return;
    document->undoManager()->beginUndoGrouping();
    shadowDragGroupOpen_ = true;
}

bool GVShapePaletteViewController::shadowOffsetWidgetShouldMoveShadowOffsetToPoint(GVShadowOffsetWidget *,
                                                                                   QPointF point) {
    if (showWarningIfLayerIsLocked()) return false;
    const QSizeF offset(point.x(), point.y());
    for (const GVGraphicPtr &g : selection()) {
        g->setHasShadow(true);
        g->setShadowOffset(offset);
    }
    for (const GVGraphicPtr &g : listeningGraphics())
        g->setShadowOffset(offset);
    postSettingChange();
    return true;
}

void GVShapePaletteViewController::showdowOffsetWidgetWillMouseUp() {
    if (!shadowDragGroupOpen_) return;
    shadowDragGroupOpen_ = false;
    auto document = currentDocument();
    if (document && document->undoManager() && document->undoManager()->groupingLevel() > 0)
        document->undoManager()->endUndoGrouping();
}

// ---- Arrows ----

std::vector<GVGraphicPtr> GVShapePaletteViewController::selectedGraphicsOfClassAndMock() const {
    std::vector<GVGraphicPtr> graphics;
    for (const GVGraphicPtr &g : selection())
        if (dynamic_cast<GVArrowShape *>(g.get())) graphics.push_back(g);
    if (GVGraphicPtr mock = placeholderGraphic()) graphics.push_back(mock);
    return graphics;
}

void GVShapePaletteViewController::arrowStyleChange(QObject *sender) {
    const auto layer = currentShapeLayer();
    if (layer && layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    auto *popUp = qobject_cast<ns::PopUpButton *>(sender);
    const int style = popUp ? int(popUp->selectedTag()) : 0;
    for (const GVGraphicPtr &g : selectedGraphicsOfClassAndMock()) {
        if (auto *arrow = dynamic_cast<GVArrowShape *>(g.get())) arrow->setArrowShapeStyle(style);
        if (auto *mock = dynamic_cast<GVMockGraphic *>(g.get())) mock->setArrowShapeStyle(style);
    }
    ns::UserDefaults::standardUserDefaults().setInteger(style, QStringLiteral("lastArrowStyleTag"));
}

void GVShapePaletteViewController::arrowEndPointChange(QObject *sender) {
    const auto layer = currentShapeLayer();
    if (layer && layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    const bool start = sender == arrowHasStartArrowButton_;
    const bool end = sender == arrowHasEndArrowButton_;
    if (!start && !end) return;
    const bool on = (start ? arrowHasStartArrowButton_ : arrowHasEndArrowButton_)->state() == 1;
    for (const GVGraphicPtr &g : selectedGraphicsOfClassAndMock()) {
        if (auto *arrow = dynamic_cast<GVArrowShape *>(g.get())) {
            if (start)
                arrow->setHasStartArrow(on);
            else
                arrow->setHasEndArrow(on);
        }
        if (auto *mock = dynamic_cast<GVMockGraphic *>(g.get())) {
            if (start)
                mock->setHasStartArrow(on);
            else
                mock->setHasEndArrow(on);
        }
    }
}

void GVShapePaletteViewController::updateArrowStyles() {
    GVGraphicPtr shown;
    for (const GVGraphicPtr &g : selection())
        if (dynamic_cast<GVArrowShape *>(g.get())) {
            shown = g;
            break;
        }
    int style = 0;
    bool start = false, end = false;
    if (auto *arrow = dynamic_cast<GVArrowShape *>(shown.get())) {
        style = arrow->arrowShapeStyle();
        start = arrow->hasStartArrow();
        end = arrow->hasEndArrow();
    } else if (auto mock = std::dynamic_pointer_cast<GVMockGraphic>(placeholderGraphic())) {
        style = mock->arrowShapeStyle();
        start = mock->hasStartArrow();
        end = mock->hasEndArrow();
    }
    arrowStylePopUpButton_->selectItemWithTag(style);
    arrowHasStartArrowButton_->setState(start ? 1 : 0);
    arrowHasEndArrowButton_->setState(end ? 1 : 0);
}
