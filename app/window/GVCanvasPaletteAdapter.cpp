/*
 * Forwards what the palette, tool switcher and window commands ask to the window's canvas. The
 * canvas is held in a QPointer, which turns null once the canvas is destroyed, so each call tests
 * it first and the adapter may outlive its canvas. Without a canvas, commands do nothing and
 * queries give a neutral answer: null, false, an empty rectangle or a scale of 1. The two text
 * queries fall back to the base class instead.
 */
#include "window/GVCanvasPaletteAdapter.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasColorLoupe.h"
#include "document/GVDocument.h"
#include "ns/Control.h"
#include "ns/Responder.h"

#include <QGuiApplication>

GVCanvasAccessory *GVCanvasPaletteAdapter::accessory() const {
    // The raw pointer passes no ownership, so callers should use it at once and not store it.
    return canvas_ ? canvas_->currentAccessory().get() : nullptr;
}

void GVCanvasPaletteAdapter::clearAccessory() {
    if (canvas_) canvas_->setAccessoryWidget(nullptr);
}

void GVCanvasPaletteAdapter::updateCursors() {
    if (canvas_) canvas_->updateCursors();
}

void GVCanvasPaletteAdapter::showNotificationWithString(const QString &text, int kind) {
    if (canvas_) canvas_->showNotificationWithString(text, kind);
}

bool GVCanvasPaletteAdapter::hasSelection() const {
    return canvas_ && canvas_->hasSelection();
}

QRectF GVCanvasPaletteAdapter::selectionBounds() const {
    // The document can be missing even while the canvas exists; either case gives the empty
    // rectangle.
    auto document = canvas_ ? canvas_->document() : nullptr;
    return document ? document->canvasSelectionBounds() : QRectF();
}

void GVCanvasPaletteAdapter::clearSelection() {
    if (canvas_) canvas_->clearCanvasSelection();
}

double GVCanvasPaletteAdapter::scale() const {
    return canvas_ ? canvas_->scale() : 1;
}

void GVCanvasPaletteAdapter::setScale(double scale) {
    if (canvas_) canvas_->setScale(scale);
}

void GVCanvasPaletteAdapter::smoothScale(double scale) {
    if (canvas_) canvas_->smoothScale(scale);
}

void GVCanvasPaletteAdapter::smoothScaleCenterOnFinish(double scale, std::function<void()> finished) {
    // Without a canvas the callback is dropped uncalled, so nothing essential may depend on it
    // running.
    if (canvas_) canvas_->smoothScale(scale, true, std::move(finished));
}

double GVCanvasPaletteAdapter::scaleToFitSize() const {
    return canvas_ ? canvas_->scaleToFitSize() : 1;
}

double GVCanvasPaletteAdapter::scaleToFitWidthOrHeight(bool byWidth) const {
    return canvas_ ? canvas_->scaleToFitWidthOrHeight(byWidth) : 1;
}

void GVCanvasPaletteAdapter::setShouldKeepScaleToFit(bool flag) {
    if (canvas_) canvas_->setShouldKeepScaleToFit(flag);
}

bool GVCanvasPaletteAdapter::keepsOpeningFit() const {
    return canvas_ && canvas_->keepsOpeningFit();
}

void GVCanvasPaletteAdapter::setKeepsOpeningFit(bool flag) {
    if (canvas_) canvas_->setKeepsOpeningFit(flag);
}

void GVCanvasPaletteAdapter::scrollCanvasPointToCenterOfView(QPointF point) {
    if (canvas_) canvas_->scrollCanvasPointToCenterOfView(point);
}

void GVCanvasPaletteAdapter::centerImageInScrollView() {
    if (canvas_) canvas_->centerImageInScrollView();
}

void GVCanvasPaletteAdapter::rememberCenterPointForScaling() {
    if (canvas_) canvas_->rememberCenterPointForScaling();
}

void GVCanvasPaletteAdapter::forgetCenterPointForScaling() {
    if (canvas_) canvas_->forgetCenterPointForScaling();
}

QString GVCanvasPaletteAdapter::scaleFactor() const {
    // An empty string from the canvas counts as no answer and also takes the base class's text.
    return canvas_ && !canvas_->scaleFactor().isEmpty() ? canvas_->scaleFactor()
                                                        : GVPaletteCanvas::scaleFactor();
}

QString GVCanvasPaletteAdapter::rendererName() const {
    return canvas_ ? canvas_->rendererName() : GVPaletteCanvas::rendererName();
}

double GVCanvasPaletteAdapter::hiDPIScale() const {
    return canvas_ ? canvas_->retinaScale() : 1;
}

void GVCanvasPaletteAdapter::hideColorPicker() {
    if (canvas_) canvas_->hideColorPicker();
}

bool GVCanvasPaletteAdapter::isShowingColorPicker() const {
    return canvas_ && GVCanvasColorLoupeController::controllerForCanvas(canvas_) != nullptr;
}

void GVCanvasPaletteAdapter::showColorPicker() {
    // There is no event to read modifier keys from, so the current keyboard state is passed
    // alongside the null.
    if (canvas_) canvas_->showColorPickerWithEvent(nullptr, QGuiApplication::keyboardModifiers());
}

bool GVCanvasPaletteAdapter::respondsToAction(const QString &action) const {
    // The canvas is tested first, so the link is built only for a living object.
    return canvas_ && ns::linkRespondsToAction(ns::linkForObject(canvas_), action);
}

bool GVCanvasPaletteAdapter::tryToPerform(const QString &action) {
    // False means either that the canvas does not answer the action or that sending it failed; the
    // action arrives with a null sender.
    return respondsToAction(action) && ns::sendAction(action, canvas_, nullptr);
}
