// Smart layers: a layer that writes itself as image files into a folder, in the types its file names
// give and at the scales it lists, cut to its export frame (current form) or to its rendered pixels
// (older, name-based form). The settings change only through their undoable setter. Whatever a name
// holds, every file lands inside the chosen folder.

#include "cg/BitmapContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerFileServices.h"
#include "ns/TypeIdentifier.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTransform>
#include <cmath>

namespace {

// Writes a layer to disk as one image per requested scale. A layer qualifies through its settings
// map or through its own name; smartLayerExportToURLDirectory takes the settings form when export
// is switched on or the drawing context forces it, and otherwise hands over to the name-based
// form. Both forms render the layer at a scale k, choose a crop rectangle in y-up pixels of that
// rendering, cut it out and pass the image to the installed file services. The scale k is relative
// to the size the layer was drawn at, which an "@Nx" suffix in the name declares.
const QString exportKey = QStringLiteral("export");
const QString nameKey = QStringLiteral("name");
const QString qualityKey = QStringLiteral("quality");
const QString resolutionsKey = QStringLiteral("resolutions");
const QString frameKey = QStringLiteral("frame");

// N (1 to 29) when the stem ends with "@Nx", else 0.
int scaleSuffixOf(const QString &stem) {
    // The "@" belongs to the tested ending, so "icon@12x" does not match "@2x" and gives 12, while
    // "icon@30x" matches nothing and gives 0.
    for (int n = 1; n <= 29; ++n)
        if (stem.endsWith(QStringLiteral("@%1x").arg(n))) return n;
    return 0;
}

// Cuts at the last dot only: "a.b.png" gives "a.b", and a name without a dot comes back whole.
QString stemOf(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString extensionOf(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The type a file name declares, else PNG (the extension then becomes "png").
QString typeForName(QString &extension) {
    const QString type = ns::TypeIdentifier::typeWithFilenameExtension(extension);
    if (type.isEmpty() || !ns::TypeIdentifier::isDeclared(type) || ns::TypeIdentifier::isDynamic(type)) {
        GVLog(QStringLiteral("Unknown image extension type: '%1'. Switching to PNG.").arg(extension));
        // The parameter is a reference, so the caller sees "png" as well and can build a file name
        // that agrees with the type returned here.
        extension = QStringLiteral("png");
        return io::kTypePNG;
    }
    return type;
}

// The image of the context cut to the canvas rectangle (y-up pixels of the context), or nullptr.
cg::ImageRef cropToCanvasRect(const cg::BitmapContextRef &context, const QRectF &rect) {
    if (!context) return nullptr;
    const QRectF extent(0, 0, double(context->width()), double(context->height()));
    // Clipping first keeps the cut within existing pixels; a rectangle wholly outside the context
    // ends as nullptr, and the exporters then write no file for that scale.
    const QRectF cut = rect.intersected(extent);
    if (cut.isEmpty()) return nullptr;
    return cg::Image::createWithImageInRect(context->createImage(), KLFlipRectInRect(cut, extent));
}

// The bounds of the pixels that are not fully transparent, in y-up pixels; empty when none is.
QRectF opaqueBoundsOf(const cg::BitmapContextRef &context) {
    // The fixed format puts alpha in the fourth byte of each pixel, which the scan below relies on
    // whatever the depth of the context. The context itself must not be null.
    const QImage image = context->createImage()->toQImage(QImage::Format_RGBA8888_Premultiplied);
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[4 * x + 3]) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    }
    // maxX is still -1 when no pixel has alpha. Otherwise the limits are inclusive, hence the + 1:
    // in an image 10 high with opaque rows 2 to 4 from the top, y becomes 10 - 1 - 4 = 5 and the
    // height 4 + 1 - 2 = 3.
    if (maxX < 0) return QRectF();
    // Rows of the image run from the top.
    return QRectF(minX, image.height() - 1 - maxY, maxX + 1 - minX, maxY + 1 - minY);
}

} // namespace

void GVLayer::setSmartLayerExportSettings(const QVariantMap &settings) {
    if (settings == smartLayerExportSettings_) return;
    const QVariantMap old = smartLayerExportSettings_;
    // Undo runs this same setter, which registers the value it replaces in turn, and that gives
    // redo. The old map has to be copied before the assignment below.
    registerUndo([old](GVLayer &layer) { layer.setSmartLayerExportSettings(old); });
    smartLayerExportSettings_ = settings;
    dirty_ = true;
    didChange();
}

