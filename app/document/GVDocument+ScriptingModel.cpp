// What scripts call on a document through the bridge: placing an image file by anchor, resizing the
// canvas by anchor name, flipping and rotating, undo and redo, writing a copy. Every method that
// changes the image makes the same undo steps its menu command makes.

#include "document/GVDocumentScripting.h"

#include "ae/AppleEvent.h"
#include "ae/ObjectReference.h"
#include "ae/ScriptingDictionary.h"
#include "cg/BitmapContext.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"
#include "document/GVImageHelpers.h"
#include "document/GVShapeGraphicsPasteboard.h"
#include "foundation/GVImageConversions.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLPixelTrim.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerScripting.h"
#include "ns/ObjectRuntime.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <mutex>

// Carries out the commands a script sends to a document and binds them to the names scripts use.
// registerScriptMethods fills the runtime's method tables once per process; its lambdas unwrap the
// arguments, guard against a null document or layer and forward to the static methods here or to
// the document itself. Work that belongs to other parts of the program goes through the hooks of
// one process-wide services object. A hook may be unset, so it is tested before the call, and a
// command without its hook does nothing, falls back or returns an empty result. Failures reach the
// script as null, false or empty values, often with a log line, not as exceptions raised here.
GVDocumentScriptingServices &GVDocumentScriptingServices::shared() {
    // Built on the first call, and C++ guarantees that concurrent first calls build it once.
    // Whoever installs hooks and whoever calls them must both go through shared(), so that they
    // see the same object.
    static GVDocumentScriptingServices services;
    return services;
}

