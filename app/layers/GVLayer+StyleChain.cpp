// The style chain (filter chain) of a layer: replacing, inserting and removing filters, switching
// the chain or one filter, changing input values, the preview filter and positional inputs. Index 0
// is applied last; every change is undoable and announced.

#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/UndoManager.h"

#include <cmath>

// Edits the list of filters on a layer and keeps undo, observers and the canvas in step with it. A
// typical change checks that there is something to do, registers its inverse, alters the chain or
// a filter, posts notifications and asks for a redraw. The inverse goes through the same setters,
// with insertion and removal undoing each other, so carrying out an undo registers the redo.
// Filters are shared objects: undo steps for a filter's own state hold the filter itself, while
// steps for the chain hold an index or a copy of the list.
const QString GVLayerStyleDidChangeNotification = QStringLiteral("GVLayerStyleDidChangeNotification");
const QString GVLayerStyleDisabledChangeNotification =
    QStringLiteral("GVLayerStyleDisabledChangeNotification");
// Tells observers that the set of filters may have changed, not just their values: posted on
// insertion, on removal, and by setStyleChain when the names differ or an undo or redo is running.
const QString GVLayerStyleFilterCountDidChangeNotification =
    QStringLiteral("GVLayerStyleFilterCountDidChangeNotification");

namespace {

// The cast gives nullptr when there is no canvas or it does not offer these services, so callers
// test the result before use.
GVLayerCanvasServices *canvasServices(const GVLayer &layer) {
    return dynamic_cast<GVLayerCanvasServices *>(layer.canvas().get());
}

bool canvasHasSelection(const GVLayer &layer) {
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(layer.document().get());
    return services && services->canvasSelectionMaskImage() != nullptr;
}

// Numbers within 1e-5 are equal; vectors, colours, texts and data when their contents are equal;
// images only when they are the same image.
bool sameInputValue(const QVariant &a, const QVariant &b) {
    auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return true;
        default:
            return false;
        }
    };
    // Any two numeric types are compared by value, so an int 1 equals a double 1.0 and true equals
    // 1. For example 0.5 and 0.500001 count as the same, and setStyleChainValue then adds no undo
    // step.
    if (isNumber(a) && isNumber(b)) return std::fabs(a.toFloat() - b.toFloat()) <= 1e-5;
    if (!a.isValid() && !b.isValid()) return true;
    // Past this point both values have one type. A missing value against a present one, or a
    // number against a text, has already been found different.
    if (a.typeId() != b.typeId()) return false;
    if (a.typeId() == qMetaTypeId<ci::CIVector>()) return a.value<ci::CIVector>() == b.value<ci::CIVector>();
    if (a.typeId() == qMetaTypeId<ci::CIColor>()) return a.value<ci::CIColor>() == b.value<ci::CIColor>();
    if (a.typeId() == qMetaTypeId<ci::CIImagePtr>())
        return a.value<ci::CIImagePtr>() == b.value<ci::CIImagePtr>();
    if (a.typeId() == QMetaType::QString || a.typeId() == QMetaType::QByteArray) return a == b;
    // Types not handled above always count as changed, so setting them goes through even with
    // equal contents.
    return false;
}

} // namespace

void GVLayer::setStyleChain(GVLayerFilterChain chain) {
    // Only empty to empty is ignored. A non-empty chain is set and announced even when it equals
    // the present one.
    if (chain.empty() && styleChain_.empty()) return;
    // The copy shares the filter objects, so restoring it brings back which filters there were and
    // their order, not earlier input values; those have undo steps of their own.
    GVLayerFilterChain old = styleChain_;
    registerUndo([old](GVLayer &layer) { layer.setStyleChain(old); });
    // Names are compared position by position, so a mere reordering of different filters also
    // counts as a change; a null entry on either side does too. This has to happen before chain is
    // moved from below.
    bool sameNames = chain.size() == old.size();
    for (size_t i = 0; sameNames && i < chain.size(); ++i)
        sameNames = chain[i] && old[i] && chain[i]->name() == old[i]->name();
    styleChain_ = std::move(chain);
    didChange();
    postNotification(GVLayerStyleDidChangeNotification);
    ns::UndoManager *manager = undoManager();
    const bool undoingOrRedoing = manager && (manager->isUndoing() || manager->isRedoing());
    // During undo or redo the count notification goes out even with equal names, because the
    // filter objects may still be different ones.
    if (!sameNames || undoingOrRedoing) postNotification(GVLayerStyleFilterCountDidChangeNotification);
    if (!old.empty())
        if (auto c = canvas()) c->setSurfaceNeedsDisplay();
}

