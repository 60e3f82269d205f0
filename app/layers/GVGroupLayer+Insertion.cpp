// How a group turns outside content into new layers: copies of live layers named on a pasteboard,
// files (native documents give copies of their layers, other files their image or their icon) and
// image data, with where each new layer lands. Every insertion is one "Add Layer" undo step per
// layer; content that gives no image is logged and inserts nothing. A group also copies its
// flattened picture to a pasteboard.

#include "foundation/GVImageConversions.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSStringAdditions.h"
#include "io/ImageProperties.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerInsertionServices.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSettings>
#include <QUrl>
#include <cmath>

namespace {

// These strings only name the types. Which type wins when a pasteboard offers several is set by
// the two ordered lists in insertImageFromPasteboard, not by the order here.
const QString sessionIdsType = QStringLiteral("com.kestrelloom.orvia.sessionids");
const QString fileURLType = QStringLiteral("public.file-url");
const QString pngType = QStringLiteral("public.png");
const QString tiffType = QStringLiteral("public.tiff");
const QString pictType = QStringLiteral("com.apple.pict");
const QString pdfType = QStringLiteral("com.adobe.pdf");
const QString icnsType = QStringLiteral("com.apple.icns");
const QString promisedURLType = QStringLiteral("com.apple.pasteboard.promised-file-url");
const QString promisedContentType = QStringLiteral("com.apple.pasteboard.promised-file-content-type");
const QString shapeLayerUTI = QStringLiteral("com.kestrelloom.orvia.shapelayer");
const QString shapeLayerType = QStringLiteral("GVShapeLayer");
// Holds a point as text. When present it is subtracted from the drop location, and its presence
// also switches off centring on that location.
const QString dragDeltaType = QStringLiteral("com.kestrelloom.orvia.bitmaplayer.dragcanvasdelta");
const QString plainTextType = QStringLiteral("public.utf8-plain-text");

// A function-local static is built on first use, so installing services from another file's static
// initialiser works whatever the initialisation order. Any member may be left unset, so test each
// one before calling it, as the insertions below do.
GVLayerInsertionServices &installedServices() {
    static GVLayerInsertionServices services;
    return services;
}

// Rounds towards minus infinity, so negative positions also move left and up: a 105 pixel layer
// centred on a 100 pixel canvas starts at -2.5 and becomes -3, where a cast would give -2.
QPointF floorPoint(QPointF point) {
    return QPointF(std::floor(point.x()), std::floor(point.y()));
}

// The pasted layer is moved to the middle of the canvas when its visible pixels begin outside it.
void centreWhenOutside(GVLayer &layer, const QRectF &canvas) {
    auto *bitmap = dynamic_cast<GVBitmapLayer *>(&layer);
    if (!bitmap) return;
    const QRectF opaque = bitmap->opaqueFrame();
    const QPointF origin = opaque.topLeft();
    // Only the top-left corner of the visible pixels is tested, and the right and bottom edges
    // count as outside: on an 800 pixel wide canvas x = 799 stays put, while x = 800 or x = -1
    // leads to centring.
    if (origin.x() >= canvas.left() && origin.x() < canvas.right() && origin.y() >= canvas.top() &&
        origin.y() < canvas.bottom())
        return;
    // The second term keeps the distance between the draw delta and the visible corner, so the
    // visible pixels are centred rather than the whole bitmap. With an 800x600 canvas, visible
    // pixels of 200x100 at (900, 50) and a delta of (880, 40), the result is (300, 250) + (-20,
    // -10) = (280, 240), which puts the visible corner at (300, 250).
    bitmap->setDrawDelta(floorPoint(QPointF((canvas.width() - opaque.width()) * 0.5,
                                            (canvas.height() - opaque.height()) * 0.5)) +
                         (bitmap->drawDelta() - origin));
}

} // namespace

// Refers to the single live set, so a reference kept by a caller shows whatever a later
// GVSetLayerInsertionServices call installs.
const GVLayerInsertionServices &GVLayerInsertion() {
    return installedServices();
}

// Replaces the whole set. A service left unset in the argument is gone afterwards, even if it was
// installed before.
void GVSetLayerInsertionServices(GVLayerInsertionServices services) {
    installedServices() = std::move(services);
}

// Kept apart from the other services, so replacing that set leaves the SVG reader installed.
static GVSVGFileLayerReader &svgFileLayerReader() {
    static GVSVGFileLayerReader reader;
    return reader;
}

