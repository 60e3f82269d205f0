// The canvas's selection state: whether there is a selection, its bounds, the modes the keys and the
// selection palette give, placing paths on the selection mask, clearing and quick mask.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"

#include <QGuiApplication>

const QString GVCanvasQuickMaskModeChangedNotification =
    QStringLiteral("GVCanvasQuickMaskModeChangedNotification");

int GVCanvas::selectionModeFromKeys(bool shift, bool option) const {
    if (shift && option) return 3;
    if (shift) return 1;
    if (option) return 2;
    return window_ ? window_->selectionMode() : 0;
}

int GVCanvas::selectionModeFromKeyboardFlagsAndPalette() const {
    auto document = this->document();
    auto shape = document ? document->currentShapeLayer() : nullptr;
    if (!hasSelection_ && !(shape && shape->hasSelectedGraphic())) return 0;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return selectionModeFromKeys(held & Qt::ShiftModifier, held & Qt::AltModifier);
}

void GVCanvas::clearSelection() {
    auto document = this->document();
    if (document) {
        auto base = document->baseGroup();
        for (const auto &layer : base->allLayers())
            layer->canvasSelectionWillClear();
        for (const auto &layer : base->allLayers())
            layer->clearSelection();
    }
    if (hasSelection_) {
        toolOperations().clearPolySelection(this);
        if (selectionMaskLayer_) selectionMaskLayer_->clearCanvasSelection();
        hasSelection_ = false;
        setCanvasNeedsDisplay();
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                 nullptr);
    if (document)
        for (const auto &layer : document->baseGroup()->allLayers())
            layer->canvasSelectionDidClear();
    hideSelection_ = false;
    updateCursors();
}

void GVCanvas::clearCanvasSelection() {
    clearSelection();
}

void GVCanvas::checkAndClearSelectionIfEmpty() {
    if (!hasSelection_) return;
    const QRectF bounds = selectionBounds();
    if (bounds.width() < 1 || bounds.height() < 1) clearSelection();
}

void GVCanvas::placeBezierPathOnMask(const cg::Path &path, int mode, bool) {
    auto document = this->document();
    if (!document) return;
    if (mode < 1 || mode > 3) {
        clearSelection();
        mode = 0;
    }
    auto current = document->currentLayerOrMask();
    if (current && current->isShape()) return;
    auto mask = selectionMaskLayer();
    if (!mask) return;
    mask->commitDelta();
    mask->placeBezierPath(path, mode);
    hasSelection_ = true;
    checkAndClearSelectionIfEmpty();
    setCanvasNeedsDisplay();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                 nullptr);
}

void GVCanvas::placeBezierRectOnMask(const QRectF &rect) {
    placeBezierPathOnMask(cg::Path::bezierPathWithRect(rect),
                          hasSelection_ ? selectionModeFromKeyboardFlagsAndPalette() : 0, false);
}

void GVCanvas::toggleQuickMask() {
    inQuickMask_ = !inQuickMask_;
    setCanvasNeedsDisplay();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasQuickMaskModeChangedNotification,
                                                                 this);
}

void GVCanvas::setHideSelection(bool flag) {
    hideSelection_ = flag;
    setSurfaceNeedsDisplay();
}