void GVLayer::loadStyleChainFromList(const QVariantList &list) {
    const auto &coders = installedFilterChainCoders();
    if (!coders.filterChainFromParameterList) return;
    setStyleChain(coders.filterChainFromParameterList(list));
    // setStyleChain returns without a word when both chains are empty, so this makes sure that a
    // load is announced in that case too.
    postNotification(GVLayerStyleDidChangeNotification);
}

void GVLayer::insertStyleChainFilter(const std::shared_ptr<GVLayerFilterInterface> &filter, size_t index) {
    if (!filter || checkIfLockedAndStopIfUnlockDeclined()) return;
    // A first filter added while there is a selection acts inside the selection.
    if (styleChain_.empty() && isBitmap() && canvasHasSelection(*this))
        setShouldApplyStyleChainToSelectionWithUndo(true);
    // Any index past the end means append. Clamping comes before the undo step captures the index,
    // so that the removal finds the position really used: index 9 in a chain of 2 becomes 2.
    index = std::min(index, styleChain_.size());
    registerUndo([index](GVLayer &layer) { layer.removeFilterFromStyleChainAtIndex(index); });
    styleChain_.insert(styleChain_.begin() + std::ptrdiff_t(index), filter);
    postNotification(GVLayerStyleDidChangeNotification);
    postNotification(GVLayerStyleFilterCountDidChangeNotification);
    setStyleChainNeedsDisplay();
    if (auto *services = canvasServices(*this)) services->updateCursorRects();
}

std::shared_ptr<GVLayerFilterInterface>
GVLayer::insertStyleChainCIFilter(const std::shared_ptr<ci::CIFilter> &filter, size_t index) {
    const auto &coders = installedFilterChainCoders();
    if (!filter || !coders.imageFilterFromCIFilter) return nullptr;
    // The coder may yield nothing for this filter; the chain then stays untouched and the caller
    // gets nullptr.
    auto entry = coders.imageFilterFromCIFilter(filter);
    if (entry) insertStyleChainFilter(entry, index);
    return entry;
}

std::shared_ptr<GVLayerFilterInterface>
GVLayer::addStyleChainCIFilter(const std::shared_ptr<ci::CIFilter> &filter) {
    // The end of the list is applied first, so the added filter works ahead of those already
    // there.
    return insertStyleChainCIFilter(filter, styleChain_.size());
}

void GVLayer::removeFilterFromStyleChainAtIndex(size_t index) {
    // Removal by position asks the lock like every other change of the chain.
    if (index >= styleChain_.size() || checkIfLockedAndStopIfUnlockDeclined()) return;
    // This reference keeps the filter alive past the erase, and the undo step then holds it, so
    // the same object with its current values comes back at the same index.
    std::shared_ptr<GVLayerFilterInterface> filter = styleChain_[index];
    styleChain_.erase(styleChain_.begin() + std::ptrdiff_t(index));
    registerUndo([filter, index](GVLayer &layer) { layer.insertStyleChainFilter(filter, index); });
    if (document_ && filter && !filter->localizedName().isEmpty())
        document_->setUndoActionName(
            KLLocalizedString("Remove %@").replace(QStringLiteral("%@"), filter->localizedName()));
    postNotification(GVLayerStyleDidChangeNotification);
    postNotification(GVLayerStyleFilterCountDidChangeNotification);
    setStyleChainNeedsDisplay();
}

void GVLayer::removeFilterFromStyleChain(const std::shared_ptr<GVLayerFilterInterface> &filter) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // Matches by identity, not by name. The loop must end after the removal, because erasing
    // shifts the later indices.
    for (size_t i = 0; i < styleChain_.size(); ++i)
        if (styleChain_[i] == filter) {
            removeFilterFromStyleChainAtIndex(i);
            return;
        }
}

