/*
 * Creates guides, converts them to and from their dictionary form, and changes them so that the
 * change can be undone. Both factories end in guideAtLocation, which uses the setters while the
 * guide has no document yet, so nothing is registered or redrawn during creation. Once a document
 * is set, each setter registers its old value first and stores the new one last. scaleXBy goes
 * through setLocation and so takes the same path.
 */
#include "document/GVCanvasGuide.h"

#include "document/GVDocument.h"
#include "layers/GVCanvasInterface.h"

#include <cmath>

std::shared_ptr<GVCanvasGuide> GVCanvasGuide::guideAtLocation(qint64 location, bool isVertical) {
    auto guide = std::make_shared<GVCanvasGuide>();
    guide->setIsVertical(isVertical);
    guide->setLocation(location);
    return guide;
}

std::shared_ptr<GVCanvasGuide>
GVCanvasGuide::guideWithDictionaryRepresentation(const QVariantMap &dictionary) {
    return guideAtLocation(dictionary.value(QStringLiteral("location")).toLongLong(),
                           dictionary.value(QStringLiteral("isVertical")).toBool());
}

QVariantMap GVCanvasGuide::dictionaryRepresentation() const {
    return {{QStringLiteral("location"), location_}, {QStringLiteral("isVertical"), isVertical_}};
}

QString GVCanvasGuide::description() const {
    return QStringLiteral("<GVCanvasGuide %1> - {isVertical = %2; location = %3;}")
        .arg(quintptr(this), 0, 16)
        .arg(int(isVertical_))
        .arg(location_);
}

void GVCanvasGuide::setLocation(qint64 location) {
    if (location == location_) return;
    const qint64 old = location_;
    if (auto doc = document()) {
        // The undo step calls setLocation again, which registers the opposite change and so gives
        // the undo manager its redo step. shared_from_this needs the guide to be owned by a
        // shared_ptr.
        if (auto *manager = doc->undoManager())
            manager->registerUndoWithTarget(shared_from_this(),
                                            [old](GVCanvasGuide &guide) { guide.setLocation(old); });
        if (auto canvas = doc->canvas())
            canvas->setSurfaceNeedsDisplayInViewRect(updateRectFromLocation(old, location));
    }
    location_ = location;
}

void GVCanvasGuide::setIsVertical(bool flag) {
    if (flag == isVertical_) return;
    const bool old = isVertical_;
    if (auto doc = document())
        if (auto *manager = doc->undoManager())
            manager->registerUndoWithTarget(shared_from_this(),
                                            [old](GVCanvasGuide &guide) { guide.setIsVertical(old); });
    isVertical_ = flag;
}

void GVCanvasGuide::scaleXBy(double x, double y) {
    const double factor = isVertical_ ? x : y;
    // Floor rounds down below zero too: 101 × 0.5 gives 50, while -3 × 0.5 gives -2.
    setLocation(qint64(std::floor(double(location_) * factor)));
}

QRectF GVCanvasGuide::updateRectFromLocation(qint64 from, qint64 to) const {
    if (auto doc = document())
        if (auto canvas = doc->canvas()) return canvas->updateRectForGuideMove(from, to, isVertical_);
    return QRectF();
}