namespace {

GVDocumentScriptingServices &S() {
    return GVDocumentScriptingServices::shared();
}

// Null when the document has no canvas or when its canvas does not implement the services
// interface, so callers have to test the result.
GVLayerCanvasServices *canvasServices(GVDocument &document) {
    return dynamic_cast<GVLayerCanvasServices *>(document.canvas().get());
}

// Stays silent for a document without canvas services, which lets commands report bad input
// without checking for a canvas first.
void beep(GVDocument &document) {
    if (auto *services = canvasServices(document)) services->beep();
}

// Used for log messages: a rectangle at 10, 20 with width 0.5 and height 30 reads {{10, 20}, {0.5,
// 30}}.
QString rectText(const QRectF &rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Places a path on the selection through the canvas.
void placeOnSelection(GVDocument &document, const cg::Path &path, std::optional<int> mode) {
    // The mode is handed on as it came, including "no mode", so the hook decides what an absent
    // mode means.
    if (S().placeBezierPathOnMask) S().placeBezierPathOnMask(document, path, mode);
}

} // namespace

// Turns an anchor name into the number GVScriptAnchorOffset and the document's setCanvasSize take.
// Rows run from the top down, the centre is 10 rather than 5, and 9 is not used. Case and outer
// spaces do not matter: " Top Left " gives 1.
int GVKnobForString(const QString &name) {
    static const QHash<QString, int> knobs = {
        {"top left", 1},      {"top center", 2},   {"top right", 3},
        {"middle left", 4},   {"middle right", 5}, {"bottom left", 6},
        {"bottom center", 7}, {"bottom right", 8}, {"middle center", 10}};
    // An unknown or empty name gives 0, which GVScriptAnchorOffset treats as the centre.
    return knobs.value(name.trimmed().toLower(), 0);
}

// Finds how far a layer's origin lies from the canvas origin when the layer is pinned at the
// anchor. The y axis points up, so the top row gets the full dh and the bottom row gets 0. A 100
// by 50 layer on a 400 by 301 canvas has dw 300 and dh 251: "top center" gives (150, 251) and
// "middle center" (150, 125).
QPoint GVScriptAnchorOffset(int anchor, QSizeF layer, QSizeF canvas) {
    // Whole pixels, halves rounded toward zero (an image wider than the canvas gets a negative dw).
    const int dw = int(canvas.width() - layer.width());
    // The cast to int drops the fraction and the integer division below also cuts toward zero: a
    // 405 wide layer on a 400 wide canvas has dw -5, and its centred offset is -2.
    const int dh = int(canvas.height() - layer.height());
    // 0 is what GVKnobForString returns for a name it does not know, so such a name centres the
    // layer.
    if (anchor == 0) anchor = 10;
    // Numbers that no name maps to, 9 and those above 10, fall back to the bottom left.
    if (anchor == 9 || anchor > 10) anchor = 6;
    switch (anchor) {
    case 1:
        return {0, dh};
    case 2:
        return {dw / 2, dh};
    case 3:
        return {dw, dh};
    case 4:
        return {0, dh / 2};
    case 5:
        return {dw, dh / 2};
    case 6:
        return {0, 0};
    case 7:
        return {dw / 2, 0};
    case 8:
        return {dw, 0};
    // Reached for 10, the centre, and also for negative numbers, which no check above changes.
    default:
        return {dw / 2, dh / 2};
    }
}

namespace {

// Pins a placed layer to the canvas at the anchor: bitmap and mask layers by their frame, shape layers
// by the frame of what they draw; other layers stay.
void placeByAnchor(GVDocument &document, const std::shared_ptr<GVLayer> &layer, const QString &anchorName,
                   bool commit) {
    // A default QSizeF is -1 by -1. A layer that is neither a bitmap nor a shape keeps that size,
    // fails the test below and stays where it is.
    QSizeF size;
    auto *bitmap = dynamic_cast<GVBitmapLayer *>(layer.get());
    if (bitmap)
        size = layer->frame().size();
    else if (layer->isShape())
        size = layer->opaqueFrame().size();
    // Written as a negated comparison so that a NaN width is turned away too. A shape layer that
    // draws nothing has no extent to align and also stops here.
    if (!(size.width() > 0) || size.height() == 0) return;
    const QPoint offset = GVScriptAnchorOffset(GVKnobForString(anchorName), size, document.canvasSize());
    if (bitmap) {
        // A bitmap layer takes the offset as a draw delta, which stays pending until commitDelta.
        // The commit argument matters for this branch alone, as the shape branch moves its layer
        // at once.
        bitmap->setDrawDelta(QPointF(offset));
        if (commit) bitmap->commitDelta();
    } else {
        // The offset counts upward while moveByOffset is given the opposite sign for y, so
        // dropping the minus would send a shape layer the wrong way vertically.
        layer->moveByOffset(QPointF(offset.x(), -offset.y()));
    }
}

} // namespace

// Takes one of two routes by file extension: documents and vector files are inserted through a
// pasteboard, anything else is decoded into a new bitmap layer. Returns the layer that received
// the content, which for a PDF pasted into a shape layer is the existing current layer, or null
// when nothing was added.
std::shared_ptr<GVLayer> GVDocumentScripting::addLayerWithImagePath(GVDocument &document,
                                                                    const QString &givenPath,
                                                                    const QString &anchorName) {
    // Expands a leading tilde to the home folder, since Qt's file classes do not do this
    // themselves: "~/a.png" becomes the home path followed by "/a.png".
    const QString path = givenPath.startsWith(u'~') ? QDir::homePath() + givenPath.mid(1) : givenPath;
    auto current = document.currentLayer();
    // The lowered copy serves the extension test; files are opened with the path as given, since
    // case can matter on disk.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".orvia")) || lower.endsWith(QLatin1String(".pdf")) ||
        lower.endsWith(QLatin1String(".ai")) || lower.endsWith(QLatin1String(".svg"))) {
        // Documents and vector files go through a private pasteboard holding the file's URL, as a
        // drop of the file would, just above the current layer.
        auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
        // The type is declared before the string is set, the order a pasteboard expects: data is
        // supplied for types already declared.
        pasteboard->declareTypes({QStringLiteral("public.file-url")});
        pasteboard->setString(QUrl::fromLocalFile(path).toString(), QStringLiteral("public.file-url"));
        // A PDF goes into the current shape layer as it is, not placed by the anchor.
        if (current && current->isShape() && path.endsWith(QLatin1String(".pdf"))) {
            const auto &shapes = GVInstalledShapeGraphicsPasteboard();
            // With no hook installed this counts as a failed paste, so the script gets null and
            // the log gets a line.
            const bool pasted = shapes.pastePDFFiles && shapes.pastePDFFiles(*current, *pasteboard);
            // A uniquely named pasteboard outlives its handle until it is released globally, so
            // both ways out of this branch release it before returning, whether or not the paste
            // worked.
            pasteboard->releaseGlobally();
            if (!pasted) GVLog(QStringLiteral("Could not open the image at '%1'").arg(path));
            return pasted ? current : nullptr;
        }
        // Falls back to the base group when there is no current layer or when the current layer
        // has no parent.
        auto parent = current ? current->parentGroup() : nullptr;
        if (!parent) parent = document.baseGroup();
        // With a current layer at index 2 of the parent the new layer goes in at 3, directly above
        // it. Without such a sibling the index is the layer count, which puts it on top.
        const size_t index = current && current->parentGroup() == parent ? current->indexInGroup() + 1
                                                                         : parent->layers().size();
        auto layer = parent->insertImageFromPasteboard(*pasteboard, index, std::nullopt, false);
        pasteboard->releaseGlobally();
        // The pasteboard has already been released here, so leaving early does not strand it.
        if (!layer) return nullptr;
        // Has to run before the undo actions aimed at the layer are removed below; placed later,
        // the move would remain as a second undo step.
        placeByAnchor(document, layer, anchorName, true);
        // The placement is part of the insertion: one undo removes the placed layer.
        if (ns::UndoManager *undo = document.undoManager()) undo->removeAllActionsWithTarget(layer);
        return layer;
    }
    const cg::ImageRef image = GVCreateImageFromFilePath(path);
    if (!image) {
        GVLog(QStringLiteral("Could not open the image at '%1'").arg(path));
        return nullptr;
    }
    // The size used is the image's pixel count, so one image pixel is taken as one canvas unit
    // when the anchor is worked out.
    const QPoint offset = GVScriptAnchorOffset(
        GVKnobForString(anchorName), QSizeF(image->width(), image->height()), document.canvasSize());
    // Made at its place, so the insertion is the one undo step.
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(offset), document.sharedDocument());
    if (!layer) return nullptr;
    // The extension stays in the name: "/a/b/cat.png" makes a layer called "cat.png".
    layer->setLayerName(QFileInfo(path).fileName());
    // The name is part of the new layer, not a step of its own: undoing that step once the layer is
    // out of the document again could not be redone, and Redo brought the layer back nameless.
    if (ns::UndoManager *undo = document.undoManager()) undo->removeAllActionsWithTarget(layer);
    // This may be a different group from the current layer's parent. In that case the index below
    // is the group's layer count and the new layer goes on top of that group instead of beside the
    // current layer.
    auto group = document.currentGroupLayer();
    if (!group) group = document.baseGroup();
    const size_t index =
        current && current->parentGroup() == group ? current->indexInGroup() + 1 : group->layers().size();
    // Comes after the layer's undo actions are cleared, so the step that records the insertion is
    // not at risk of being cleared with them.
    group->addLayer(layer, index);
    document.paletteSelectLayer(layer);
    // Names the undo step after the insertion has been made, so the Undo menu describes the whole
    // command.
    document.setUndoActionName(KLLocalizedString("Add Layer"));
    return layer;
}

// The name is translated and the document does the rest. An unknown anchor reaches it as 0, not as
// the centre's number 10.
void GVDocumentScripting::setCanvasSize(GVDocument &document, QSizeF size, const QString &anchorName) {
    document.setCanvasSize(size, GVKnobForString(anchorName));
}

