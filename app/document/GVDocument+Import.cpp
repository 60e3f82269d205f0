// Import of other image formats into a document: one bitmap layer per frame or page.

#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "document/GVPSDEntry.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>

namespace {

// Frames beyond this count are not read; sides beyond the bitmap limit are refused.
constexpr size_t kMaximumFrames = 4096;

// Both ends are allowed; a side of zero is refused, so an empty frame never becomes a layer.
bool validSide(size_t side) {
    return side >= 1 && side <= cg::kMaximumBitmapDimension;
}

} // namespace

// Takes depth, colour space, resolution and metadata from frame 0, then adds the remaining frames
// as layers. The failure returns all come before the first member is assigned, so a refused file
// leaves the document as it was. The base group must already exist.
bool GVDocument::loadBitmapDocument(const QByteArray &data, ns::Error *error) {
    // The decoder's own words when it has some, else what is known.
    auto fail = [error](const ns::Error &status, const QString &fallback) {
        // The error pointer may be null; the result is false either way.
        if (error)
            *error = status.description().trimmed().isEmpty()
                         ? ns::Error(QStringLiteral("Orvia"), 7, fallback)
                         : status;
        return false;
    };
    auto source = io::ImageSource::createWithData(data);
    if (!source || source->count() == 0) {
        GVLog(QStringLiteral("Could not turn the file into an image"));
        // An empty type means the format was not recognised; a known type without frames counts as
        // a decoding failure.
        return fail(source ? source->status() : ns::Error(),
                    source && source->type().isEmpty()
                        ? QStringLiteral("The file is not an image of a known type.")
                        : QStringLiteral("The image data could not be decoded."));
    }
    QVariantMap properties = source->copyPropertiesAtIndex(0);
    // Copied before the orientation and tile tags are stripped below, so the first layer keeps the
    // frame's properties as they were read.
    const QVariantMap frameProperties = properties;
    const QString model = properties.value(io::kPropertyColorModel).toString();
    if (model == io::kColorModelCMYK)
        GVLog(QStringLiteral(
            "CMYK Image: The image you are opening up is a CMYK image.  Saving the file will convert it "
            "to RGB."));
    else if (model == io::kColorModelGray)
        GVLog(QStringLiteral(
            "Gray Image: The image you are opening up is using the Gray color model.  Saving the file "
            "will convert it to RGB."));

    ns::Error decodeError;
    cg::ImageRef image = source->createImageAtIndex(0, &decodeError);
    if (!image) {
        GVLog(QStringLiteral("Could not create an image from CGImageSourceCreateImageAtIndex of type %1")
                  .arg(fileType()));
        // Looks for a reason in three places: the decoder's error, then the source's status, then
        // the fixed text.
        return fail(decodeError.description().isEmpty() ? source->status() : decodeError,
                    QStringLiteral("The image data could not be decoded."));
    }
    if (!validSide(image->width()) || !validSide(image->height()))
        return fail({}, QStringLiteral("The image is too large to open."));
    // Must come before the upright copy is made, which is given this mode. Other depths leave the
    // mode unchanged.
    if (image->bitsPerComponent() == 16) bitDepthMode_ = 1;
    if (image->bitsPerComponent() == 32) bitDepthMode_ = 2;

    cg::ColorSpaceRef working = image->colorSpace();
    // Remembers the file's own colour space even when the checks below choose another one to work
    // in.
    if (working) originalColorProfile_ = working;
    // A picture without a named profile is treated as sRGB. After this line the working space is
    // not null, which the next test relies on.
    if (!properties.contains(io::kPropertyProfileName) || !working) working = cg::ColorSpace::sRGB();
    // The document works in three-component RGB, so indexed, gray and CMYK pictures, and spaces
    // that cannot be rendered to, are replaced by sRGB.
    if (properties.value(io::kPropertyIsIndexed).toBool() || model == io::kColorModelGray ||
        model == io::kColorModelCMYK || working->numberOfComponents() != 3 || !working->supportsOutput())
        working = cg::ColorSpace::sRGB();
    // A three-component PQ space can pass the test above; it is swapped for Display P3 here.
    if (working->isPQBased()) working = cg::ColorSpace::displayP3();
    colorSpace_ = working;

    // Gets the properties while they still hold the orientation. If no upright copy comes back,
    // the decoded image is used as it is.
    const cg::ImageRef upright =
        GVCreateFixOrientationForCGImage(image, properties, bitDepthMode_, colorSpace_);
    if (upright) image = upright;
    // The orientation has been dealt with above, so both copies of the tag go; otherwise the
    // picture could be turned a second time.
    properties.remove(io::kPropertyOrientation);
    QVariantMap tiff = properties.value(io::kPropertyTIFFDictionary).toMap();
    tiff.remove(io::kPropertyTIFFOrientation);
    // Tile sizes describe how the source file was stored, not the picture.
    tiff.remove(QStringLiteral("TileWidth"));
    tiff.remove(QStringLiteral("TileLength"));
    // Put back only if the file had this dictionary, so that no empty one is added.
    if (properties.contains(io::kPropertyTIFFDictionary))
        properties.insert(io::kPropertyTIFFDictionary, tiff);
    exifDictionary_ = properties;

    if (properties.contains(io::kPropertyDPIWidth) && properties.contains(io::kPropertyDPIHeight)) {
        const float x = properties.value(io::kPropertyDPIWidth).toFloat();
        const float y = properties.value(io::kPropertyDPIHeight).toFloat();
        // One unusable value discards both: 0 by 300 becomes 72 by 72, while 300 by 150 is kept
        // with its unequal axes.
        dpi_ = (x <= 1e-7f || y <= 1e-7f || !std::isfinite(x) || !std::isfinite(y)) ? QSizeF(72, 72)
                                                                                    : QSizeF(x, y);
    }
    // Read after the upright step, so a 4000 by 3000 picture that needed a quarter turn gives a
    // 3000 by 4000 canvas.
    canvasSize_ = QSizeF(image->width(), image->height());

    const QString baseName =
        filePath().isEmpty() ? QStringLiteral("Untitled") : QFileInfo(filePath()).completeBaseName();
    auto first = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
    first->setLayerName(baseName);
    first->setImageIOFrameProperties(frameProperties);
    baseGroup_->addLayer(first);

    // The canvas grows to the largest width and the largest height, taken separately: frames of
    // 100 by 80 and 60 by 120 give 100 by 120. Frames are placed at the origin and are not scaled.
    double width = canvasSize_.width(), height = canvasSize_.height();
    // The limit includes frame 0, so at most 4095 further layers are added.
    const size_t count = std::min(source->count(), kMaximumFrames);
    for (size_t i = 1; i < count; ++i) {
        cg::ImageRef frame = source->createImageAtIndex(i);
        // A bad later frame is skipped rather than failing the whole import, unlike frame 0.
        if (!frame || !validSide(frame->width()) || !validSide(frame->height())) continue;
        width = std::max(width, double(frame->width()));
        height = std::max(height, double(frame->height()));
        auto layer = GVBitmapLayer::layerWithImage(frame, QPointF(0, 0), sharedDocument());
        // Numbered by position in the file, counting from one: the third frame is called "name 3"
        // even if the second was skipped. The first layer has the bare name.
        layer->setLayerName(QStringLiteral("%1 %2").arg(baseName).arg(i + 1));
        layer->setImageIOFrameProperties(source->copyPropertiesAtIndex(i));
        baseGroup_->addLayer(layer);
    }
    canvasSize_ = QSizeF(width, height);
    // Loading is not an edit, so the new layers start out unmodified.
    for (const auto &layer : baseGroup_->layers())
        layer->setDirty(false);
    return true;
}

