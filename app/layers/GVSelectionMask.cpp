// The selection mask's model: its 8-bit pixels, the cached bounds, the position (draw delta), change
// announcements and its row in the native file. The bounds are those of the committed pixels (the
// undo copy), so a stroke in progress never moves them; every change drops the cached masks and
// posts GVCanvasSelectionDidChangeNotification.

#include "layers/GVSelectionMask.h"

#include "database/KLDatabase.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVPixelScan.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/NotificationCenter.h"

#include <cmath>

const QString GVCanvasSelectionDidChangeNotification =
    QStringLiteral("GVCanvasSelectionDidChangeNotification");
// This and the next two strings are written into the native file. Changing one would leave the
// values in saved files unread.
const QString GVCanvasSelectionFeatherTag = QStringLiteral("orvia.canvasSelectionFeather");
const QString GVCanvasSelectionExpansionTag = QStringLiteral("orvia.canvasSelectionExpansion");
const QString GVCanvasSelectionRowParentId = QStringLiteral("document.canvasSelection");
const QString GVDrawMarchingAntsSelectionPreference = QStringLiteral("drawMarchingAntsSelection");

GVSelectionMask::GVSelectionMask() {
    setIsSelectionMask(true);
    // A new pattern only needs the selection drawn again.
    patternObserver_ = ns::UserDefaults::standardUserDefaults().addObserverForKey(
        QStringLiteral("selectionPattern"), [this](const QVariant &, const QVariant &) { didChange(); });
}

GVSelectionMask::~GVSelectionMask() {
    // The observer's block holds a raw pointer to this mask, so it must be gone before the mask
    // is.
    ns::UserDefaults::standardUserDefaults().removeObserver(patternObserver_);
    invalidateMaskCache();
}

std::shared_ptr<GVSelectionMask>
GVSelectionMask::selectionMaskWithSize(QSizeF size, const std::shared_ptr<GVDocumentInterface> &document) {
    auto mask = std::make_shared<GVSelectionMask>();
    mask->setSize(size);
    mask->setDocument(document);
    return mask;
}

GVLayerCanvasServices *GVSelectionMask::selectionCanvas() const {
    return canvasServices();
}

void GVSelectionMask::postSelectionDidChange() {
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification);
}

void GVSelectionMask::setSurfaceNeedsDisplayInCanvasRect(const QRectF &canvasRect) {
    if (auto c = canvas()) c->commitSurfaceNeedsDisplayInCanvasWithRect(canvasRect);
}

void GVSelectionMask::invalidateMaskCache() {
    brushSelectionTexture_.reset();
    selectionMaskCache_.reset();
    // Stale, which is different from the zero rectangle: the next request scans the pixels,
    // whereas a zero rectangle is a valid answer meaning nothing is selected.
    selectionBoundsCache_.reset();
}

void GVSelectionMask::didChange() {
    invalidateMaskCache();
    postSelectionDidChange();
}

void GVSelectionMask::didChangeInRect(const QRectF &canvasRect) {
    // The bounds cache is kept on purpose: it describes the committed pixels, so it needn't be
    // scanned again for each step of a stroke.
    brushSelectionTexture_.reset();
    setCanvasNeedsDisplayInRect(canvasRect);
    GVBitmapLayer::didChangeInRect(canvasRect);
    // The surface gets a larger rectangle than the canvas because the handles reach beyond the
    // changed area.
    setSurfaceNeedsDisplayInCanvasRect(expandUpdateRectForLayerOrnaments(canvasRect));
    postSelectionDidChange();
}

void GVSelectionMask::copyUndoImageToAcc(const GVBitmapSnapshotPtr &snapshot) {
    GVBitmapLayer::copyUndoImageToAcc(snapshot);
    if (auto c = canvas()) c->setNeedsDisplay();
    // The caches go after the base class has restored the pixels and before the notification, so
    // observers that ask for the bounds get those of the restored mask.
    invalidateMaskCache();
    postSelectionDidChange();
}

void GVSelectionMask::commitFrameOfDrawableAccumulator(const QRectF &layerRect, const QString &actionName) {
    GVBitmapLayer::commitFrameOfDrawableAccumulator(layerRect, actionName);
    // Must follow the base call: the bounds are read from the committed copy, and measuring
    // earlier would cache the old ones.
    resetSelectionBounds();
}

void GVSelectionMask::commitDelta() {
    GVBitmapLayer::commitDelta();
    invalidateMaskCache();
}

QRectF GVSelectionMask::maskBoundsFromUndoAccumulator() {
    if (!selectionBoundsCache_) {
        // Stays the zero rectangle when there are no committed pixels, and is cached like any
        // other result.
        QRectF bounds;
        if (GVImageAccumulator::Ptr committed = readOnlyAccumulator())
            committed->readCGContextWithBlock(
                [&](const cg::BitmapContextRef &context) { bounds = GVMaskBoundsForBitmapContext(context); });
        selectionBoundsCache_ = bounds;
    }
    return *selectionBoundsCache_;
}