// Case is ignored but spaces are not trimmed, unlike anchor names. A word other than the two known
// ones is logged and leaves the image as it was. The undo name is set after the flip, because it
// belongs to the step the flip has just made.
void GVDocumentScripting::flipCanvasWithDirection(GVDocument &document, const QString &direction) {
    const QString lower = direction.toLower();
    if (lower == u"vertical") {
        document.flipCanvasVerticalAction();
        document.setUndoActionName(KLLocalizedString("Flip Vertical"));
    } else if (lower == u"horizontal") {
        document.flipCanvasHorizontalAction();
        document.setUndoActionName(KLLocalizedString("Flip Horizontal"));
    } else {
        GVLogUp(QStringLiteral("Unknown flip direction: %1").arg(direction));
    }
}

// Sends a quarter turn to the document's own rotate command and any other angle to the base group,
// turned about the canvas centre. 90 and -90 take the first path; 180, 270 and 45 take the second.
void GVDocumentScripting::rotateCanvas(GVDocument &document, double degrees) {
    // The small tolerance lets an angle that a script computed, such as 89.9999999, still count as
    // a quarter turn.
    if (std::abs(std::abs(degrees) - 90) <= 1e-6) {
        // The sign flips between the two conventions: a positive angle becomes direction -1 and a
        // negative one direction 1.
        document.rotateImageDirection(degrees > 0 ? -1 : 1);
        return;
    }
    document.baseGroup()->rotate(degrees, document.canvasBounds().center(), {});
    // Needed on this path because the layers are rotated directly; the quarter turn above returns
    // before this and leaves the naming to the document.
    document.setUndoActionName(KLLocalizedString("Rotate"));
}

// Does nothing for a document without an undo manager, as does redo.
void GVDocumentScripting::undo(GVDocument &document) {
    if (ns::UndoManager *manager = document.undoManager()) manager->undo();
}

void GVDocumentScripting::redo(GVDocument &document) {
    if (ns::UndoManager *manager = document.undoManager()) manager->redo();
}

// Refuses an empty path or type before the document is touched. Nil arguments from a script arrive
// here as empty strings, so they give false as well.
bool GVDocumentScripting::writeToFile(GVDocument &document, const QString &path,
                                      const QString &typeIdentifier) {
    if (path.isEmpty() || typeIdentifier.isEmpty()) return false;
    return document.writeToFile(path, typeIdentifier, ns::Document::SaveOperationType::SaveAs, QString(),
                                nullptr);
}

bool GVDocumentScripting::saveTo(GVDocument &document, const QString &path, const QString &typeIdentifier) {
    static std::atomic<bool> told{false};
    // exchange returns the earlier value, so just the first call in the process logs the notice,
    // even if several threads call at once.
    if (!told.exchange(true))
        GVLog(QStringLiteral(
            "GVDocument saveTo:asFileWithUTI: has been deprecated.  Please use writeToFile:withUTI:"));
    return writeToFile(document, path, typeIdentifier);
}

void GVDocumentScripting::trimQuietly(GVDocument &document) {
    // Restored on every way out, so a later trim of the user shows its alert again.
    struct Scope {
        // The flag is static on GVDocument, so while the trim runs it applies to the whole class
        // and not just this document. The destructor sets it to false rather than to its earlier
        // value, so scopes like this should not be nested.
        Scope() { GVDocument::setInScriptCommand(true); }
        ~Scope() { GVDocument::setInScriptCommand(false); }
    } scope;
    document.trimToEdges();
}

// Without tolerance the crop is the frame of what the base group draws; with it, the hook measures
// the bounds. If the hook is not installed, rect stays null and the image is left alone.
void GVDocumentScripting::automatorTrim(GVDocument &document, bool useTolerance, int tolerance) {
    QRectF rect;
    if (!useTolerance)
        rect = document.baseGroup()->opaqueFrame();
    else if (S().trimBoundsWithTolerance)
        rect = S().trimBoundsWithTolerance(document, tolerance);
    // A fully transparent image has no content bounds, and cropping to an empty rectangle would
    // leave no canvas.
    if (rect.isNull() || rect.isEmpty()) return;
    document.cropToRect(rect);
}

QVariant GVDocumentScripting::objectReference(const QString &key, const QString &form,
                                              const QVariant &selector, const QVariant &container) {
    return ae::ObjectReference(key, form, selector, container).descriptor();
}

// Names the document by its session UUID rather than by its position, so the reference still finds
// it when the list of open documents changes order.
QVariant GVDocumentScripting::documentReference(const GVDocument &document) {
    return ae::ObjectReference::uniqueID(QStringLiteral("documents"), document.sessionUUID()).descriptor();
}

// Looks the layer up by identity and refers to it by its zero-based position in document.layers().
// A layer not in that list gives an invalid QVariant. The reference goes stale once layers are
// reordered, since it holds a position.
QVariant GVDocumentScripting::layerReference(GVDocument &document, const std::shared_ptr<GVLayer> &layer) {
    const auto layers = document.layers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == layer)
            return ae::ObjectReference::index(QStringLiteral("layers"), qint64(i),
                                              documentReference(document))
                .descriptor();
    return {};
}

// Builds the reference from the outside in by calling itself on each enclosing group. A layer at
// index 2 of a group at index 1 of the base group becomes item 2 of the scriptingLayers of item 1
// of the document's scriptingLayers.
QVariant GVDocumentScripting::objectReferenceForLayer(const std::shared_ptr<GVLayer> &layer) {
    const auto parent = layer ? layer->parentGroup() : nullptr;
    const auto document = layer ? std::dynamic_pointer_cast<GVDocument>(layer->document()) : nullptr;
    if (!parent || !document) return {};
    // The recursion ends at the base group, which is replaced by the document, so scripts do not
    // see it as a level of its own.
    const QVariant container =
        parent == document->baseGroup() ? documentReference(*document) : objectReferenceForLayer(parent);
    // An enclosing group that cannot be traced to the document makes the whole reference invalid,
    // instead of one that points into nothing.
    if (!container.isValid()) return {};
    return ae::ObjectReference::index(QStringLiteral("scriptingLayers"), qint64(layer->indexInGroup()),
                                      container)
        .descriptor();
}