void GVLayer::rotateSmartLayerExportFrameBy(double angle) {
    if (!smartLayerExportSettings_.contains(frameKey) || std::abs(angle) <= 1e-6) return;
    const QRectF canvas = document_ ? document_->canvasBounds() : QRectF();
    const QPointF centre = canvas.center();
    QTransform turn;
    // QTransform applies the last added step to a point first: move the centre to the origin, turn
    // by the angle in degrees, move back.
    turn.translate(centre.x(), centre.y());
    turn.rotate(angle);
    turn.translate(-centre.x(), -centre.y());
    // mapRect returns the upright rectangle around the turned corners, so the frame stays
    // axis-aligned at angles that are not quarter turns.
    setSmartExportFrame(turn.mapRect(smartExportFrame()));
}

// Looks only at the very end of the name and respects case: "icon.png" counts, "icon.PNG" and
// "icon.png copy" do not. For a comma-separated list the last entry decides.
bool GVLayer::isSmartLayerName(const QString &name) {
    static const char *const extensions[] = {".png",  ".ico", ".jpeg", ".jpg", ".jxl",
                                             ".tiff", ".tif", ".webp", ".gif"};
    for (const char *extension : extensions)
        if (name.endsWith(QLatin1String(extension), Qt::CaseSensitive)) return true;
    return false;
}

bool GVLayer::isSmartLayer() const {
    return smartLayerExportSettings_.value(exportKey).toBool() || isSmartLayerName(layerName_);
}

QList<double> GVLayer::smartExportResolutions() const {
    QList<double> resolutions;
    for (const QVariant &value : smartLayerExportSettings_.value(resolutionsKey).toList())
        resolutions << value.toDouble();
    QString name = smartLayerExportSettings_.value(nameKey).toString();
    // The layer's own name stands in only when the settings hold no name key; a stored empty name
    // adds no scale.
    if (!smartLayerExportSettings_.contains(nameKey)) name = layerName_;
    if (!name.isEmpty())
        if (const int n = scaleSuffixOf(stemOf(name)); n > 0 && !resolutions.contains(double(n)))
            resolutions << double(n);
    if (resolutions.isEmpty()) resolutions << 1.0;
    return resolutions;
}

std::shared_ptr<GVLayer> GVLayer::smartExportBackgroundLayer() const {
    const QString backgroundName = QStringLiteral("@background");
    // Searches from the innermost group outwards, so the nearest "@background" wins over one
    // further out. The layer itself is skipped, or it could be drawn beneath itself.
    for (auto group = parentGroup(); group; group = group->parentGroup())
        for (const auto &sibling : group->layers())
            if (sibling && sibling.get() != this && sibling->layerName() == backgroundName) return sibling;
    return nullptr;
}

QString GVLayer::smartExportFileName(const QString &name) const {
    QString result = name;
    const QString filePath = document_ ? document_->filePath() : QString();
    // A document without a path has no name to offer, so the file name placeholders then stay in
    // the text as they are.
    if (!filePath.isEmpty()) {
        const QString file = QFileInfo(filePath).completeBaseName();
        result.replace(QStringLiteral("$filename$"), file);
        result.replace(QStringLiteral("$fileName$"), file);
    }
    const QString layer = stemOf(layerName_);
    result.replace(QStringLiteral("$layername$"), layer);
    result.replace(QStringLiteral("$layerName$"), layer);
    // Cleaning comes last so that text brought in from the document and layer names passes through
    // it too.
    return GVSafeFileName(result);
}