void GVSetSVGFileLayerReader(GVSVGFileLayerReader reader) {
    svgFileLayerReader() = std::move(reader);
}

// The result may be empty and has to be tested before it is called.
const GVSVGFileLayerReader &GVInstalledSVGFileLayerReader() {
    return svgFileLayerReader();
}

cg::ImageRef GVCreateIconImageForFile(const QString &path) {
    QIcon icon;
    if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        // An application entry: its "Icon" key names a theme icon or an image file.
        QSettings entry(path, QSettings::IniFormat);
        // QSettings shows an INI section as a key prefix, so this reads "Icon" from the [Desktop
        // Entry] section.
        const QString name = entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
        if (!name.isEmpty()) icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    }
    if (icon.isNull()) {
        // Also reached by a .desktop file that names no usable icon. The generic name is a broader
        // one, such as "text-x-generic" for plain text, which a theme is more likely to have.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(path);
        icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
    }
    if (icon.isNull()) return nullptr;
    // A default QSize is (-1, -1), so the first real size wins, and the value stays invalid when
    // the icon reports no sizes; 256x256 is then requested.
    QSize largest;
    for (const QSize &size : icon.availableSizes())
        if (size.width() > largest.width()) largest = size;
    if (!largest.isValid()) largest = QSize(256, 256);
    // The width serves for both sides, so the request is square: a widest size of 48x32 is asked
    // for as 48x48.
    const QImage image = icon.pixmap(QSize(largest.width(), largest.width())).toImage();
    if (image.isNull()) return nullptr;
    return cg::Image::createFromQImage(image);
}

// The shared last step of the image insertions: builds the bitmap layer, names it, adds it and
// selects it. The layer starts at (0, 0), and callers that want another position set the draw
// delta on the returned layer. When both sources are given, image is used and lazy is ignored;
// with neither, nothing is added.
std::shared_ptr<GVBitmapLayer> GVGroupLayer::insertCGImage(const cg::ImageRef &image,
                                                           const ci::CIImagePtr &lazy, size_t index,
                                                           const QString &name) {
    const auto doc = document();
    if (!image && !lazy) return nullptr;
    // Later entries in the list lie higher in the stack. With nothing selected the new layer goes
    // on top of this group; otherwise the last selected id counts as the current layer, so a
    // current layer at index 2 gives 3.
    if (index == GVNotFoundIndex) {
        // Just above the document's current layer, whichever group that layer is in.
        index = layers().size();
        if (doc) {
            const QStringList selected = doc->selectedLayerIDs();
            if (!selected.isEmpty())
                if (auto current = doc->baseGroup()->layerForLayerId(selected.last()))
                    index = current->indexInGroup() + 1;
        }
    }
    auto layer = image ? GVBitmapLayer::layerWithImage(image, QPointF(0, 0), doc)
                       : GVBitmapLayer::layerWithCIImage(lazy, QPointF(0, 0), doc);
    if (!layer) return nullptr;
    QString layerName = name;
    // Only a null name gets the default; an empty but non-null one is kept. The number is one more
    // than the count of top-level layers in the document, so four layers give "Bitmap Layer 5",
    // and layers nested in groups are not counted.
    if (layerName.isNull()) {
        const size_t count = doc && doc->baseGroup() ? doc->baseGroup()->layers().size() : layers().size();
        layerName = KLLocalizedString("Bitmap Layer %1").arg(qlonglong(count + 1));
    }
    layer->setLayerName(layerName);
    addLayer(layer, index);
    // Selection comes after addLayer, so the layer already belongs to the group when the service
    // receives it.
    if (GVLayerInsertion().selectLayer) GVLayerInsertion().selectLayer(layer);
    return layer;
}

// The caller supplies the name here; a null one leads to the numbered default in insertCGImage.
std::shared_ptr<GVBitmapLayer> GVGroupLayer::insertImageWithPath(const QString &path, size_t index,
                                                                 const QString &name) {
    const auto &read = GVLayerInsertion().imageFromFilePath;
    cg::ImageRef image = read ? read(path) : nullptr;
    if (!image) {
        GVLog(QStringLiteral("Couldn't make an image from '%1'").arg(path));
        return nullptr;
    }
    return insertCGImage(image, index, name);
}

// Names the layer after the file without its last suffix: "photo.final.png" gives "photo.final".
std::shared_ptr<GVBitmapLayer> GVGroupLayer::insertLayerWithImagePath(const QString &path, size_t index) {
    const auto &read = GVLayerInsertion().imageFromFilePath;
    cg::ImageRef image = read ? read(path) : nullptr;
    if (!image) {
        GVLog(QStringLiteral("Could not make an image out of '%1'").arg(path));
        return nullptr;
    }
    return insertCGImage(image, index, QFileInfo(path).completeBaseName());
}