// Asks for the new width with the present height: 400 on an 800 by 600 canvas requests 400 by 600.
// Returns false, with no change, for a width below 1.
bool GVDocumentScripting::setScriptingWidth(GVDocument &document, double width) {
    // The negated form rejects NaN as well as 0.5, zero and negative widths; width < 1 would let
    // NaN through.
    if (!(width >= 1)) return false;
    document.resizeDocumentToSize(QSizeF(width, document.canvasSize().height()), true);
    return true;
}

bool GVDocumentScripting::setScriptingHeight(GVDocument &document, double height) {
    if (!(height >= 1)) return false;
    document.resizeDocumentToSize(QSizeF(document.canvasSize().width(), height), true);
    return true;
}

// Goes through the current layer, so with no current layer there is no effect.
void GVDocumentScripting::selectAll(GVDocument &document) {
    if (auto layer = document.currentLayer()) layer->selectAll();
}

void GVDocumentScripting::deselect(GVDocument &document) {
    if (S().clearSelection) S().clearSelection(document);
}

void GVDocumentScripting::invertSelection(GVDocument &document) {
    if (S().invertSelection) S().invertSelection(document);
}

// Turns away a side shorter than 1 with a beep and a log line, which also covers negative sizes;
// nothing is reported to the script. Otherwise the rectangle goes to the canvas as a path.
void GVDocumentScripting::selectFrame(GVDocument &document, const QRectF &rect, std::optional<int> mode) {
    if (rect.width() < 1 || rect.height() < 1) {
        beep(document);
        GVLog(QStringLiteral("selectFrame: A frame of %1 is too small").arg(rectText(rect)));
        return;
    }
    placeOnSelection(document, cg::Path::bezierPathWithRect(rect), mode);
}

// Applies the same limits as selectFrame, then selects the ellipse inscribed in the rectangle, not
// the rectangle itself.
void GVDocumentScripting::selectOval(GVDocument &document, const QRectF &rect, std::optional<int> mode) {
    if (rect.width() < 1 || rect.height() < 1) {
        beep(document);
        GVLog(QStringLiteral("selectOval: An oval frame of %1 is too small").arg(rectText(rect)));
        return;
    }
    placeOnSelection(document, cg::Path::bezierPathWithOvalInRect(rect), mode);
}

void GVDocumentScripting::setSelectedLayer(GVDocument &document, const std::shared_ptr<GVLayer> &layer) {
    if (!layer) return;
    // The document's own record is updated first, so it holds the new id even when no hook is
    // there to update the rest of the interface.
    document.setSelectedLayerId(layer->layerId());
    if (S().selectLayer) S().selectLayer(document, layer);
}

void GVDocumentScripting::fill(GVDocument &document, std::optional<QColor> color) {
    // Without a colour from the caller, the front colour hook comes first, then the canvas
    // palette's stroke colour, then black when neither is available.
    if (!color) {
        if (S().frontColor)
            color = S().frontColor(document);
        else if (auto *services = canvasServices(document))
            color = services->paletteStrokeColor();
        else
            color = QColor(Qt::black);
    }
    // Filled with the colour directly: the palette's fill colour stays what the user chose.
    if (auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(document.currentLayer()))
        if (layer->isBitmap()) layer->fillSelectionWithColor(*color);
}

// Tries the name as a filter, then as a filter menu item, then as a layer style preset, and stops
// at the first that reports success. The order settles clashes: a preset that shares its name with
// a working filter is not reached from here.
void GVDocumentScripting::callFilterNamed(GVDocument &document, const QString &name) {
    if (S().callFilterWithName && S().callFilterWithName(document, name)) return;
    if (S().callFilterMenuItem && S().callFilterMenuItem(document, name)) return;
    const QStringList presets =
        S().orderedLayerStylePresetNames ? S().orderedLayerStylePresetNames() : QStringList();
    // The preset name must match exactly, including case.
    if (presets.contains(name)) {
        auto layer = document.currentLayer();
        // When there is no current layer or the preset fails to load, control drops to the log
        // line at the end, so that message does not prove the name is unknown.
        if (layer && S().loadPresetToLayer && S().loadPresetToLayer(document, name, layer)) {
            if (S().showLayerFiltersForLayer) S().showLayerFiltersForLayer(document, layer);
            return;
        }
    }
    GVLog(QStringLiteral("callFilterNamed: Can't find the filter named '%1'").arg(name));
}

// A null layer, an unset hook and a preset that will not load end in the same log line.
void GVDocumentScripting::loadFilterPreset(GVDocument &document, const std::shared_ptr<GVLayer> &layer,
                                           const QString &name) {
    if (layer && S().loadPresetToLayer && S().loadPresetToLayer(document, name, layer)) return;
    GVLog(QStringLiteral("Could not find the layer style preset named '%1'").arg(name));
}

// A missing hook gives a null string, not just an empty one; the bridge tells the two apart and
// turns null into nil for the script.
QString GVDocumentScripting::callActionBarWithCommandName(GVDocument &document, const QString &name) {
    return S().runCommandBarEntry ? S().runCommandBarEntry(document, name) : QString();
}