void GVLayer::setShowStyleChain(bool flag) {
    // An unchanged flag leaves no undo step and posts nothing, so callers may set it freely, as
    // appendFilterWithName does.
    if (flag == showStyleChain_) return;
    const bool old = showStyleChain_;
    registerUndo([old](GVLayer &layer) { layer.setShowStyleChain(old); });
    if (document_) document_->setUndoActionName(KLLocalizedString("Enable Layer Filters"));
    showStyleChain_ = flag;
    didChange();
    if (auto c = canvas()) c->setSurfaceNeedsDisplay();
    postNotification(GVLayerStyleDidChangeNotification);
    postNotification(GVLayerStyleDisabledChangeNotification);
}

void GVLayer::setStyleChainFilterEnabled(bool enabled,
                                         const std::shared_ptr<GVLayerFilterInterface> &filter) {
    if (!filter || filter->isEnabled() == enabled) return;
    // The guard above has shown that the filter was in the opposite state, so the negated flag is
    // the old value. Holding the filter instead of its index keeps the step right when the chain
    // is reordered in between.
    registerUndo([filter, enabled](GVLayer &layer) { layer.setStyleChainFilterEnabled(!enabled, filter); });
    filter->setIsEnabled(enabled);
    postNotification(GVLayerStyleDidChangeNotification);
    postNotification(GVLayerStyleDisabledChangeNotification);
    setStyleChainNeedsDisplay();
    if (auto *services = canvasServices(*this)) services->updateCursorRects();
}

void GVLayer::setStyleChainValue(const QVariant &value, const QString &key,
                                 const std::shared_ptr<GVLayerFilterInterface> &filter) {
    if (!filter || checkIfLockedAndStopIfUnlockDeclined()) return;
    // The old value has to be read before setValue, both for the comparison and for the undo step.
    const QVariant old = filter->valueForKey(key);
    if (sameInputValue(old, value)) return;
    registerUndo([old, key, filter](GVLayer &layer) { layer.setStyleChainValue(old, key, filter); });
    if (document_ && !filter->localizedName().isEmpty()) {
        const QString keyName = filter->localizedNameForAttributeKey(key);
        // A filter "Blur" with the attribute "Radius" gives "Blur Radius change". The two-argument
        // form of arg fills both places in one pass, so a percent sign followed by a digit in the
        // first name is not taken for a place marker.
        document_->setUndoActionName(
            keyName.isEmpty() ? QStringLiteral("%1 change").arg(filter->localizedName())
                              : QStringLiteral("%1 %2 change").arg(filter->localizedName(), keyName));
    }
    filter->setValue(value, key);
    postNotification(GVLayerStyleDidChangeNotification);
    setStyleChainNeedsDisplay();
    if (auto *services = canvasServices(*this)) services->updateCursorRects();
}

void GVLayer::setStyleChainShouldPreserveTransparency(bool flag,
                                                      const std::shared_ptr<GVLayerFilterInterface> &filter) {
    if (!filter || filter->preserveTransparency() == flag) return;
    registerUndo(
        [flag, filter](GVLayer &layer) { layer.setStyleChainShouldPreserveTransparency(!flag, filter); });
    filter->setPreserveTransparency(flag);
    postNotification(GVLayerStyleDidChangeNotification);
    setStyleChainNeedsDisplay();
}

void GVLayer::setStyleChainOverlayBlendMode(const QString &blendName,
                                            const std::shared_ptr<GVLayerFilterInterface> &filter,
                                            bool isPreview) {
    // Only a preview of the current mode is skipped. A final choice goes through even when the
    // name is unchanged, because a preview may already have set it without posting the
    // notification.
    if (!filter || (isPreview && blendName == filter->blendFilterName())) return;
    const QString old = filter->blendFilterName();
    // The undo step passes false for isPreview, so going back is always announced, even when the
    // step came from a preview.
    registerUndo([old, filter](GVLayer &layer) { layer.setStyleChainOverlayBlendMode(old, filter, false); });
    filter->setBlendFilterName(blendName);
    if (!isPreview) postNotification(GVLayerStyleDidChangeNotification);
    setStyleChainNeedsDisplay();
}

