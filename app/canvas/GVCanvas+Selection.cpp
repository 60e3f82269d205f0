// The canvas's selection state: whether there is a selection, its bounds, the modes the keys and the
// selection palette give, placing paths on the selection mask, clearing, remembering and reselecting,
// quick mask and the timer that keeps the marching ants moving.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QGuiApplication>
#include <QTimer>

// Keeps a flag, hasSelection_, beside the pixels of a selection mask layer, and the two have to
// agree: code that fills or empties the mask then calls setHasSelection or clearSelection. Paths
// and images are merged into the mask by a mode number taken from the keys or the palette. Changes
// of the flag go through setHasSelection, which makes them undoable, announces them and starts the
// ants timer. That timer stops itself once it finds nothing to animate, so code that makes the
// selection visible again has to restart it.
const QString GVCanvasQuickMaskModeChangedNotification =
    QStringLiteral("GVCanvasQuickMaskModeChangedNotification");

// Modes are 0 replace, 1 add, 2 subtract and 3 intersect. The two-key test has to come first, or
// Shift with Option would be taken as plain add. Held keys win over the palette, which is asked
// only when neither is down.
int GVCanvas::selectionModeFromKeys(bool shift, bool option) const {
    if (shift && option) return 3;
    if (shift) return 1;
    if (option) return 2;
    return window_ ? window_->selectionMode() : 0;
}

int GVCanvas::selectionModeFromKeyboardFlagsAndPalette() const {
    auto document = this->document();
    auto shape = document ? document->currentShapeLayer() : nullptr;
    // With nothing to combine with, the mode is 0 whatever keys are held. A selected graphic in
    // the current shape layer counts as something to combine with, so this can return 1 to 3 while
    // hasSelection_ is false.
    if (!hasSelection_ && !(shape && shape->hasSelectedGraphic())) return 0;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return selectionModeFromKeys(held & Qt::ShiftModifier, held & Qt::AltModifier);
}

void GVCanvas::clearSelection() {
    auto document = this->document();
    if (hasSelection_ && document)
        if (ns::UndoManager *undo = document->undoManager()) {
            undo->setActionIsDiscardable(true);
            document->setUndoActionName(KLLocalizedString("Clear Selection"));
        }
    // Has to run while the flag and the mask are still intact, since it copies the mask only when
    // hasSelection_ is true; reselectAction restores from that copy.
    rememberCurrentSelection();
    if (document) {
        auto base = document->baseGroup();
        // Every layer hears of the clearing before any layer is cleared, and
        // canvasSelectionDidClear follows only after the flag, the mask and the notification are
        // done.
        for (const auto &layer : base->allLayers())
            layer->canvasSelectionWillClear();
        for (const auto &layer : base->allLayers())
            layer->clearSelection();
    }
    interaction().movingShapeSelectionPath.reset();
    // Layers are cleared and observers told even without a canvas selection; only the mask, the
    // polygon state and the flag depend on it.
    if (hasSelection_) {
        toolOperations().clearPolySelection(this);
        if (selectionMaskLayer_) selectionMaskLayer_->clearCanvasSelection();
        setHasSelection(false);
        setCanvasNeedsDisplay();
    }
    // Posted with a null sender on each call, in addition to the one setHasSelection sends with
    // the canvas as sender when the flag changes.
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
    // Either side under one unit counts as empty, so a sliver 0.5 wide and 40 high is cleared.
    if (bounds.width() < 1 || bounds.height() < 1) clearSelection();
}