namespace {

// The flattened image at the options' size: both sides exact, or one side with the other in
// proportion (at least 1); values below 2 count as 1.
cg::ImageRef scaledExportImage(GVDocument &document, const QVariantMap &options) {
    cg::ImageRef image = document.newCGImage();
    if (!image) return nullptr;
    const bool hasWidth = options.contains(QStringLiteral("width"));
    const bool hasHeight = options.contains(QStringLiteral("height"));
    if (!hasWidth && !hasHeight) return image;
    // Text that is not a number converts to 0 and so becomes 1, which keeps a zero or negative
    // size from reaching the scaler.
    auto side = [&](const char *key) {
        const qint64 value = options.value(QLatin1String(key)).toLongLong();
        return value < 2 ? qint64(1) : value;
    };
    const double imageWidth = double(image->width());
    const double imageHeight = double(image->height());
    double width = hasWidth ? double(side("width")) : 0;
    double height = hasHeight ? double(side("height")) : 0;
    // For an 800 by 600 image, a width of 400 gives a height of 600 * 400 / 800 = 300. A width of
    // 1 would give 0.75, which is raised to 1.
    if (!hasHeight) height = std::max(1.0, imageHeight * width / imageWidth);
    // When neither side was given the function has already returned, so height is a real value
    // here: 150 for the same image gives a width of 200.
    if (!hasWidth) width = std::max(1.0, imageWidth * height / imageHeight);
    return GVCreateScaledCGImageToSize(image, width, height);
}

QString exportDestination(const QVariantMap &options) {
    return ae::filePathFromValue(options.value(QStringLiteral("file")));
}

bool writeExport(const QByteArray &data, const QString &path, QString *error) {
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed export
    // leaves an existing file at the path unchanged.
    QSaveFile file(path);
    // The order counts: commit is tried after a complete write. On a short write the function
    // returns false and the uncommitted file is discarded.
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit()) return true;
    GVLog(QStringLiteral("Could not write the web export to %1: %2").arg(path, file.errorString()));
    if (error)
        *error = QStringLiteral("Could not save the file to the given location: %1").arg(file.errorString());
    return false;
}

} // namespace

// Scales, encodes and writes the image. The type comes from "filetype", then "uti", then PNG.
// Returns false when encoding or writing fails, and fills error when the caller passed one.
bool GVDocumentScripting::webExportWithOptions(GVDocument &document, const QVariantMap &options,
                                               QString *error) {
    QString type = options.value(QStringLiteral("filetype")).toString();
    if (type.isEmpty()) type = options.value(QStringLiteral("uti")).toString();
    if (type.isEmpty()) type = QStringLiteral("public.png");
    const cg::ImageRef image = scaledExportImage(document, options);
    QVariantMap encoderOptions;
    // Scripts give quality on a 0 to 100 scale while the encoder takes a fraction, so 80 becomes
    // 0.8. Without a quality the value remembered from the last web export is used as it is,
    // already a fraction.
    encoderOptions.insert(QStringLiteral("compressionAmount"),
                          options.contains(QStringLiteral("quality"))
                              ? options.value(QStringLiteral("quality")).toDouble() / 100
                              : ns::UserDefaults::standardUserDefaults()
                                    .objectForKey(QStringLiteral("lastWebExportCompression"))
                                    .toDouble());
    // The key's spelling has to agree with what the encoder looks up, and the older export below
    // uses the same one. It is left out altogether when the script does not mention it.
    if (options.contains(QStringLiteral("progressive")))
        encoderOptions.insert(QStringLiteral("useProgresive"), options.value(QStringLiteral("progressive")));
    // A document that gives no image and an unset encoder hook both end as empty data, so the
    // single test below covers them along with a type the encoder cannot write.
    const QByteArray data =
        image && S().encodeImage ? S().encodeImage(image, type, encoderOptions) : QByteArray();
    if (data.isEmpty()) {
        if (error) *error = QStringLiteral("Could not create the image type.");
        return false;
    }
    return writeExport(data, exportDestination(options), error);
}

// Differs from webExportWithOptions in two ways: a missing quality means 1.0 instead of the
// remembered setting, and PNG data passes through a temporary file before it is written.
bool GVDocumentScripting::oldWebExportWithOptions(GVDocument &document, const QVariantMap &options,
                                                  QString *error) {
    QString type = options.value(QStringLiteral("filetype")).toString();
    if (type.isEmpty()) type = options.value(QStringLiteral("uti")).toString();
    if (type.isEmpty()) type = QStringLiteral("public.png");
    const cg::ImageRef image = scaledExportImage(document, options);
    const double quality = options.contains(QStringLiteral("quality"))
                               ? options.value(QStringLiteral("quality")).toDouble() / 100
                               : 1.0;
    QVariantMap encoderOptions{{QStringLiteral("compressionAmount"), quality}};
    if (options.contains(QStringLiteral("progressive")))
        encoderOptions.insert(QStringLiteral("useProgresive"), options.value(QStringLiteral("progressive")));
    QByteArray data = image && S().encodeImage ? S().encodeImage(image, type, encoderOptions) : QByteArray();
    if (!data.isEmpty() && type == QLatin1String("public.png")) {
        // The PNG pass goes through a private folder of its own (0700), removed afterwards; never a
        // fixed name in the shared temporary folder that another user could plant.
        QTemporaryDir folder;
        if (!folder.isValid()) {
            // Cleared data is the failure signal in this block; the test after it then reports the
            // error and nothing is written to the destination.
            data.clear();
        } else {
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const QString pass = folder.filePath(QStringLiteral("orvia-webexport.png"));
            QFile out(pass);
            if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) data.clear();
            // QFile buffers its writes, so the file is closed before it is read back; otherwise
            // the end of the data could still be missing.
            out.close();
            QFile in(pass);
            // If the file cannot be opened again, data still holds the encoded bytes and those are
            // exported. The folder is removed when this block ends, so the read has to happen
            // inside it.
            if (!data.isEmpty() && in.open(QIODevice::ReadOnly)) data = in.readAll();
        }
    }
    if (data.isEmpty()) {
        if (error) *error = QStringLiteral("Could not create the image type.");
        return false;
    }
    return writeExport(data, exportDestination(options), error);
}

