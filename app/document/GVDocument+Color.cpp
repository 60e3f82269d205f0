// The document's colour space with its two-phase profile change (a preview the layers and canvas
// show, then an undoable commit), the working colour space, extended dynamic range and bit depth.

#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

namespace {

// These keys name entries of the change map that travels from changeColorSpace through the preview
// to the commit. The commit reads the working space name back out of that map, so whoever builds a
// map must use the same key.
const QString shouldMatchColorProfileKey = QStringLiteral("kestrelloom.shouldMatchColorProfile");
const QString workingColorSpaceNameKey = QStringLiteral("kestrelloom.workingColorSpaceName");
// The canvas receives the output space under this key instead of the context's own key;
// setPreviewColorProfileChanges does the swap.
const QString previewContextOutputColorSpaceKey =
    QStringLiteral("kestrelloom.previewContextOutputColorSpace");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Each setter here hands over an inverse that calls the same setter with the old value, so running
// an undo step registers the opposite step in turn. A document without an undo manager simply
// records nothing.
template <class F> void registerDocumentUndo(GVDocument &document, F &&inverse) {
    if (ns::UndoManager *manager = document.undoManager())
        manager->registerUndoWithTarget(document.sharedDocument(), std::forward<F>(inverse));
}

void announceMetadataChange(GVDocument &document) {
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentImageMetaDataDidChangeNotification,
                                                                 &document);
}

std::vector<std::shared_ptr<GVLayer>> everyLayer(const GVDocument &document) {
    return document.baseGroup() ? document.baseGroup()->allLayers() : std::vector<std::shared_ptr<GVLayer>>{};
}

} // namespace

// Null is a legal argument and clears the space. The early return needs both the old and the new
// space to be present, and the undo step needs an old one, so the first space a document gets is
// not undoable.
void GVDocument::setColorSpace(const cg::ColorSpaceRef &requested) {
    cg::ColorSpaceRef space = requested;
    if (colorSpace_ && space && cg::ColorSpace::equal(colorSpace_, space)) return;
    if (colorSpace_) {
        const cg::ColorSpaceRef old = colorSpace_;
        registerDocumentUndo(*this, [old](GVDocument &document) { document.setColorSpace(old); });
    }
    if (space && defaults().boolForKey(QStringLiteral("convertAppleWideColorSharingProfileToDP3")) &&
        GVNameForColorSpace(space) == QLatin1String("Apple Wide Color Sharing Profile"))
        space = cg::ColorSpace::displayP3();
    colorSpace_ = space;
    if (auto view = canvas()) view->rebuildDrawingContext();
    // The stored profile name described the previous space, so it is replaced by an invalid value
    // rather than left to contradict the new one.
    setExifValue(QVariant(), io::kPropertyProfileName);
    announceMetadataChange(*this);
}

QColorSpace GVDocument::nsColorSpace() const {
    return colorSpace_ ? QColorSpace::fromIccProfile(colorSpace_->iccData()) : QColorSpace();
}

// An invalid space reaches setColorSpace as null. So does one whose ICC data cannot be turned into
// a colour space, after the reason is logged.
void GVDocument::setNSColorSpace(const QColorSpace &space) {
    cg::ColorSpaceRef reference;
    if (space.isValid()) {
        ns::Error error;
        reference = cg::ColorSpace::createWithICCData(space.iccProfile(), &error);
        if (!reference) GVLog(QStringLiteral("Could not use the colour space: %1").arg(error.description()));
    }
    setColorSpace(reference);
}

// Both phases run back to back: the preview stores the changes in the document and its layers, and
// the commit then applies what was stored. No separate confirmation comes between them.
void GVDocument::changeColorSpace(const cg::ColorSpaceRef &space, bool shouldMatch) {
    setPreviewColorProfileChanges({{ci::kCIContextOutputColorSpace, QVariant::fromValue(space)},
                                   {shouldMatchColorProfileKey, shouldMatch}});
    commitPreviewColorProfileChanges();
    setExifValue(QVariant(), io::kPropertyProfileName);
}

void GVDocument::changeColorSpace(const cg::ColorSpaceRef &) {
    GVLog(QStringLiteral("Don't use changeColorSpace. Try assignToColorSpace: or matchToColorSpace:"));
}

// The layers get the map as given, while the canvas gets a copy with the output space under the
// preview key. Passing an empty map is how a preview is ended.
void GVDocument::setPreviewColorProfileChanges(const QVariantMap &changes) {
    previewColorProfileChanges_ = changes;
    if (baseGroup_) baseGroup_->setPreviewColorProfileChanges(changes);
    QVariantMap options = changes;
    if (options.contains(ci::kCIContextOutputColorSpace))
        options.insert(previewContextOutputColorSpaceKey, options.take(ci::kCIContextOutputColorSpace));
    rebuildMetal();
    if (auto view = canvas()) {
        view->setPreviewOptions(options);
        view->setNeedsDisplay();
    }
}

