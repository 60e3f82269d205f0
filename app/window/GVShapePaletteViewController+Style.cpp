// How the selected graphics are painted: fill and stroke switches and colours, stroke width (with a
// random range over several graphics), corner radius and its switch, dash, joins, caps, stroke
// alignment, blend mode with its live preview, and the drawing flags. Each action stops on a locked
// layer whose unlock is declined, before anything changes.

#include "window/GVShapePaletteViewController.h"

#include "document/GVDocument.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/KLEventAdditions.h"
#include "graphics/GVShapeLayer.h"
#include "ns/Button.h"
#include "ns/PopUpButton.h"
#include "ns/Stepper.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"
#include "window/KLPaletteNumberTextField.h"

#include <QMouseEvent>
#include <QRandomGenerator>
#include <cmath>

namespace {

double valueOf(QObject *sender) {
    if (auto *field = qobject_cast<ns::TextField *>(sender)) return field->doubleValue();
    if (auto *stepper = qobject_cast<ns::Stepper *>(sender)) return stepper->doubleValue();
    if (auto *slider = qobject_cast<ns::Slider *>(sender)) return slider->doubleValue();
    return 0;
}

int stateOf(QObject *sender) {
    auto *button = qobject_cast<ns::Button *>(sender);
    return button ? button->state() : 0;
}

qint64 tagOf(QObject *sender) {
    if (auto *button = qobject_cast<ns::Button *>(sender)) return button->tag();
    return 0;
}

} // namespace

// ---- Fill and stroke ----

void GVShapePaletteViewController::setHasShapeFillAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    const bool on = stateOf(sender) == 1;
    for (const GVGraphicPtr &g : groupA())
        g->setDrawsFill(on);
    postSettingChange();
}

void GVShapePaletteViewController::setHasShapeStrokeAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    const bool on = stateOf(sender) == 1;
    for (const GVGraphicPtr &g : groupA())
        g->setDrawsStroke(on);
    postSettingChange();
}

void GVShapePaletteViewController::toggleShapeFill(QObject *) {
    if (!hasFillButton_) return;
    hasFillButton_->setState(hasFillButton_->state() == 0 ? 1 : 0);
    setHasShapeFillAction(hasFillButton_);
}

void GVShapePaletteViewController::toggleShapeStroke(QObject *) {
    if (!hasStrokeButton_) return;
    hasStrokeButton_->setState(hasStrokeButton_->state() == 0 ? 1 : 0);
    setHasShapeStrokeAction(hasStrokeButton_);
}

void GVShapePaletteViewController::setShapeStrokeWidthAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    // "r low high" committed in the field gives each graphic a whole width from low to high − 1.
    bool random = false;
    qint64 low = 0, high = 0;
    if (auto *field = qobject_cast<KLPaletteNumberTextField *>(sender);
        field && !field->randomString().isEmpty()) {
        random = true;
        const QStringList parts = field->randomString().split(QLatin1Char(' '));
        if (parts.size() >= 3) {
            low = std::max<qint64>(0, parts.at(1).toLongLong());
            high = std::max<qint64>(0, parts.at(2).toLongLong());
        }
    }
    double width = random ? double(low) : valueOf(sender);
    for (const GVGraphicPtr &g : selection()) {
        if (random) {
            const qint64 span = high - low;
            width = double(span < 2 ? low : low + qint64(QRandomGenerator::global()->bounded(quint64(span))));
        }
        const double old = g->strokeWidth();
        g->setStrokeWidth(width);
        if (width > 0 && std::abs(width - old) > 1e-6)
            g->setDrawsStroke(true);
        else if (std::abs(width) <= 1e-6)
            g->setDrawsStroke(false);
    }
    for (const GVGraphicPtr &g : listeningGraphics())
        g->setStrokeWidth(width);
    if (auto *field = qobject_cast<KLPaletteNumberTextField *>(sender)) field->setRandomString(QString());
    if (lineWidthStepper_ && sender != lineWidthStepper_) lineWidthStepper_->setDoubleValue(width);
    if (lineWidthTextField_ && sender == lineWidthStepper_) lineWidthTextField_->setDoubleValue(width);
    postSettingChange();
}

// ---- Corner ----

void GVShapePaletteViewController::setShapeCornerRadiusAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    const double radius = valueOf(sender);
    for (const GVGraphicPtr &g : groupA())
        g->setCornerRadius(radius);
    if (sender == rectRadiusStepper_ && rectRadiusTextField_) rectRadiusTextField_->setDoubleValue(radius);
    if (sender == rectRadiusTextField_ && rectRadiusStepper_) rectRadiusStepper_->setDoubleValue(radius);
    postSettingChange();
}

void GVShapePaletteViewController::setHasShapeCornerAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    double radius = rectRadiusTextField_ ? rectRadiusTextField_->doubleValue() : 0;
    if (std::abs(radius) <= 1e-6) radius = 5;
    const bool on = stateOf(sender) == 1;
    const std::vector<GVGraphicPtr> selected = selection();
    for (const GVGraphicPtr &g : selected) {
        radius = std::max(radius, g->cornerRadius());
        g->setHasCornerRadius(on);
    }
    const std::vector<GVGraphicPtr> listening = listeningGraphics();
    for (const GVGraphicPtr &g : listening)
        g->setHasCornerRadius(on);
    if (on) {
        for (const GVGraphicPtr &g : selected)
            g->setCornerRadius(radius);
        for (const GVGraphicPtr &g : listening)
            g->setCornerRadius(radius);
    }
    if (selected.empty()) updateShapeSelectionInfoNoDelay();
    postSettingChange();
}

// ---- Dash ----