void GVLayer::smartLayerExportToURLDirectory(const QString &directory) {
    const std::shared_ptr<GVLayer> background = smartExportBackgroundLayer();
    const auto current = GVDrawingContext::currentContext();
    const bool forced = current && current->forceSmartLayerExport();
    if (smartLayerExportSettings_.isEmpty() ||
        (!smartLayerExportSettings_.value(exportKey).toBool() && !forced)) {
        smartLayerExportToURLDirectoryLegacy(directory);
        return;
    }
    const QString name = smartLayerExportSettings_.value(nameKey).toString().trimmed();
    if (name.isEmpty()) {
        GVLog(QStringLiteral("Missing smart layer export name for %1").arg(description()));
        return;
    }
    QString stem = stemOf(name);
    double nameScale = 1;
    if (const int n = scaleSuffixOf(stem); n > 0) {
        stem.chop(QStringLiteral("@%1x").arg(n).size());
        nameScale = n;
    }
    QString extension = extensionOf(name);
    const QString type = typeForName(extension);
    const QVariantMap options{{io::kDestinationLossyCompressionQuality,
                               smartLayerExportSettings_.value(qualityKey, 1.0).toDouble()}};
    // A layer without a frame exports the whole canvas.
    const QRectF frame = smartLayerExportSettings_.contains(frameKey)
                             ? smartExportFrame()
                             : (document_ ? document_->canvasBounds() : QRectF());
    for (const double resolution : smartExportResolutions()) {
        const long whole = long(resolution);
        const QString fileName = stem + (whole >= 2 ? QStringLiteral("@%1x").arg(whole) : QString()) +
                                 QLatin1Char('.') + extension;
        const double k = double(float(resolution) / float(nameScale));
        cg::BitmapContextRef rendered = newCGContextRenderedAtScale(k);
        if (!rendered) continue;
        // The frame is in canvas units and has to follow the rendering scale. The minimum of one
        // pixel below keeps a frame that shrinks to nothing from being dropped as empty.
        QRectF crop =
            GVIntegralRect(QRectF(frame.x() * k, frame.y() * k, frame.width() * k, frame.height() * k));
        crop.setWidth(std::max(1.0, crop.width()));
        crop.setHeight(std::max(1.0, crop.height()));
        // The background is rendered at the same k so that both pictures line up, and the layer is
        // drawn over it before cropping. If it cannot be rendered, the layer is exported alone.
        if (background)
            if (cg::BitmapContextRef under = background->newCGContextRenderedAtScale(k)) {
                const QRectF all(0, 0, double(under->width()), double(under->height()));
                under->drawImage(all, rendered->createImage());
                rendered = under;
            }
        const cg::ImageRef image = cropToCanvasRect(rendered, crop);
        if (!image) continue;
        const QString path = QDir(directory).filePath(smartExportFileName(fileName));
        GVInstalledLayerFileServices().writeImage(image, path, type, options);
    }
}

void GVLayer::smartLayerExportToURLDirectoryLegacy(const QString &directory) {
    if (!isSmartLayer()) return;
    const QStringList names = layerName_.split(QLatin1Char(','));
    const QString first = names.value(0);
    const int base = first.contains(QLatin1String("@3x."))   ? 3
                     : first.contains(QLatin1String("@2x.")) ? 2
                                                             : 1;
    QRectF legacyFrame;
    const bool hasLegacyFrame = getSmartExportFrame(&legacyFrame);
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) continue;
        const bool two = name.contains(QLatin1String("@2x.")), three = name.contains(QLatin1String("@3x."));
        double k = 1;
        if (base == 1)
            k = three ? 3 : two ? 2 : 1;
        else if (base == 2)
            k = three ? 1.5 : two ? 1 : 0.5;
        else
            k = three ? 1 : two ? 2.0 / 3.0 : 1.0 / 3.0;
        QString extension = extensionOf(name);
        const QString type = typeForName(extension);
        // The two extensions differ only when typeForName fell back to PNG; "icon.xyz" is then
        // written as "icon.png". Otherwise the name is kept whole, including its "@2x".
        const QString fileName =
            extensionOf(name) == extension ? name : stemOf(name) + QStringLiteral(".png");
        cg::BitmapContextRef rendered = newCGContextRenderedAtScale(k);
        if (!rendered) continue;
        // Without a frame the crop is measured on this very rendering, so it is already in scaled
        // pixels and must not be multiplied by k.
        QRectF crop = hasLegacyFrame
                          ? GVIntegralRect(QRectF(legacyFrame.x() * k, legacyFrame.y() * k,
                                                  legacyFrame.width() * k, legacyFrame.height() * k))
                          : opaqueBoundsOf(rendered);
        // Reached for a layer with no visible pixel, among others; no file is written for that
        // name, and the remaining names still get their turn.
        if (crop.isEmpty()) continue;
        const cg::ImageRef image = cropToCanvasRect(rendered, crop);
        if (!image) continue;
        GVInstalledLayerFileServices().writeImage(
            image, QDir(directory).filePath(smartExportFileName(fileName)), type, {});
    }
}