// Decodes one picture into one layer. Returns false before touching the document when decoding
// fails.
bool GVDocument::loadWebPDocument(const QByteArray &data) {
    QVariantMap properties;
    cg::ImageRef image =
        GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(data, &properties, io::kTypeWebP);
    if (!image) return false;
    // A missing colour space, or one that cannot be rendered to, is replaced by sRGB.
    if (!image->colorSpace() || !image->colorSpace()->supportsOutput()) {
        colorSpace_ = cg::ColorSpace::sRGB();
    } else {
        colorSpace_ = image->colorSpace();
    }
    // Set from the space chosen above, so after the fallback this too is sRGB, whereas
    // loadBitmapDocument keeps the file's own space.
    originalColorProfile_ = colorSpace_;
    canvasSize_ = QSizeF(image->width(), image->height());
    const QString baseName =
        filePath().isEmpty() ? QStringLiteral("Untitled") : QFileInfo(filePath()).completeBaseName();
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
    layer->setLayerName(baseName);
    baseGroup_->addLayer(layer);
    // Without a file path there is no name or folder to propose for saving.
    if (!filePath().isEmpty()) {
        proposedSaveFileName_ = baseName;
        proposedSaveDirectoryURL_ = QUrl::fromLocalFile(QFileInfo(filePath()).absolutePath());
    }
    return true;
}