// The test hooks measure the visible composite; the contexts are released by their handles on
// every way out.
QString GVDocumentScripting::testEdgePixelValue(GVDocument &document) {
    const cg::BitmapContextRef context = document.newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    if (!context) return {};
    // A context with no edge pixel to report gives an empty string, the same answer as when no
    // context could be made.
    const auto edge = GVEdgePixelInBitmapContext(context);
    return edge ? edge->description() : QString();
}

bool GVDocumentScripting::testHasAlpha(GVDocument &document) {
    const cg::BitmapContextRef context = document.newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    return context && GVCGContextHasAlphaPixels(context);
}

// Works on the flattened image, unlike the neighbouring hooks, which draw the visible layers into
// a bitmap context.
bool GVDocumentScripting::testHasAtLeastOneNotFullyTransparentPixel(GVDocument &document) {
    const cg::ImageRef image = document.newCGImage();
    return image && GVCGImageHasAtLeastOneNotFullyTransparentPixel(image);
}

// A result of 0 means either that no pixel passed the threshold or that there was no context to
// count in.
qint64 GVDocumentScripting::testCountOfPixelsAboveHalfLight(GVDocument &document) {
    const cg::BitmapContextRef context = document.newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    return context ? qint64(GVCountOfPixelsAboveHalfLight(context)) : 0;
}

QRectF GVDocumentScripting::testMaskBounds(GVDocument &document) {
    const cg::BitmapContextRef context = document.newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    return context ? GVMaskBoundsForBitmapContext(context) : QRectF();
}

bool GVDocumentScripting::testEdgesAreOpaque(GVDocument &document) {
    const cg::BitmapContextRef context = document.newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    return context && GVCGContextEdgesAreOpaque(context);
}

cg::ColorSpaceRef GVDocumentScripting::testAdobeRGBColorSpace() {
    // The handle is allocated once and deliberately not deleted, so it stays valid while other
    // static objects are destroyed at exit. testSRGBColorSpace does the same.
    static const auto *space =
        new cg::ColorSpaceRef(cg::ColorSpace::createWithName(cg::ColorSpaceName::AdobeRGB1998));
    return *space;
}

cg::ColorSpaceRef GVDocumentScripting::testSRGBColorSpace() {
    static const auto *space =
        new cg::ColorSpaceRef(cg::ColorSpace::createWithName(cg::ColorSpaceName::SRGB));
    return *space;
}

// Loads a test profile from the resources and keeps it. A success is cached; a failure is not, so
// each later call tries again and shows the alert again.
cg::ColorSpaceRef GVDocumentScripting::testWonkyColorSpace() {
    static auto *kept = new cg::ColorSpaceRef;
    if (*kept) return *kept;
    const QByteArray data =
        S().resourceData ? S().resourceData(QStringLiteral("profiles/testWonkyProfile.icc")) : QByteArray();
    if (!data.isEmpty()) *kept = cg::ColorSpace::createWithICCData(data);
    // Covers an unset hook, an empty resource and data that does not parse as a profile. The alert
    // is modal, so the calling script waits until it is closed; afterwards the handle returned is
    // still null.
    if (!*kept) {
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("Couldn't load file"));
        alert.setInformativeText(KLLocalizedString("Sorry, but I couldn't load the icc data file"));
        alert.runModal();
    }
    return *kept;
}

// Tests whole path components, so "/Pictures/Lib.photoslibrary/originals/1.png" matches while a
// folder called "Lib.photoslibrary.bak" does not. An unsaved document has an empty path, yields no
// components and gives false.
bool GVDocumentScripting::isBeingEditedFromPhotos(const GVDocument &document) {
    for (const QString &component : document.filePath().split(u'/', Qt::SkipEmptyParts))
        if (component.endsWith(QLatin1String(".photoslibrary"))) return true;
    return false;
}

namespace {

// Null for a null layer, for one without a document and for one whose document is not a
// GVDocument, so layer methods need a single test.
std::shared_ptr<GVDocument> documentOf(const std::shared_ptr<GVLayer> &layer) {
    return layer ? std::dynamic_pointer_cast<GVDocument>(layer->document()) : nullptr;
}

QVariantList layerList(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    QVariantList list;
    for (const auto &layer : layers)
        list.append(ns::Id::fromObject(layer).toVariant());
    return list;
}

// An image file as the image of a mask; none when it does not read.
ci::CIImagePtr maskImageAtPath(const QString &path) {
    // An empty path is not tried at all. It is also what a URL that is not a local file turns
    // into.
    const cg::ImageRef image = path.isEmpty() ? nullptr : GVCreateImageFromFilePath(path);
    return image ? ci::CIImage::imageWithCGImage(image) : nullptr;
}

} // namespace

namespace {

// A colour space as scripts hold it (the registered class "NSColorSpace").
ns::Id colorSpaceObject(const cg::ColorSpaceRef &space) {
    // Drops const because the bridge holds plain object pointers. The script shares ownership of
    // the very same colour space, not a copy, and a null handle becomes nil.
    return space ? ns::Id::fromObject(std::const_pointer_cast<cg::ColorSpace>(space)) : ns::Id();
}

} // namespace