void GVLayer::setStyleChainNeedsDisplay() {
    setNeedsDisplayInCanvas();
    if (auto c = canvas()) c->setSurfaceNeedsDisplay();
}

void GVLayer::moveStyleChainLocationsByDelta(QPointF delta) {
    bool moved = false;
    // The loop runs over a copy: each value change posts notifications, and an observer that edits
    // the chain would otherwise invalidate the iteration.
    for (const auto &filter : GVLayerFilterChain(styleChain_)) {
        if (!filter) continue;
        const QStringList keys = filter->inputKeys();
        // The centre takes precedence; a filter that has both inputs moves by its centre only, and
        // its rectangle stays.
        if (keys.contains(ci::kCIInputCenterKey)) {
            const ci::CIVector v = filter->valueForKey(ci::kCIInputCenterKey).value<ci::CIVector>();
            setStyleChainValue(
                QVariant::fromValue(ci::CIVector::vectorWithX(v.X() + delta.x(), v.Y() + delta.y())),
                ci::kCIInputCenterKey, filter);
            moved = true;
        } else if (keys.contains(QStringLiteral("inputRectangle"))) {
            const ci::CIVector v =
                filter->valueForKey(QStringLiteral("inputRectangle")).value<ci::CIVector>();
            // Only the first two components move and the other two are passed on: (10, 20, 100,
            // 50) moved by (5, -5) becomes (15, 15, 100, 50).
            setStyleChainValue(QVariant::fromValue(ci::CIVector::vectorWithX(
                                   v.X() + delta.x(), v.Y() + delta.y(), v.Z(), v.W())),
                               QStringLiteral("inputRectangle"), filter);
            moved = true;
        }
    }
    if (moved)
        if (auto c = canvas()) c->setSurfaceNeedsDisplay();
}

std::shared_ptr<GVLayerFilterInterface> GVLayer::firstOverlayGeneratingZaredaFilter() const {
    // Walks from index 0, so among several matching filters the one applied last is returned.
    for (const auto &filter : styleChain_)
        if (filter && filter->isBlendable() && !filter->preserveTransparency()) return filter;
    return nullptr;
}

void GVLayer::setZaredaPreviewFilter(const std::shared_ptr<GVLayerFilterInterface> &filter) {
    if (filter == zaredaPreviewFilter_) return;
    // The preview filter stays outside the chain: setting it registers no undo step and posts no
    // notification, it only redraws. Passing null ends the preview.
    zaredaPreviewFilter_ = filter;
    setNeedsDisplayInCanvas();
}

void GVLayer::setShouldApplyStyleChainToSelectionWithUndo(bool flag) {
    if (flag == shouldApplyStyleChainToSelection_) return;
    const bool old = shouldApplyStyleChainToSelection_;
    registerUndo([old](GVLayer &layer) { layer.setShouldApplyStyleChainToSelectionWithUndo(old); });
    shouldApplyStyleChainToSelection_ = flag;
    setNeedsDisplayInCanvas();
}

std::shared_ptr<GVLayerFilterInterface> GVLayer::appendFilterWithName(const QString &name,
                                                                      const QVariantMap &parameters) {
    const auto &coders = installedFilterChainCoders();
    auto filter = coders.imageFilterWithName ? coders.imageFilterWithName(name) : nullptr;
    if (!filter) {
        GVLog(QStringLiteral("Could not find filter named '%1'").arg(name));
        return nullptr;
    }
    // Defaults come first so that the parameters below override them and inputs not named there
    // still hold a value.
    filter->setDefaults();
    // Without the filter palette the filter goes to index 0 and the chain is switched on directly.
    insertStyleChainFilter(filter, 0);
    setShowStyleChain(true);
    // The values are set after the insertion and through the ordinary setter, so each one that
    // differs from its default gets its own undo step, and a value equal to the default is
    // skipped.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        setStyleChainValue(it.value(), it.key(), filter);
    return filter;
}