QRectF GVSelectionMask::selectionBounds() {
    if (size().width() < 1 || size().height() < 1) return QRectF();
    // Still without styles and delta. An empty rectangle is replaced below rather than united, so
    // that its zero origin isn't drawn into the bounds.
    QRectF r = maskBoundsFromUndoAccumulator();
    // The shape and the moving image are in canvas coordinates at a zero delta.
    if (lastSelectionPathBounds_.width() > 0)
        r = r.width() > 0 ? GVUnionRect(r, lastSelectionPathBounds_) : lastSelectionPathBounds_;
    if (movingSelectionImage_) {
        const QRectF extent = movingSelectionImage_->extent();
        r = r.width() > 0 ? GVUnionRect(r, extent) : extent;
    }
    // An empty rectangle must not be grown, or an empty mask with a live feather would report a
    // selection.
    if (r.width() > 0 && r.height() > 0) r = expandUpdateRectToCoverLayerStyles(r);
    // The delta is added last and never cached, so moving the selection needs no new scan.
    return r.translated(drawDelta());
}

QRectF GVSelectionMask::expandUpdateRectToCoverLayerStyles(const QRectF &rect) const {
    QRectF r = GVBitmapLayer::expandUpdateRectToCoverLayerStyles(rect);
    // Twice the radius leaves room for the soft edge, which reaches beyond the radius itself. The
    // two margins add up: a feather of 5 and an expansion of 3 grow the rectangle by 10 and then
    // by 6.
    if (featherAmount_ > 0) r = GVIntegralRect(GVExpandRect(r, featherAmount_ * 2));
    if (expansionAmount_ > 0) r = GVIntegralRect(GVExpandRect(r, expansionAmount_ * 2));
    return r;
}

void GVSelectionMask::resetSelectionBounds() {
    selectionBoundsCache_.reset();
    // During a clear the result is known, so the scan is skipped; otherwise the bounds are
    // measured right away.
    if (isClearingSelection_)
        selectionBoundsCache_ = QRectF();
    else
        selectionBounds();
}

void GVSelectionMask::setDrawDelta(QPointF delta) {
    // Floored, not truncated, so negative positions also move down: 3.7 becomes 3 and -0.2 becomes
    // -1.
    const QPointF d(std::floor(delta.x()), std::floor(delta.y()));
    if (d != drawDelta()) {
        const QPointF old = drawDelta();
        registerUndo([old](GVLayer &layer) { static_cast<GVSelectionMask &>(layer).setDrawDelta(old); });
        // The old area is queued before the new delta is stored and the new area is committed
        // after it. Both calls read the current delta through selectionBounds, so storing it
        // earlier would leave the old outline on screen.
        appendToNeedsDisplayInCanvasAndSurfaceRect(
            expandUpdateRectForLayerOrnaments(GVExpandRect(selectionBounds(), 1)));
        storeDrawDelta(d);
        commitNeedsDisplayInCanvasAndSurfaceWithRect(
            expandUpdateRectForLayerOrnaments(GVExpandRect(selectionBounds(), 1)));
    }
    postSelectionDidChange();
}

void GVSelectionMask::writeToDatabase(KLDatabase &database) {
    // The parent identifier and both attributes are set before the base class writes the layer.
    setParentLayerId(GVCanvasSelectionRowParentId);
    constexpr double tiny = 1.1920928955078125e-7;
    // An amount of practically zero is passed as an empty value instead of a number, and reading
    // applies an amount only if its attribute exists.
    setAttribute(GVCanvasSelectionFeatherTag,
                 std::abs(featherAmount_) <= tiny ? QVariant() : QVariant(featherAmount_), database);
    setAttribute(GVCanvasSelectionExpansionTag,
                 std::abs(expansionAmount_) <= tiny ? QVariant() : QVariant(expansionAmount_), database);
    GVBitmapLayer::writeToDatabase(database);
}

void GVSelectionMask::readFromDatabase(KLDatabase &database) {
    GVBitmapLayer::readFromDatabase(database);
    // The selection's filters never apply to a selection of their own.
    setShouldApplyStyleChainToSelection(false);
    if (ci::CIImagePtr stored = pixelBackedCIImage())
        if (GVImageAccumulator::Ptr accumulator = drawableAccumulator()) accumulator->setImage(stored);
    // Reading is not a change the user can undo.
    auto *manager = undoManager();
    // The setters below would otherwise register and name undo steps. There is no return before
    // registration is enabled again, and any code added between must keep it so.
    if (manager) manager->disableUndoRegistration();
    if (attributeExists(GVCanvasSelectionFeatherTag, database))
        setFeatherWidth(floatForAttribute(GVCanvasSelectionFeatherTag, database));
    if (attributeExists(GVCanvasSelectionExpansionTag, database))
        setExpansionWidth(floatForAttribute(GVCanvasSelectionExpansionTag, database));
    resetSelectionBounds();
    // Commits the whole mask after the stored pixels are in the accumulator. The override then
    // measures the bounds again, this time from the pixels just read.
    commitFrameOfDrawableAccumulator(bounds());
    if (manager) manager->enableUndoRegistration();
}