void GVShapePaletteViewController::setStrokeStyleAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    auto *popUp = qobject_cast<ns::PopUpButton *>(sender);
    const int style = popUp ? int(popUp->selectedTag()) : 0;
    for (const GVGraphicPtr &g : groupA())
        g->setStrokeStyle(style);
    strokeDashCustomDashField_->setEnabled(style == 3);
    strokeDashCustomGapField_->setEnabled(style == 3);
    postSettingChange();
}

void GVShapePaletteViewController::setCustomStrokeStyleValueAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    const double value = valueOf(sender);
    for (const GVGraphicPtr &g : groupA()) {
        if (sender == strokeDashCustomDashField_) g->setCustomStrokeStyleDash(value);
        if (sender == strokeDashCustomGapField_) g->setCustomStrokeStyleGap(value);
    }
    postSettingChange();
}

// ---- Joins, caps, alignment ----

void GVShapePaletteViewController::setLineJoinStyleAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    for (const GVGraphicPtr &g : groupB())
        g->setLineJoinStyle(int(tagOf(sender)));
    postSettingChange();
    updateLineStyles();
}

void GVShapePaletteViewController::setLineCapStyleAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    for (const GVGraphicPtr &g : groupB())
        g->setLineCapStyle(int(tagOf(sender)));
    postSettingChange();
    updateLineStyles();
}

void GVShapePaletteViewController::setLineStrokeAlignStyleAction(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    for (const GVGraphicPtr &g : groupB())
        g->setStrokeAlignStyle(int(tagOf(sender)));
    postSettingChange();
    updateLineStyles();
}

void GVShapePaletteViewController::updateLineStyles() {
    const std::vector<GVGraphicPtr> selected = selection();
    const GVGraphicPtr graphic = selected.empty() ? selectedGraphic() : selected.front();
    if (!graphic) return;
    for (int tag = 0; tag < 3; ++tag) {
        if (auto *b = joinStyleButton(tag)) b->setState(graphic->lineJoinStyle() == tag ? 1 : 0);
        if (auto *b = lineCapStyleButton(tag)) b->setState(graphic->lineCapStyle() == tag ? 1 : 0);
        if (auto *b = lineStrokeAlignStyleButton(tag))
            b->setState(graphic->strokeAlignStyle() == tag ? 1 : 0);
    }
}

// ---- Blend mode ----

void GVShapePaletteViewController::blendModeChanged(QObject *sender) {
    if (showWarningIfLayerIsLocked()) return;
    auto *popUp = qobject_cast<ns::PopUpButton *>(sender);
    const int mode = popUp ? int(popUp->selectedTag()) : 0;
    for (const GVGraphicPtr &g : groupB())
        g->setBlendMode(mode);
    postSettingChange();
}

void GVShapePaletteViewController::menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) {
    const auto layer = currentShapeLayer();
    if (!layer || layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    if (blendModesPopup_ && menu == blendModesPopup_->popUpMenu()) {
        // The pointer off the menu puts back the chosen mode.
        const int mode = int(item ? item->tag() : blendModesPopup_->selectedTag());
        // The preview leaves no undo steps: only the mode chosen in the end is recorded.
        auto document = currentDocument();
        ns::UndoManager *undo = document ? document->undoManager() : nullptr;
        if (undo) undo->disableUndoRegistration();
        for (const GVGraphicPtr &g : groupB())
            g->setBlendMode(mode);
        if (undo) undo->enableUndoRegistration();
    }
    postSettingChange();
}

// ---- Drawing flags ----

void GVShapePaletteViewController::antiAliasCheckboxAction(QObject *) {
    if (showWarningIfLayerIsLocked()) return;
    for (const GVGraphicPtr &g : groupB())
        g->setShouldAntiAlias(antiAliasCheckbox_->state() == 1);
    postSettingChange();
}

void GVShapePaletteViewController::snapToPixelsCheckboxAction(QObject *) {
    if (showWarningIfLayerIsLocked()) return;
    for (const GVGraphicPtr &g : groupB())
        g->setSnapToPixels(snapToPixelsToggleButton_->state() == 1);
    postSettingChange();
}

void GVShapePaletteViewController::superellipseCheckboxAction(QObject *) {
    if (showWarningIfLayerIsLocked()) return;
    for (const GVGraphicPtr &g : groupB())
        g->setUseSuperellipseCornerRadius(superellipseCheckbox_->state() == 1);
    postSettingChange();
}

// ---- Colour wells ----

void GVShapePaletteViewController::miniColorWellDidChangeColor(GVMiniColorWell *well) {
    GVToolPaletteController *pc = paletteController();
    if (!pc || !well) return;
    if (well == strokeColorWell_)
        pc->setStrokeColor(well->color(), true);
    else if (well == fillColorWell_)
        pc->setFillColor(well->color(), true);
}

void GVShapePaletteViewController::miniColorWellDidClick(GVMiniColorWell *well, QMouseEvent *event) {
    GVToolPaletteController *pc = paletteController();
    if (!pc) return;
    pc->setFocusedColorReceiver(nullptr);
    // Ctrl alone turns the preference round.
    bool system = ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("useSystemColorPicker"));
    if (KLEventAdditions::onlyCommandKeyDown()) system = !system;
    const bool stroke = well == strokeColorWell_;
    if (!stroke && well != fillColorWell_) return;
    const cg::Color color = stroke ? pc->strokeColor() : pc->fillColor();
    if (!color.isValid()) return;
    if (system) {
        pc->setActiveColorWell(stroke ? 1 : 0);
        auto &services = GVWindowServices::shared();
        if (services.showColorPanel) services.showColorPanel(color);
        return;
    }
    if (event && event->type() == QEvent::MouseButtonDblClick) return;
    pc->showColorPickerForView(well, stroke ? 1 : 0, color, event);
}