void GVCanvas::placeBezierPathOnMask(const cg::Path &path, int mode, bool) {
    auto document = this->document();
    if (!document) return;
    // Any mode outside 1 to 3 means replace: the old selection is cleared, and so remembered for
    // reselecting, before the new path goes in.
    if (mode < 1 || mode > 3) {
        clearSelection();
        mode = 0;
    }
    auto current = document->currentLayerOrMask();
    if (current && current->isShape()) return;
    auto mask = selectionMaskLayer();
    if (!mask) return;
    // A pending offset of the mask is committed first, so that the path is combined with the mask
    // where it now stands.
    mask->commitDelta();
    mask->placeBezierPath(path, mode);
    document->setUndoActionName(undoNameForSelectionMode(mode));
    // Subtracting or intersecting can leave nothing, for example when the subtracted path covers
    // the whole selection. The bounds are therefore measured after the path is placed, and an
    // empty result goes through clearSelection instead of leaving the flag on.
    if ((mode == 2 || mode == 3) &&
        (mask->selectionBounds().width() < 1 || mask->selectionBounds().height() < 1))
        clearSelection();
    else
        setHasSelection(true);
    setCanvasNeedsDisplay();
    startSelectionAnimation();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                 nullptr);
}

QString GVCanvas::undoNameForSelectionMode(int mode) {
    switch (mode) {
    case 1:
        return KLLocalizedString("Add Selection");
    case 2:
        return KLLocalizedString("Subtract Selection");
    case 3:
        return KLLocalizedString("Intersect Selection");
    default:
        return KLLocalizedString("Selection");
    }
}

void GVCanvas::setHasSelection(bool flag) {
    auto document = this->document();
    ns::UndoManager *undo = document ? document->undoManager() : nullptr;
    const bool old = hasSelection_;
    if (undo) {
        QPointer<GVCanvas> self(this);
        // Undo calls this same setter with the old value, which registers the opposite change and
        // so provides redo. It is registered even when the value stays the same. The QPointer
        // turns the step into a no-op if the canvas is gone.
        undo->registerUndoWithTarget(this, [self, old] {
            if (self) self->setHasSelection(old);
        });
    }
    hasSelection_ = flag;
    if (flag) startSelectionAnimation();
    // With marching ants switched off the timer never redraws, so the change has to ask for its
    // own redraw here.
    if (!ns::UserDefaults::standardUserDefaults().boolForKey(GVDrawMarchingAntsSelectionPreference))
        setCanvasNeedsDisplay();
    if (old != flag)
        ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                     this);
    // Undo restores the mask after this flag: measure it once the whole step has run.
    if (flag && undo && (undo->isUndoing() || undo->isRedoing())) {
        QPointer<GVCanvas> self(this);
        // A zero delay runs the check on the next pass of the event loop, after the current undo
        // or redo has finished. Measuring now could see a mask not yet restored and clear a good
        // selection.
        QTimer::singleShot(0, this, [self] {
            if (self && self->document()) self->checkAndClearSelectionIfEmpty();
        });
    }
}

// The mode only picks the undo name here; the merging is left to the mask. Cache and bounds are
// dropped after the merge because both described the mask before it.
void GVCanvas::commitBitmapSelectionPreviewWithMode(int mode) {
    auto mask = selectionMaskLayerIfExists();
    if (!mask) return;
    mask->mergeLastSelectionPath();
    mask->invalidateMaskCache();
    mask->resetSelectionBounds();
    startSelectionAnimation();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                 nullptr);
    if (auto document = this->document()) document->setUndoActionName(undoNameForSelectionMode(mode));
}

void GVCanvas::startSelectionAnimation() {
    // A non-null pointer means a timer is already running, so callers may call this freely without
    // stacking timers.
    if (selectionTimer_) return;
    selectionTimer_ = new QTimer(this);
    // Integer division gives 16 ms, a little over 60 ticks a second.
    selectionTimer_->setInterval(1000 / 60);
    connect(selectionTimer_, &QTimer::timeout, this, [this] {
        const bool polygon = toolOperations().inPolySelection(this);
        const bool ants =
            ns::UserDefaults::standardUserDefaults().boolForKey(GVDrawMarchingAntsSelectionPreference);
        if (document() && (hasSelection_ || polygon) && ants && !inQuickMask_ && !hideSelection_) {
            // In a window that isn't main the timer keeps ticking but draws nothing, so the ants
            // move again without a restart when the window becomes main.
            if (isMainWindow()) {
                QRectF bounds = selectionBounds();
                if (auto mask = selectionMaskLayerIfExists())
                    bounds = mask->expandUpdateRectForLayerOrnaments(bounds);
                setSurfaceNeedsDisplayInCanvasRect(bounds);
            }
            return;
        }
        selectionTimer_->stop();
        // The timer is deleted later because this code runs inside its own timeout signal.
        // Clearing the pointer lets the next startSelectionAnimation make a new one.
        selectionTimer_->deleteLater();
        selectionTimer_ = nullptr;
    });
    selectionTimer_->start();
}

