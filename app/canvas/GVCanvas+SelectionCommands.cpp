// The canvas's selection commands: fixed-ratio selections, invert, the mask on the clipboard, the
// traced outline of the selection and the undoable last points.
#include "canvas/GVCanvas.h"
#include "canvas/GVSelectionContours.h"
#include "cg/Image.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVLog.h"
#include "layers/GVSelectionMask.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"

#include <QApplication>
#include <cmath>

// Choices are made by fixed ratio tags, built as a rectangle, and put on the selection mask; the
// other commands invert the mask, copy it to the clipboard or trace its outline. A ratio flows
// from its tag through a centred rectangle to the mask, whose measured width then decides the
// has-selection flag. Tags count from 1, so tag 4 gives 4 by 3, and an unknown tag gives an empty
// size that callers test for. The last-point setters register their own reversal with the undo
// manager.
QSizeF GVCanvas::ratioForConstrainTag(int tag) {
    static const QSizeF ratios[] = {{4, 6},  {2, 3},  {3, 5},   {4, 3},   {5, 7},
                                    {8, 10}, {16, 9}, {16, 20}, {20, 30}, {1, 1}};
    if (tag < 1 || tag > 10) return {};
    return ratios[tag - 1];
}

// Fits the largest rectangle of the ratio into the canvas and centres it on whole units. A 1000 by
// 800 canvas at 4 to 6 has quotients 250 and 133.33; the smaller one gives 533 by 800, and the
// left edge of 233.5 rounds to 234. An empty canvas or ratio returns an empty rectangle, which
// also avoids dividing by zero.
QRectF GVCanvas::ratioSelectionRect(QSizeF canvasSize, QSizeF ratio) {
    if (ratio.isEmpty() || canvasSize.isEmpty()) return {};
    // The quotients and their minimum in single precision; halves round to even.
    const float scale = std::min(float(canvasSize.width()) / float(ratio.width()),
                                 float(canvasSize.height()) / float(ratio.height()));
    const double width = std::nearbyint(double(scale * float(ratio.width())));
    const double height = std::nearbyint(double(scale * float(ratio.height())));
    return QRectF(std::nearbyint((canvasSize.width() - width) / 2),
                  std::nearbyint((canvasSize.height() - height) / 2), width, height);
}

// Takes the modifiers as an argument instead of asking the keyboard, and considers the canvas
// selection alone: without one the result is 0, even if a graphic is selected.
int GVCanvas::selectionModeForModifiers(Qt::KeyboardModifiers modifiers, int paletteMode) const {
    if (!hasSelection()) return 0;
    const bool shift = modifiers & Qt::ShiftModifier, option = modifiers & Qt::AltModifier;
    if (shift && option) return 3;
    if (shift) return 1;
    if (option) return 2;
    return paletteMode;
}

void GVCanvas::constrainSelection(int tag, Qt::KeyboardModifiers modifiers) {
    const QSizeF ratio = ratioForConstrainTag(tag);
    if (ratio.isEmpty()) {
        GVLog(QStringLiteral("constrainSelection: I don't understand the tag %1").arg(tag));
        QApplication::beep();
        return;
    }
    makeSelectionToRatio(ratio, selectionModeForModifiers(modifiers));
}

void GVCanvas::makeSelectionToRatio(QSizeF ratio, int selectionMode) {
    const auto document = this->document();
    if (!document) return;
    // Only the size of the canvas bounds is used, so the rectangle is placed relative to the
    // origin (0, 0).
    const QRectF rect = ratioSelectionRect(document->canvasBounds().size(), ratio);
    if (rect.isEmpty()) return;
    placeBezierPathOnMaskInMode(cg::Path::bezierPathWithRect(rect), selectionMode);
}

void GVCanvas::placeBezierPathOnMaskInMode(const cg::Path &path, int selectionMode) {
    const auto mask = selectionMaskLayer();
    if (!mask) return;
    // Mode 0 replaces: the mask clears itself first.
    mask->placeBezierPath(path, selectionMode);
    // The flag follows the measured result, so subtracting or intersecting down to nothing turns
    // it off.
    setHasSelection(mask->selectionBounds().width() > 0);
    update();
}

void GVCanvas::invertSelection() {
    if (!hasSelection()) return;
    const auto mask = selectionMaskLayer();
    if (!mask) return;
    mask->invertMask();
    // Inverting a selection of the whole canvas leaves nothing, so the width is measured after the
    // inversion and an empty mask is cleared as well as unflagged.
    const bool any = mask->selectionBounds().width() > 0;
    setHasSelection(any);
    if (!any) mask->clearSelection();
    update();
}

void GVCanvas::copySelectionMaskToClipboardAction() {
    const auto mask = selectionMaskLayerIfExists();
    const cg::ImageRef image = hasSelection() && mask ? mask->selectionMask() : nullptr;
    if (!image) {
        QApplication::beep();
        GVLog(QStringLiteral("No selection to copy"));
        return;
    }
    // The mask as a grey image (an image mask has no colour space to write).
    const cg::ImageRef grey = cg::Image::createFromQImage(
        image->toQImage(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32));
    const QByteArray tiff =
        grey ? GVImageDataFromImageRefWithType(grey, QStringLiteral("public.tiff"), {}) : QByteArray();
    // The clipboard is emptied only once the TIFF data exists, so a failed conversion leaves its
    // earlier contents alone.
    if (tiff.isEmpty()) return;
    ns::Pasteboard &board = ns::Pasteboard::generalPasteboard();
    board.clearContents();
    board.setData(tiff, QStringLiteral("public.tiff"));
}

// Two empty results mean different things: no value when there is no selection or mask, and an
// empty path when there is a selection but the mask gives no image.
std::optional<cg::Path> GVCanvas::bezierPathFromBitmapSelection() {
    const auto mask = selectionMaskLayerIfExists();
    if (!hasSelection() || !mask) return std::nullopt;
    const cg::ImageRef image = mask->selectionMask();
    if (!image) return cg::Path();
    // The selection mask covers the canvas from its lower-left corner.
    return GVTraceMaskContours(image->toQImage(QImage::Format_Grayscale8), QPointF(0, 0));
}

void GVCanvas::setLastSelectionPoint(QPointF point) {
    // Setting the same point again adds no undo step. QPointF compares with a small tolerance, so
    // a tiny difference counts as the same.
    if (point == lastSelectionPoint_) return;
    if (auto document = this->document())
        if (ns::UndoManager *undo = document->undoManager()) {
            const QPointF old = lastSelectionPoint_;
            // Undo goes through the setter, which registers the point being left and so makes redo
            // work. After moving from (10, 10) to (40, 10), undo sets (10, 10) and registers (40,
            // 10).
            undo->registerUndoWithTarget(this, [this, old] { setLastSelectionPoint(old); });
        }
    lastSelectionPoint_ = point;
}

// Follows the same pattern as setLastSelectionPoint, with its own stored point and undo steps.
void GVCanvas::setLastDrawDownPoint(QPointF point) {
    if (point == lastDrawDownPoint_) return;
    if (auto document = this->document())
        if (ns::UndoManager *undo = document->undoManager()) {
            const QPointF old = lastDrawDownPoint_;
            undo->registerUndoWithTarget(this, [this, old] { setLastDrawDownPoint(old); });
        }
    lastDrawDownPoint_ = point;
}