void GVDocument::commitPreviewColorProfileChanges() {
    if (!previewColorProfileChanges_.isEmpty()) {
        // A copy is taken so the values used below stay the same whatever happens to the member
        // while the layers commit.
        const QVariantMap changes = previewColorProfileChanges_;
        ns::UndoManager *manager = undoManager();
        // The layers' pixel changes and the document's space changes land in one group, so a
        // single undo reverts them together. Everything up to endUndoGrouping has to stay inside
        // the pair.
        if (manager) manager->beginUndoGrouping();
        // The layers convert from the document's current space, so they commit before it changes;
        // undo restores the space first, then the pixels.
        for (const auto &layer : everyLayer(*this))
            layer->commitPreviewColorProfileChanges();
        if (changes.contains(workingColorSpaceNameKey))
            setWorkingColorSpaceName(changes.value(workingColorSpaceNameKey).toString());
        setColorSpace(changes.value(ci::kCIContextOutputColorSpace).value<cg::ColorSpaceRef>());
        if (manager) manager->endUndoGrouping();
    }
    // Runs even when nothing was pending, so the stored changes, the layers and the canvas options
    // are all left empty after a commit.
    setPreviewColorProfileChanges(QVariantMap());
}

void GVDocument::setWorkingColorSpaceName(const QString &name) {
    if (name == workingColorSpaceName_) return;
    const QString old = workingColorSpaceName_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setWorkingColorSpaceName(old); });
    setUndoActionName(QStringLiteral("Pixel Processing Profile Change"));
    workingColorSpaceName_ = name;
    // The layers are told only after the new name is stored, so one that asks the document for it
    // gets the new value.
    for (const auto &layer : everyLayer(*this))
        layer->updateWorkingColorSpace();
    if (auto view = canvas()) {
        view->rebuildDrawingContext();
        view->setNeedsDisplay();
    }
    announceMetadataChange(*this);
}

// With the enableEDR preference off the call is logged and dropped before anything changes, and
// that holds for switching the range off as well as on.
void GVDocument::setEnableExtendedDynamicRange(bool flag) {
    if (!defaults().boolForKey(QStringLiteral("enableEDR"))) {
        GVLog(QStringLiteral("Ignoring setEnableExtendedDynamicRange: %1 for %2")
                  .arg(int(flag))
                  .arg(displayName()));
        return;
    }
    if (flag == enableExtendedDynamicRange_) return;
    const bool old = enableExtendedDynamicRange_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setEnableExtendedDynamicRange(old); });
    enableExtendedDynamicRange_ = flag;
    rebuildMetal();
    setUndoActionName(QStringLiteral("Extended Dynamic Range Change"));
}

// The layers hear of the change twice, once before the document's mode changes and once after.
// Both rounds use one list taken at the start, so the same layers get both calls.
void GVDocument::setBitDepthMode(int mode) {
    if (mode == bitDepthMode_) return;
    // Mode 0 is the 32 bits per pixel mode and does not keep extended range. Switching the range
    // off goes through its own setter, which registers its own undo step ahead of the one for the
    // depth.
    if (mode == 0 && enableExtendedDynamicRange_) setEnableExtendedDynamicRange(false);
    const auto layers = everyLayer(*this);
    for (const auto &layer : layers)
        layer->willChangeBitDepthModeTo(mode);
    const int old = bitDepthMode_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setBitDepthMode(old); });
    bitDepthMode_ = mode;
    for (const auto &layer : layers)
        layer->setBitDepthMode(mode);
    if (auto controller = windowController()) controller->updateDepthDisplay();
    announceMetadataChange(*this);
    updateRenderOptions();
}

// The tag is a number of bits per channel: 16 gives mode 1, 32 gives mode 2, and any other tag
// gives mode 0.
void GVDocument::setBitDepthAction(int senderTag) {
    setBitDepthMode(senderTag == 16 ? 1 : senderTag == 32 ? 2 : 0);
}

// Bits per pixel cover four channels, so 64 is 16 per channel and gives mode 1, as tag 16 does in
// setBitDepthAction; 128 gives mode 2 and 32 gives mode 0. Other values are reported and leave the
// mode alone.
void GVDocument::setBitsPerPixel(qint64 bits) {
    if (bits != 32 && bits != 64 && bits != 128) {
        GVLogUp(
            QStringLiteral("Invalid bits per pixel value: %1. The only correct values are 32, 64, and 128")
                .arg(bits));
        return;
    }
    setBitDepthMode(bits == 128 ? 2 : bits == 64 ? 1 : 0);
}

ci::CIFormat GVDocument::ciFormat() const {
    return GVCIFormatForGVDocumentBitDepthMode(bitDepthMode());
}