// Picks one kind of content by priority and returns the last layer inserted, or null if there was
// none. Layer identifiers come first; if none of them leads to a layer, the types are queried
// again without them. Files and layer identifiers may add several layers, the other kinds at most
// one.
std::shared_ptr<GVLayer> GVGroupLayer::insertImageFromPasteboard(const ns::Pasteboard &pasteboard,
                                                                 size_t index,
                                                                 std::optional<QPointF> dropPoint,
                                                                 bool centerOnLocation) {
    const auto doc = document();
    if (!doc) return nullptr;
    const QRectF canvas = doc->canvasBounds();
    const GVLayerInsertionServices &services = GVLayerInsertion();
    // The list runs from most to least preferred. Layer identifiers come ahead of the images
    // because copyToPasteboard can put both on the pasteboard, and a paste should then give a real
    // layer copy instead of the flattened TIFF.
    const QString decisive = pasteboard.availableTypeFromArray(
        {GVLayerSessionIdPasteboardTypeUTI, sessionIdsType, fileURLType, pngType, tiffType, pictType, pdfType,
         icnsType, promisedURLType, promisedContentType});

    // Copies of live layers.
    if (decisive == GVLayerSessionIdPasteboardTypeUTI || decisive == sessionIdsType) {
        // One of the two types carries a single identifier as a string, the other a property list
        // with several.
        QStringList identifiers;
        if (decisive == GVLayerSessionIdPasteboardTypeUTI)
            identifiers << pasteboard.stringForType(decisive);
        else
            identifiers = pasteboard.propertyListForType(decisive).toStringList();
        std::shared_ptr<GVLayer> last;
        for (const QString &identifier : identifiers) {
            auto source = services.layerForSessionId ? services.layerForSessionId(identifier) : nullptr;
            // An identifier that finds no layer is skipped, and the remaining ones are still
            // pasted.
            if (!source) continue;
            auto copy = source->copy();
            if (!copy) continue;
            copy->setVisibleNoUndo(true);
            copy->setLayerName(KLLocalizedString("Copy of %1").arg(source->layerName()));
            // The limit is worked out again for each copy because the group grows. At index 2, A
            // goes in at 2, then B at 2 pushes A up to 3; with an index past the end, each copy
            // goes on top of the one before.
            addLayer(copy, std::min(index, layers().size()));
            if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(copy.get())) {
                // Trimming has to come first: the frame read next, for both the test and the
                // centring, is then that of the visible pixels.
                bitmap->trimToOpaqueFrame();
                const QPointF origin = bitmap->frame().topLeft();
                if (!canvas.contains(origin))
                    bitmap->setDrawDelta(
                        floorPoint(QPointF((canvas.width() - bitmap->frame().width()) * 0.5,
                                           (canvas.height() - bitmap->frame().height()) * 0.5)));
                // Pixels of another document's colour space are converted into this one's.
                auto *sourceBitmap = dynamic_cast<GVBitmapLayer *>(source.get());
                const cg::ColorSpaceRef from = sourceBitmap ? sourceBitmap->colorSpace() : nullptr;
                const cg::ColorSpaceRef to = bitmap->colorSpace();
                // Conversion is needed only when both spaces are known and differ. Sources with a
                // single component, such as grey, are left as they are.
                if (from && to && !from->equals(*to) && from->numberOfComponents() > 1) {
                    // Layer filters are left out, since the layer keeps them and they would
                    // otherwise be baked into the pixels and then applied again.
                    cg::ImageRef pixels =
                        bitmap->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
                    if (cg::ImageRef converted = GVCreateCGImageWithMatchToColorSpace(pixels, to)) {
                        // An image made from a CGImage starts at the origin, so the current delta
                        // is put back as a translation; without it the converted pixels would jump
                        // to (0, 0).
                        const QPointF delta = bitmap->drawDelta();
                        bitmap->setCIImage(ci::CIImage::imageWithCGImage(converted, bitmap->CIImageOptions())
                                               ->imageByTranslating(delta.x(), delta.y()));
                    }
                }
            }
            last = copy;
        }
        // Only the last copy is moved to the drop point; the others keep the position they got in
        // the loop.
        if (last) {
            if (dropPoint) {
                QPointF location = *dropPoint;
                bool centre = centerOnLocation;
                if (pasteboard.types().contains(dragDeltaType)) {
                    // Keeps the grabbed spot under the pointer: a drop at (500, 300) with a stored
                    // delta of (20, 10) puts the visible corner at (480, 290). Centring as well
                    // would shift the layer a second time.
                    location -= GVBitmapLayerPointFromString(pasteboard.stringForType(dragDeltaType));
                    centre = false;
                }
                auto *bitmap = dynamic_cast<GVBitmapLayer *>(last.get());
                const QRectF opaque = bitmap ? bitmap->opaqueFrame() : last->frame();
                // moveByOffset needs a distance, not a position: from a visible corner at (100,
                // 50) to (480, 290) it is (380, 240). Centring a 201 pixel wide layer takes off
                // another 100, floored so that whole pixels stay whole.
                QPointF offset = location - opaque.topLeft();
                if (centre)
                    offset -= QPointF(std::floor(opaque.width() * 0.5), std::floor(opaque.height() * 0.5));
                last->moveByOffset(offset);
                centreWhenOutside(*last, canvas);
            }
            return last;
        }
        // Identifiers whose layers are gone: the pasteboard's image is pasted instead.
    }
    // The promised types stand last in the first list, so this is reached only when the pasteboard
    // offers no layer identifier, file URL or image type from that list.
    if (decisive == promisedURLType || decisive == promisedContentType) {
        GVLog(QStringLiteral("Promised files are not supported; nothing inserted"));
        return nullptr;
    }

    // The second query leaves out the layer identifiers, which have failed or were absent by now,
    // and puts shape graphics ahead of files and images.
    const QString type = pasteboard.availableTypeFromArray(
        {shapeLayerUTI, shapeLayerType, fileURLType, pngType, tiffType, pictType, pdfType, icnsType});
    if (type.isEmpty()) return nullptr;

    if (type == shapeLayerUTI || type == shapeLayerType) {
        if (!services.shapeGraphicsReader) {
            GVLog(QStringLiteral("Pasting shape graphics is not supported yet"));
            return nullptr;
        }
        // A new shape layer holding the pasted graphics, at the index like any other insertion.
        auto layer = services.shapeGraphicsReader(*doc, pasteboard);
        if (!layer || !addLayer(layer, std::min(index, layers().size()))) return nullptr;
        return layer;
    }

    if (type == fileURLType) {
        // The URLs come from the MIME data because one drop can hold several files. Each is
        // handled on its own, and one that fails does not stop the rest.
        const QMimeData *data = pasteboard.mimeData();
        const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
        std::shared_ptr<GVLayer> last;
        for (const QUrl &url : urls) {
            const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
            if (path.isEmpty()) {
                GVLog(QStringLiteral("Could not create a path from %1").arg(url.toString()));
                continue;
            }
            const QFileInfo info(path);
            const QString extension = info.suffix().toLower();
            QVariantMap properties;
            cg::ImageRef image;
            if (extension == QLatin1String("desktop")) {
                image = GVCreateIconImageForFile(path);
            } else if (extension == QLatin1String("orvia")) {
                // A native document: copies of its top-level layers, top-most first at one index, so
                // that they keep their stacking order.
                const bool own = QFileInfo(doc->filePath()) == info;
                // The document's own file is not opened again: its live layers are copied,
                // including changes not yet saved. It must not be closed afterwards either, hence
                // the test of own below.
                auto source =
                    own ? doc
                        : (services.openHiddenNativeDocument ? services.openHiddenNativeDocument(path)
                                                             : nullptr);
                if (!source || !source->baseGroup()) continue;
                // This is a copy of the list. When the source is this same document, the
                // insertions below may change the group being read, and iterating over its live
                // list would be invalid.
                const auto children = source->baseGroup()->layers();
                for (auto it = children.rbegin(); it != children.rend(); ++it) {
                    auto copy = (*it)->copy();
                    if (!copy) continue;
                    // A fresh id keeps the copy distinct from its original, which matters when
                    // both end up in one document, because layerForLayerId looks layers up by id.
                    copy->setLayerId(klStringWithUUID());
                    addLayer(copy, std::min(index, layers().size()));
                    last = copy;
                }
                if (!own && services.closeHiddenDocument) services.closeHiddenDocument(source);
                // The copies keep the positions they had in their document; the drop point is not
                // applied to them.
                continue;
            } else if (extension == QLatin1String("pdf") || extension == QLatin1String("ai")) {
                // If the file can't be opened or the service is unset, image stays null and the
                // file's icon is inserted instead.
                QFile file(path);
                if (file.open(QIODevice::ReadOnly) && services.imageFromPDFData)
                    image = services.imageFromPDFData(file.readAll(),
                                                      ns::UserDefaults::standardUserDefaults().boolForKey(
                                                          QStringLiteral("whitePDFBackground")));
            } else if (extension == QLatin1String("svg")) {
                const GVSVGFileLayerReader &reader = GVInstalledSVGFileLayerReader();
                if (!reader) {
                    GVLog(QStringLiteral("Inserting SVG files is not supported yet: '%1'").arg(path));
                    continue;
                }
                QFile file(path);
                // The reader returns a finished layer, so it is added as it stands, without the
                // placement that images get further down.
                std::shared_ptr<GVLayer> layer =
                    file.open(QIODevice::ReadOnly) ? reader(*doc, file.readAll(), path) : nullptr;
                if (!layer) {
                    GVLog(QStringLiteral("Could not read the SVG file %1").arg(path));
                    continue;
                }
                if (!addLayer(layer, std::min(index, layers().size()))) continue;
                last = layer;
                continue;
            } else {
                QFile file(path);
                // The service also fills properties, which decides below whether the layer's delta
                // is committed at once.
                if (file.open(QIODevice::ReadOnly) && services.imageFromDataRotating)
                    image =
                        services.imageFromDataRotating(file.readAll(), KLUTIForFileAtURL(url), &properties);
            }
            // Native documents and SVG files never get here, since their branches always continue.
            // For the rest, a file without a readable image is still inserted as its icon.
            if (!image) image = GVCreateIconImageForFile(path);
            if (!image) {
                GVLog(QStringLiteral("Could not make an image out of %1").arg(path));
                continue;
            }
            auto layer = insertCGImage(image, index, info.completeBaseName());
            if (!layer) continue;
            const double width = double(image->width()), height = double(image->height());
            QPointF delta;
            // A negative x means the same as no drop point, and the image is centred on the
            // canvas. Otherwise a drop at (400, 300) with centring puts a 101x51 image at (350,
            // 275), and without centring its corner lands on the point itself.
            if (!dropPoint || dropPoint->x() < 0)
                delta = QPointF((canvas.width() - width) * 0.5, (canvas.height() - height) * 0.5);
            else if (centerOnLocation)
                delta = QPointF(dropPoint->x() - std::floor(width * 0.5),
                                dropPoint->y() - std::floor(height * 0.5));
            else
                delta = *dropPoint;
            layer->setDrawDelta(delta);
            // An image without its own profile name grows to the canvas at once.
            if (!properties.contains(io::kPropertyProfileName)) layer->commitDelta();
            last = layer;
        }
        return last;
    }

    // These types stay in the list so that a pasteboard offering just them gets a log line and a
    // beep rather than silence.
    if (type == pictType || type == icnsType) {
        GVLog(QStringLiteral("Could not make image out of type: %1").arg(type));
        QApplication::beep();
        return nullptr;
    }
    // The data of the chosen type is tried first, then the pasteboard as a whole.
    cg::ImageRef image =
        services.imageFromData ? services.imageFromData(pasteboard.dataForType(type)) : nullptr;
    if (!image && services.imageFromPasteboard) image = services.imageFromPasteboard(pasteboard);
    if (!image) {
        QApplication::beep();
        GVLog(QStringLiteral("Could not make image out of type: %1").arg(type));
        return nullptr;
    }
    // Accompanying text is taken as a file name: "/tmp/photo.png" names the layer "photo". Without
    // text the name is null and insertCGImage numbers the layer.
    const QString text = pasteboard.stringForType(plainTextType);
    const QString name = text.isEmpty() ? QString() : QFileInfo(text).completeBaseName();
    auto layer = insertCGImage(image, index, name);
    if (!layer) return nullptr;
    const QSizeF size(double(image->width()), double(image->height()));
    QPointF delta;
    const QRectF copiedFrame =
        GVBitmapLayerRectFromString(pasteboard.stringForType(GVBitmapLayerCopyFramePasteboardType));
    const QString copiedFrom = pasteboard.stringForType(GVDocumentSessionIdPasteboardType);
    auto *bitmapDocument = dynamic_cast<GVBitmapLayerDocument *>(doc.get());
    // Stays empty when the document lacks the bitmap interface. The copied id is therefore checked
    // for being non-empty below, or two missing ids would count as the same document.
    const QString sessionUUID = bitmapDocument ? bitmapDocument->documentSessionUUID() : QString();
    auto *canvasServices = dynamic_cast<GVLayerCanvasServices *>(doc->canvas().get());
    const QRectF selection = bitmapDocument && bitmapDocument->canvasSelectionMaskImage()
                                 ? bitmapDocument->canvasSelectionBounds()
                                 : QRectF();
    // The first rule that applies decides: drop point, original place in this document, corner of
    // the selection, (0, 0) for an image of exactly the canvas size, and last the visible middle.
    if (dropPoint) {
        delta = *dropPoint;
    } else if (pasteboard.types().contains(GVBitmapLayerCopyFramePasteboardType) &&
               copiedFrame.intersects(canvas) && !copiedFrom.isEmpty() && copiedFrom == sessionUUID) {
        // Pixels copied from this document go back where they came from.
        delta = copiedFrame.topLeft();
    } else if (selection.width() >= 1 && selection.height() >= 1) {
        delta = selection.topLeft();
    } else if (size == canvas.size()) {
        delta = QPointF(0, 0);
    } else {
        // Centred on the visible middle of the canvas and kept inside it; a larger image aligns its far
        // edges with the canvas's.
        QPointF c = canvasServices ? canvasServices->canvasLocationInCenterOfScrollView() : canvas.center();
        // The canvas may have no usable centre to report; NaN would otherwise pass into the delta.
        if (qIsNaN(c.x()) || qIsNaN(c.y())) c = canvas.center();
        float x = std::floor(float(c.x()) - 0.5f * float(size.width()));
        float y = std::floor(float(c.y()) - 0.5f * float(size.height()));
        // The lower limit comes first so that the upper one has the last word. On an 800 pixel
        // wide canvas, a 200 pixel image centred at 750 goes from 650 back to 600. A 1000 pixel
        // image centred at 400 goes from -100 to 0 and then to -200, so its right edge meets the
        // canvas's.
        x = std::max(x, 0.0f);
        y = std::max(y, 0.0f);
        delta = QPointF(std::min(double(x), canvas.width() - size.width()),
                        std::min(double(y), canvas.height() - size.height()));
    }
    layer->setDrawDelta(delta);
    return layer;
}