// Binds selector names to lambdas. A name has one colon per argument after the receiver, so the
// lambda's parameter list has to match it. With a null receiver a method returns nil, 0, false or
// an empty value; the colour space hooks ignore the receiver.
void GVDocumentScripting::registerScriptMethods() {
    static std::once_flag once;
    // Makes repeated calls harmless: the tables are filled by the first call, and other threads
    // calling at that moment wait until it has finished.
    std::call_once(once, [] {
        using Self = std::shared_ptr<GVDocument>;
        auto text = [](const ns::Id &value) {
            // Arguments are used as their text ("%@"), as scripts pass paths, URLs or strings.
            if (value.isString()) return value.value().toString();
            if (value.value().metaType() == QMetaType::fromType<QUrl>())
                return value.value().toUrl().toLocalFile();
            // Nil becomes an empty string rather than a description of nil, so that checks such as
            // the one in writeToFile can reject it.
            return value.isNil() ? QString() : ns::ObjectRuntime::description(value);
        };
        ns::ObjectRuntime::shared()
            .registerClass<GVDocument>(QStringLiteral("NSDocument"))
            .method("addLayerWithImagePath:usingAnchor:",
                    [](const Self &self, const QString &path, const ns::Id &anchor) -> ns::Id {
                        if (!self) return {};
                        // An anchor that is not a string, nil included, is passed as an empty
                        // name, which ends up centred just like the variant without an anchor.
                        return ns::Id::fromObject(addLayerWithImagePath(
                            *self, path, anchor.isString() ? anchor.value().toString() : QString()));
                    })
            .method("addLayerWithImagePath:",
                    [](const Self &self, const QString &path) -> ns::Id {
                        if (!self) return {};
                        return ns::Id::fromObject(
                            addLayerWithImagePath(*self, path, QStringLiteral("middle center")));
                    })
            .method("setCanvasSize:usingAnchor:",
                    [](const Self &self, QSizeF size, const QString &anchor) {
                        if (self) setCanvasSize(*self, size, anchor);
                    })
            .method("flipCanvasWithDirection:",
                    [](const Self &self, const QString &direction) {
                        if (self) flipCanvasWithDirection(*self, direction);
                    })
            .method("rotateCanvas:",
                    [](const Self &self, double degrees) {
                        if (self) rotateCanvas(*self, degrees);
                    })
            .method("scriptTheRotate:",
                    [](const Self &self, double degrees) {
                        // A second script name for the same command; both must keep calling
                        // rotateCanvas so that they behave alike.
                        if (self) rotateCanvas(*self, degrees);
                    })
            .method("expandCanvasToFitLayers",
                    [](const Self &self) {
                        if (self) self->expandCanvasToLayers();
                    })
            .method("trim",
                    [](const Self &self) {
                        // Calls the plain trim, without the script flag that trimQuietly raises
                        // around it.
                        if (self) self->trimToEdges();
                    })
            .method("autoLevels",
                    [](const Self &self) {
                        if (self) self->performAutoLevels();
                    })
            .method("mergeVisibleLayers",
                    [](const Self &self) {
                        if (self) self->mergeVisibleLayers();
                    })
            .method("undo",
                    [](const Self &self) {
                        if (self) undo(*self);
                    })
            .method("redo",
                    [](const Self &self) {
                        if (self) redo(*self);
                    })
            .method("writeToFile:withUTI:",
                    [text](const Self &self, const ns::Id &path, const ns::Id &type) {
                        // text is captured by value because the registered lambda lives on after
                        // this setup block has ended.
                        return self && writeToFile(*self, text(path), text(type));
                    })
            .method("parseCSVString:toOutputFolder:",
                    [text](const Self &self, const ns::Id &csv, const ns::Id &folder) {
                        return self ? self->parseCSVString(text(csv), text(folder)) : 0;
                    })
            .method("saveTo:asFileWithUTI:",
                    [text](const Self &self, const ns::Id &path, const ns::Id &type) {
                        return self && saveTo(*self, text(path), text(type));
                    })
            .method("isBeingEditedFromPhotos",
                    [](const Self &self) { return self && isBeingEditedFromPhotos(*self); })
            .method("canvasSize", [](const Self &self) { return self ? self->canvasSize() : QSizeF(); })
            .method("sessionUUID", [](const Self &self) { return self ? self->sessionUUID() : QString(); })
            .method("layers",
                    [](const Self &self) {
                        QVariantList list;
                        if (self)
                            for (const auto &layer : self->layers())
                                list.append(ns::Id::fromObject(layer).toVariant());
                        return list;
                    })
            .method("scriptingWidth",
                    [](const Self &self) { return self ? self->canvasSize().width() : 0.0; })
            .method("scriptingHeight",
                    [](const Self &self) { return self ? self->canvasSize().height() : 0.0; })
            .method("setScriptingWidth:",
                    [](const Self &self, double width) { return self && setScriptingWidth(*self, width); })
            .method("setScriptingHeight:",
                    [](const Self &self, double height) { return self && setScriptingHeight(*self, height); })
            .method(
                "scriptingCurrentLayer",
                [](const Self &self) { return self ? ns::Id::fromObject(self->currentLayer()) : ns::Id(); })
            .method("setScriptingCurrentLayer:",
                    [](const Self &self, const std::shared_ptr<GVLayer> &layer) {
                        // Goes through the document's selectLayer, while setSelectedLayer: records
                        // the layer id and then calls a hook; a null layer is ignored by both.
                        if (self && layer) self->selectLayer(layer);
                    })
            .method("scriptingLayers",
                    [](const Self &self) {
                        return self ? layerList(self->baseGroup()->scriptingLayers()) : QVariantList();
                    })
            .method("scriptingBitmapLayers",
                    [](const Self &self) {
                        return self ? layerList(self->baseGroup()->scriptingBitmapLayers()) : QVariantList();
                    })
            .method("scriptingGroupLayers",
                    [](const Self &self) {
                        return self ? layerList(self->baseGroup()->scriptingGroupLayers()) : QVariantList();
                    })
            .method("scriptingShapeLayers",
                    [](const Self &self) {
                        return self ? layerList(self->baseGroup()->scriptingShapeLayers()) : QVariantList();
                    })
            .method("fileURL",
                    [](const Self &self) {
                        // A document that has not been saved has no path and gives an empty URL
                        // instead of one made from an empty string.
                        return self && !self->filePath().isEmpty() ? QUrl::fromLocalFile(self->filePath())
                                                                   : QUrl();
                    })
            .method("automatorTrim:tolerance:",
                    [](const Self &self, bool useTolerance, qint64 tolerance) {
                        if (self) automatorTrim(*self, useTolerance, int(tolerance));
                    })
            .method("duplicate",
                    [](const Self &self) -> ns::Id {
                        return self ? ns::Id::fromObject(self->duplicateImage()) : ns::Id();
                    })
            .method("selectAll",
                    [](const Self &self) {
                        if (self) selectAll(*self);
                    })
            .method("deselect",
                    [](const Self &self) {
                        if (self) deselect(*self);
                    })
            .method("invertSelection",
                    [](const Self &self) {
                        if (self) invertSelection(*self);
                    })
            .method("selectFrame:",
                    [](const Self &self, QRectF rect) {
                        if (self) selectFrame(*self, rect);
                    })
            .method("selectOval:",
                    [](const Self &self, QRectF rect) {
                        if (self) selectOval(*self, rect);
                    })
            .method("setSelectedLayer:",
                    [](const Self &self, const std::shared_ptr<GVLayer> &layer) {
                        if (self) setSelectedLayer(*self, layer);
                    })
            .method("callFilterNamed:",
                    [](const Self &self, const QString &name) {
                        if (self) callFilterNamed(*self, name);
                    })
            .method("replaceOccurrencesOfString:withString:",
                    [](const Self &self, const QString &from, const QString &to) {
                        if (self) self->baseGroup()->replaceOccurrencesOfString(from, to);
                    })
            .method("callActionBarWithCommandName:",
                    [](const Self &self, const QString &name) -> ns::Id {
                        // Null means that no command was run by that name or no hook exists, and
                        // the script receives nil. An empty but non-null title is passed on as a
                        // string.
                        const QString title = self ? callActionBarWithCommandName(*self, name) : QString();
                        return title.isNull() ? ns::Id() : ns::Id::fromValue(title);
                    })
            .method("webExportWithOptions:",
                    [](const Self &self, const QVariantMap &options) {
                        return self && webExportWithOptions(*self, options);
                    })
            .method("oldWebExportWithOptions:command:",
                    [](const Self &self, const QVariantMap &options, const ns::Id &) {
                        // The second argument is accepted because the selector has two colons, but
                        // it is not used.
                        return self && oldWebExportWithOptions(*self, options);
                    })
            .method("testEdgePixelValue",
                    [](const Self &self) { return self ? testEdgePixelValue(*self) : QString(); })
            .method("testHasAlpha", [](const Self &self) { return self && testHasAlpha(*self); })
            .method("testGVCGImageHasAtLeastOneNotFullyTransparentPixel",
                    [](const Self &self) { return self && testHasAtLeastOneNotFullyTransparentPixel(*self); })
            .method(
                "testCountOfPixelsAboveHalfLight",
                [](const Self &self) { return self ? testCountOfPixelsAboveHalfLight(*self) : qint64(0); })
            .method("testGVMaskBoundsForBitmapContext",
                    [](const Self &self) { return self ? testMaskBounds(*self) : QRectF(); })
            .method("testGVCGContextEdgesAreOpaque",
                    [](const Self &self) { return self && testEdgesAreOpaque(*self); })
            .method("testAdobeRGBColorSpace",
                    [](const Self &) { return colorSpaceObject(testAdobeRGBColorSpace()); })
            .method("testSRGBColorSpace", [](const Self &) { return colorSpaceObject(testSRGBColorSpace()); })
            .method("testWonkyColorSpace",
                    [](const Self &) { return colorSpaceObject(testWonkyColorSpace()); });
        // The layer's methods that need its document.
        ns::ObjectRuntime::shared()
            .registerClass<GVLayer>(QStringLiteral("GVLayer"))
            .method("duplicate",
                    [](const std::shared_ptr<GVLayer> &layer) -> ns::Id {
                        // A layer is duplicated by its document, so a layer that belongs to none
                        // returns nil.
                        auto document = documentOf(layer);
                        return document ? ns::Id::fromObject(document->duplicateThisLayer(layer)) : ns::Id();
                    })
            .method("callFilterNamed:",
                    [](const std::shared_ptr<GVLayer> &layer, const QString &name) {
                        if (auto document = documentOf(layer)) {
                            // The layer's id is selected before the filter runs, because
                            // callFilterNamed works on the document and its current layer instead
                            // of taking a layer. The selection is not put back afterwards.
                            document->setSelectedLayerId(layer->layerId());
                            callFilterNamed(*document, name);
                        }
                    })
            .method(
                "scriptingLoadFilterPresetFilterNamed:",
                [](const std::shared_ptr<GVLayer> &layer, const QVariant &arguments) {
                    // Accepts either a map such as {name: "Glow"} or the bare string "Glow". A map
                    // without "name" converts to an empty string and is reported below as a
                    // missing argument.
                    const QVariantMap map = arguments.toMap();
                    const QString name = map.contains(QStringLiteral("name"))
                                             ? map.value(QStringLiteral("name")).toString()
                                             : arguments.toString();
                    auto document = documentOf(layer);
                    if (name.isEmpty()) {
                        if (document) beep(*document);
                        GVLog(QStringLiteral(
                            "Required argument 'name' was missing for scriptingLoadFilterPresetFilterNamed"));
                        return;
                    }
                    // With a valid name but no document the call ends silently; the missing name
                    // is checked first, so it is logged even for a detached layer.
                    if (document) loadFilterPreset(*document, layer, name);
                })
            .method("setLayerMaskWithImageAtPath:",
                    [](const std::shared_ptr<GVLayer> &layer, const QString &path) {
                        if (layer) GVLayerScripting::setLayerMaskImage(*layer, maskImageAtPath(path));
                    })
            .method("setLayerMaskWithImageAtURL:",
                    [](const std::shared_ptr<GVLayer> &layer, const QUrl &url) {
                        // toLocalFile gives an empty string for a URL that is not a local file, so
                        // nothing is downloaded and the mask setter receives a null image.
                        if (layer)
                            GVLayerScripting::setLayerMaskImage(*layer, maskImageAtPath(url.toLocalFile()));
                    });
    });
}