// Tries the layered reader first and falls back to the merged picture when it yields nothing. The
// return value decides success: the error may be filled in although the flat load then succeeds.
bool GVDocument::loadPSDDocument(const QByteArray &data, const QString &path, ns::Error *error) {
    // A path passed in wins over the document's own.
    const QString filePathOrGiven = path.isEmpty() ? filePath() : path;
    if (!filePathOrGiven.isEmpty()) {
        proposedSaveFileName_ = QFileInfo(filePathOrGiven).completeBaseName();
        proposedSaveDirectoryURL_ = QUrl::fromLocalFile(QFileInfo(filePathOrGiven).absolutePath());
        // The document is not the file (a save writes a new one), but its window shows the file's name.
        setDisplayName(QFileInfo(filePathOrGiven).fileName());
    }
    // Asked only while Alt is held, and only in a widget application, since a message box cannot
    // be shown under a plain QGuiApplication.
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier) &&
        qobject_cast<QApplication *>(qApp)) {
        QMessageBox box;
        box.setText(QStringLiteral("Load \u201c%1\u201d with Layers?").arg(displayName()));
        box.setInformativeText(QStringLiteral(
            "Would you like Orvia to open up this PSD with multiple layers, or a single layer?"));
        QPushButton *multiple = box.addButton(QStringLiteral("Multiple Layers"), QMessageBox::AcceptRole);
        QPushButton *single = box.addButton(QStringLiteral("Single Layer"), QMessageBox::RejectRole);
        box.setDefaultButton(multiple);
        box.exec();
        // Escape also lands here, because Single Layer is the only button with the reject role;
        // Return picks the default, Multiple Layers.
        if (box.clickedButton() == single) return loadFlatPSDDocument(data);
    }

    // The reader is reached through an installed entry whose functions may be unset; an unset one
    // acts like a failed read.
    const GVPSDEntry &entry = GVInstalledPSDEntry();
    ns::Error readError;
    const std::shared_ptr<GVPSDDocumentRecord> psd = entry.read ? entry.read(data, &readError) : nullptr;
    if (psd) {
        colorSpace_ = psd->colorSpace();
        originalColorProfile_ = colorSpace_;
        // 16 bits give mode 1, 32 bits mode 2, and other depths mode 0.
        bitDepthMode_ = psd->depth() == 16 ? 1 : psd->depth() == 32 ? 2 : 0;
        canvasSize_ = QSizeF(psd->width(), psd->height());
        // The record has a single resolution, used for both axes.
        dpi_ = QSizeF(psd->dpi(), psd->dpi());
        // The file's root group is loaded into the existing base group instead of being added as a
        // group inside it.
        if (auto root = psd->baseLayerGroupRecord()) baseGroup_->loadPSDLayer(*root);
        for (const auto &layer : baseGroup_->layers())
            layer->setDirty(false);
        return true;
    }
    if (error) {
        // A reader that failed without giving a reason still leaves the caller with an error to
        // show.
        if (readError.isNull())
            readError =
                ns::Error(QStringLiteral("8BPS"), 1, QStringLiteral("The PSD file could not be read."));
        GVLog(QStringLiteral("Error reading PSD: %1").arg(readError.localizedDescription()));
        // The canvas shows its notice once it exists; until then the log line stands for it.
        GVLog(
            QStringLiteral("Unable to load layers from PSD file: %1").arg(readError.localizedDescription()));
        *error = readError;
    }
    return loadFlatPSDDocument(data);
}

// The file's merged composite as one layer, for a PSD whose layers cannot be read.
bool GVDocument::loadFlatPSDDocument(const QByteArray &data) {
    const GVPSDEntry &entry = GVInstalledPSDEntry();
    const cg::ImageRef image = entry.readComposite ? entry.readComposite(data, nullptr) : nullptr;
    // Without a composite, the general image decoder gets a try at the same data.
    if (!image) return loadBitmapDocument(data);
    // A gray or CMYK composite, or one without a colour space, leaves the document in sRGB.
    colorSpace_ = image->colorSpace() && image->colorSpace()->numberOfComponents() == 3
                      ? image->colorSpace()
                      : cg::ColorSpace::sRGB();
    originalColorProfile_ = colorSpace_;
    bitDepthMode_ = image->bitsPerComponent() == 16 ? 1 : 0;
    canvasSize_ = QSizeF(image->width(), image->height());
    const QString baseName =
        filePath().isEmpty() ? QStringLiteral("Untitled") : QFileInfo(filePath()).completeBaseName();
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
    layer->setLayerName(baseName);
    baseGroup_->addLayer(layer);
    layer->setDirty(false);
    return true;
}

// Loads page 1 at 72 pixels per inch, one pixel per PDF point, and passes an invalid colour for no
// background.
bool GVDocument::loadPDFDocument(const QByteArray &data) {
    return loadPDFDocument(data, 1, 72, QColor());
}

// Renders one page into a single layer. The document's colour space must be set beforehand, as it
// is an input here and not taken from the file.
bool GVDocument::loadPDFDocument(const QByteArray &data, int pageNumber, double resolution,
                                 const QColor &background) {
    // Rendered straight into the document's space: the layer takes the pixels without a converted copy.
    const cg::ImageRef image =
        GVCreateCGImageFromPDFData(data, pageNumber, resolution, background, colorSpace_);
    // Canvas size, resolution and layers are still untouched at this point.
    if (!image) {
        GVLog(QStringLiteral("Could not create PDF file in loadPDFDocument:(NSData*)data"));
        return false;
    }
    canvasSize_ = QSizeF(image->width(), image->height());
    // Storing the rendering resolution keeps the physical size: doubling it doubles the pixels per
    // inch as well as the pixels.
    dpi_ = QSizeF(resolution, resolution);
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
    layer->setLayerName(QStringLiteral("Background"));
    baseGroup_->addLayer(layer);
    return true;
}