// The image is made before the pasteboard is touched, so a failure returns false and leaves the
// earlier contents in place. The crop frame applies only when there is no selection.
bool GVGroupLayer::copyToPasteboard(ns::Pasteboard &pasteboard) {
    const auto doc = document();
    auto *bitmapDocument = dynamic_cast<GVBitmapLayerDocument *>(doc.get());
    const bool selection = bitmapDocument && bitmapDocument->canvasSelectionMaskImage();
    cg::ImageRef image = newCGImageRefFromSelection();
    if (!selection && doc) {
        auto *canvas = dynamic_cast<GVLayerCanvasServices *>(doc->canvas().get());
        const QRectF crop = canvas ? canvas->cropAccessoryFrame() : QRectF();
        // The crop frame and the image count y from opposite edges, so the rectangle is flipped:
        // in an image 600 pixels high, a crop at y = 100 with height 200 has its bottom at 300 and
        // is cut from y = 600 - 300 = 300.
        if (image && !crop.isNull())
            image = cg::Image::createWithImageInRect(
                image,
                QRectF(crop.x(), double(image->height()) - crop.bottom(), crop.width(), crop.height()));
    }
    if (!image) {
        GVLog(QStringLiteral("No image could be created in GVGroupLayer copy:"));
        return false;
    }
    const QVariantMap metadata = bitmapDocument ? bitmapDocument->exifPropertiesForSaving() : QVariantMap();
    const QByteArray tiff = KLImageDataFromImageRefWithType(image, tiffType, metadata);
    QStringList types{tiffType};
    // With a selection the identifier is left out, because a paste prefers it to the TIFF and
    // would insert a copy of the whole group instead of the selected pixels.
    if (!selection) types << GVLayerSessionIdPasteboardTypeUTI;
    // Declaring types starts new pasteboard contents, so it has to come before the data and the
    // string are set.
    pasteboard.declareTypes(types);
    pasteboard.setData(tiff, tiffType);
    if (!selection) pasteboard.setString(sessionId(), GVLayerSessionIdPasteboardTypeUTI);
    return true;
}

void GVGroupLayer::copyAction() {
    copyToPasteboard(ns::Pasteboard::generalPasteboard());
}