void GVCanvas::rememberCurrentSelection() {
    // Returning early keeps the earlier lastSelection_, so clearing twice in a row doesn't lose
    // what can be reselected.
    if (!hasSelection_) return;
    if (auto mask = selectionMaskLayerIfExists()) lastSelection_ = mask->CIImageWithFullCopy();
}

void GVCanvas::reselectAction(QObject *) {
    auto document = this->document();
    if (!document) return;
    if (ns::UndoManager *undo = document->undoManager()) undo->setActionIsDiscardable(true);
    if (!lastSelection_) {
        GVLog(QStringLiteral("Problem setting selection - it's empty!"));
        return;
    }
    // With no selection this normally replaces; with one present, the held keys or the palette
    // decide how the remembered image is combined with it.
    setSelectionMaskWithImage(lastSelection_, selectionModeFromKeyboardFlagsAndPalette());
    startSelectionAnimation();
}

void GVCanvas::placeBezierRectOnMask(const QRectF &rect) {
    // The flag is tested here as well because the keyboard method can return a combining mode for
    // a selected graphic alone; without a selection the rectangle has to replace.
    placeBezierPathOnMask(cg::Path::bezierPathWithRect(rect),
                          hasSelection_ ? selectionModeFromKeyboardFlagsAndPalette() : 0, false);
}

void GVCanvas::toggleQuickMask() {
    // Runs before the flag flips, so the open accessory is dealt with in the mode it was used in.
    askToCommitCurrentAccessory(false, nullptr);
    inQuickMask_ = !inQuickMask_;
    if (!inQuickMask_) {
        // Leaving: what was painted black becomes unselected; an empty mask leaves no selection.
        if (window_) window_->restoreColorsAfterQuickMask();
        if (auto mask = selectionMaskLayerIfExists()) {
            mask->commitBlackToAlpha();
            // The painting has changed the mask's extent, so the bounds are reset before the width
            // is read to decide whether a selection remains.
            mask->resetSelectionBounds();
            if (mask->selectionBounds().width() > 0) {
                setHasSelection(true);
                // A tick during quick mask stops the timer, so the ants need starting again on the
                // way out.
                startSelectionAnimation();
                mask->invalidateMaskCache();
            } else {
                setHasSelection(false);
            }
        } else {
            setHasSelection(false);
        }
    } else {
        if (window_) window_->saveColorsForQuickMask();
        selectionMaskLayer();
    }
    setCanvasNeedsDisplay();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasQuickMaskModeChangedNotification,
                                                                 this);
}

const std::optional<cg::Path> &GVCanvas::movingShapeSelectionPath() const {
    return interaction().movingShapeSelectionPath;
}

void GVCanvas::setMovingShapeSelectionPath(const std::optional<cg::Path> &path) {
    interaction().movingShapeSelectionPath = path;
}

void GVCanvas::nudgeMarqueByDelta(QPointF delta) {
    if (!hasSelection_) return;
    auto mask = selectionMaskLayerIfExists();
    if (!mask) return;
    mask->updateHandles();
    mask->moveByOffset(delta);
    mask->updateHandles();
    setCanvasNeedsDisplay();
}

void GVCanvas::setHideSelection(bool flag) {
    hideSelection_ = flag;
    setSurfaceNeedsDisplay();
    // Hiding makes the timer stop at its next tick, so showing the selection again has to start
    // it.
    if (hasSelection_) startSelectionAnimation();
}
