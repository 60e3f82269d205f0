// Coordinates as the user sees them (y running down from the top edge when the preference
// "flippedYAxisPenPosition" is on) and the entry points of the scripting layer: filter presets and the
// export into a folder. The export refuses file names that are not one plain name and folders that
// do not exist, and closes only a document without unsaved changes.

#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVLayer.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Read anew on each call, so a changed preference takes effect at once in the conversions below.
bool flipped() {
    return ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("flippedYAxisPenPosition"));
}

// A local static exists from its first use on, whatever the order of static initialisation;
// returning a reference lets the setter replace the hook.
GVDocument::FilterPresetHook &presetHook() {
    static GVDocument::FilterPresetHook hook;
    return hook;
}

ns::Error automationError(int code, const QString &description) {
    return ns::Error(QStringLiteral("GVDocumentAutomationErrorDomain"), code, description);
}

} // namespace

QRectF GVDocument::convertRectToUserCoordinates(const QRectF &rect) const {
    if (!flipped()) return rect;
    // The flipped y belongs to the rectangle's top edge: on a canvas 100 high, y 10 with height 20
    // gives 70. Applying the conversion twice returns the original rectangle.
    return QRectF(rect.x(), canvasSize_.height() - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPointF GVDocument::convertPointToUserCoordinates(QPointF point) const {
    if (!flipped()) return point;
    return QPointF(point.x(), canvasSize_.height() - point.y());
}

std::shared_ptr<const ci::CIVector>
GVDocument::convertVectorToUserCoordinates(const std::shared_ptr<const ci::CIVector> &vector) const {
    if (!flipped() || !vector) return vector;
    QVector<double> values = vector->values();
    // Only the second component is mirrored, as the y of a point; the others are copied, and a
    // vector with fewer than two values keeps its values. The original is const and shared, so a
    // new vector is built.
    if (values.size() > 1) values[1] = canvasSize_.height() - values[1];
    return std::make_shared<const ci::CIVector>(values);
}

double GVDocument::convertYOffsetToUserCoordinates(double offset) const {
    // An offset is a distance, so only its direction turns and the canvas height plays no part.
    return flipped() ? -offset : offset;
}

void GVDocument::scaleImageToSizeAutomator(double pixels) {
    // The longer side is set to the given pixels; a square canvas goes by its width.
    if (canvasSize_.height() > canvasSize_.width())
        scaleImageToHeight(pixels);
    else
        scaleImageToWidth(pixels);
}

void GVDocument::scaleAutomatorCommand(const QVariantMap &options) {
    const double amount = options.value(QStringLiteral("scaleAmount")).toDouble();
    // A missing tag reads as 0 and so scales the longer side.
    const qint64 tag = options.value(QStringLiteral("scaleTag")).toLongLong();
    switch (tag) {
    case 0:
        scaleImageToSizeAutomator(amount);
        break;
    case 1:
        // The amount is a percentage here, so 50 is passed on as 0.5.
        scaleImageWithPercentage(amount / 100);
        break;
    case 2:
        scaleImageToWidth(amount);
        break;
    case 3:
        scaleImageToHeight(amount);
        break;
    default:
        GVLog(QStringLiteral("Unknown scale tag: %1").arg(tag));
    }
}

void GVDocument::setFilterPresetLookupHook(FilterPresetHook hook) {
    presetHook() = std::move(hook);
}

void GVDocument::automatorCallFilterPreset(const QString &name) {
    const QString trimmed = name.trimmed();
    // The hook gets the trimmed name and answers whether it handled the preset; without a hook, or
    // when it returns false, the panel names the preset.
    if (presetHook() && presetHook()(*this, trimmed)) return;
    GVRunAlertPanel(KLLocalizedString("Preset Not Found"),
                    KLLocalizedString("The preset “%1” was not found.").arg(trimmed));
}

bool GVDocument::exportAutomator(const QVariantMap &options, ns::Error *error) {
    // The folder: a path, or a stored path record under "bookmarkData".
    QString folder = options.value(QStringLiteral("folderPath")).toString();
    if (folder.isEmpty()) {
        if (!options.contains(QStringLiteral("bookmarkData"))) {
            GVLog(QStringLiteral("Missing bookmarkData in export options: %1")
                      .arg(QVariant(options).toString()));
            return ns::fail(error, automationError(1, QStringLiteral("The export options name no folder")));
        }
        // The record is the path itself in UTF-8; folderPath wins when both are given.
        folder = QString::fromUtf8(options.value(QStringLiteral("bookmarkData")).toByteArray());
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return ns::fail(
            error, automationError(2, QStringLiteral("The export folder “%1” does not exist").arg(folder)));
    const QString fileName = options.value(QStringLiteral("fileName")).toString();
    // Path separators, the two dot names for folders and a null character are refused, so that a
    // name such as ../a.png does not lead out of the folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName == QLatin1String(".") || fileName == QLatin1String("..") || fileName.contains(QChar(0)))
        return ns::fail(
            error,
            automationError(3, QStringLiteral("“%1” is not a file name inside the folder").arg(fileName)));
    const QString path = QDir(folder).filePath(fileName);
    const QString type = options.value(QStringLiteral("uti"), io::kTypePNG).toString();
    const QVariantMap writerOptions{
        {io::kDestinationLossyCompressionQuality, options.value(QStringLiteral("compressionQuality"), 1)}};
    bool ok = false;
    if (type == QLatin1String("com.adobe.photoshop-image")) {
        ok = writePSDToURL(path, error);
    } else if (type == io::kTypePDF) {
        ok = writePDFToURL(path, error);
    } else {
        cg::ImageRef image;
        if (options.value(QStringLiteral("CMYK")).toBool()) {
            // If no context can be made the image stays null, and the test below turns that into
            // error 4.
            if (auto context = newCMKYContextRefUsingVisibleLayers()) image = context->createImage();
        } else {
            image = newCGImage();
        }
        ok = image && GVWriteCGImageToFileWithUTIAndOptions(image, path, type, writerOptions);
        if (!ok) ns::fail(error, automationError(4, QStringLiteral("Could not write %1").arg(path)));
    }
    // The file is already written here, so code 5 reports only that the document was left open,
    // not that the export failed.
    if (ok && options.value(QStringLiteral("closeWhenFinished")).toBool()) {
        if (isDocumentEdited())
            return ns::fail(
                error, automationError(5, QStringLiteral("The image has unsaved changes and stays open")));
        close();
    }
    return ok;
}
