// What scripts call on a document through the bridge: placing an image file by anchor, resizing the
// canvas by anchor name, flipping and rotating, undo and redo, writing a copy. Every method that
// changes the image makes the same undo steps its menu command makes.

#include "document/GVDocumentScripting.h"

#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "ns/ObjectRuntime.h"
#include "ns/UndoManager.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <mutex>

int GVKnobForString(const QString &name) {
    static const QHash<QString, int> knobs = {
        {"top left", 1},      {"top center", 2},   {"top right", 3},
        {"middle left", 4},   {"middle right", 5}, {"bottom left", 6},
        {"bottom center", 7}, {"bottom right", 8}, {"middle center", 10}};
    return knobs.value(name.trimmed().toLower(), 0);
}

QPoint GVScriptAnchorOffset(int anchor, QSizeF layer, QSizeF canvas) {
    // Whole pixels, halves rounded toward zero (an image wider than the canvas gets a negative dw).
    const int dw = int(canvas.width() - layer.width());
    const int dh = int(canvas.height() - layer.height());
    if (anchor == 0) anchor = 10;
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
    default:
        return {dw / 2, dh / 2};
    }
}

std::shared_ptr<GVLayer> GVDocumentScripting::addLayerWithImagePath(GVDocument &document,
                                                                    const QString &givenPath,
                                                                    const QString &anchorName) {
    const QString path = givenPath.startsWith(u'~') ? QDir::homePath() + givenPath.mid(1) : givenPath;
    const cg::ImageRef image = GVCreateImageFromFilePath(path);
    if (!image) {
        GVLog(QStringLiteral("Could not open the image at '%1'").arg(path));
        return nullptr;
    }
    const QPoint offset = GVScriptAnchorOffset(
        GVKnobForString(anchorName), QSizeF(image->width(), image->height()), document.canvasSize());
    // Made at its place, so the insertion is the one undo step.
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(offset), document.sharedDocument());
    if (!layer) return nullptr;
    layer->setLayerName(QFileInfo(path).fileName());
    auto current = document.currentLayer();
    auto group = document.currentGroupLayer();
    if (!group) group = document.baseGroup();
    const size_t index =
        current && current->parentGroup() == group ? current->indexInGroup() + 1 : group->layers().size();
    group->addLayer(layer, index);
    document.paletteSelectLayer(layer);
    document.setUndoActionName(KLLocalizedString("Add Layer"));
    return layer;
}

void GVDocumentScripting::setCanvasSize(GVDocument &document, QSizeF size, const QString &anchorName) {
    document.setCanvasSize(size, GVKnobForString(anchorName));
}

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

void GVDocumentScripting::rotateCanvas(GVDocument &document, double degrees) {
    if (std::abs(std::abs(degrees) - 90) <= 1e-6) {
        document.rotateImageDirection(degrees > 0 ? -1 : 1);
        return;
    }
    document.baseGroup()->rotate(degrees, document.canvasBounds().center(), {});
    document.setUndoActionName(KLLocalizedString("Rotate"));
}

void GVDocumentScripting::undo(GVDocument &document) {
    if (ns::UndoManager *manager = document.undoManager()) manager->undo();
}

void GVDocumentScripting::redo(GVDocument &document) {
    if (ns::UndoManager *manager = document.undoManager()) manager->redo();
}

bool GVDocumentScripting::writeToFile(GVDocument &document, const QString &path,
                                      const QString &typeIdentifier) {
    if (path.isEmpty() || typeIdentifier.isEmpty()) return false;
    return document.writeToFile(path, typeIdentifier, ns::Document::SaveOperationType::SaveAs, QString(),
                                nullptr);
}

bool GVDocumentScripting::saveTo(GVDocument &document, const QString &path, const QString &typeIdentifier) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        GVLog(QStringLiteral(
            "GVDocument saveTo:asFileWithUTI: has been deprecated.  Please use writeToFile:withUTI:"));
    return writeToFile(document, path, typeIdentifier);
}

bool GVDocumentScripting::isBeingEditedFromPhotos(const GVDocument &document) {
    for (const QString &component : document.filePath().split(u'/', Qt::SkipEmptyParts))
        if (component.endsWith(QLatin1String(".photoslibrary"))) return true;
    return false;
}

void GVDocumentScripting::registerScriptMethods() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Self = std::shared_ptr<GVDocument>;
        auto text = [](const ns::Id &value) {
            // Arguments are used as their text ("%@"), as scripts pass paths, URLs or strings.
            if (value.isString()) return value.value().toString();
            if (value.value().metaType() == QMetaType::fromType<QUrl>())
                return value.value().toUrl().toLocalFile();
            return value.isNil() ? QString() : ns::ObjectRuntime::description(value);
        };
        ns::ObjectRuntime::shared()
            .registerClass<GVDocument>(QStringLiteral("NSDocument"))
            .method("addLayerWithImagePath:usingAnchor:",
                    [](const Self &self, const QString &path, const ns::Id &anchor) -> ns::Id {
                        if (!self) return {};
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
                        if (self) rotateCanvas(*self, degrees);
                    })
            .method("expandCanvasToFitLayers",
                    [](const Self &self) {
                        if (self) self->expandCanvasToLayers();
                    })
            .method("trim",
                    [](const Self &self) {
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
            .method("layers", [](const Self &self) {
                QVariantList list;
                if (self)
                    for (const auto &layer : self->layers())
                        list.append(ns::Id::fromObject(layer).toVariant());
                return list;
            });
        // The layer's methods that need its document.
        ns::ObjectRuntime::shared()
            .registerClass<GVLayer>(QStringLiteral("GVLayer"))
            .method("duplicate", [](const std::shared_ptr<GVLayer> &layer) -> ns::Id {
                auto document = layer ? std::dynamic_pointer_cast<GVDocument>(layer->document()) : nullptr;
                return document ? ns::Id::fromObject(document->duplicateThisLayer(layer)) : ns::Id();
            });
    });
}
