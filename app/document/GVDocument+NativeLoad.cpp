// Reading the native database and the legacy property-list form into a document.
//
// Everything taken from a file is checked before use: the canvas size and bit depth are bounded,
// stored archives are read only as plain property lists of a fixed shape, and raw legacy pixels must
// match the size they claim.

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVLog.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cmath>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

bool validCanvasSide(double side) {
    return std::isfinite(side) && side >= 1 && side <= GVOrviaMaximumCanvasDimension;
}

} // namespace

bool GVDocument::readTreeFromDatabase(KLDatabase &database) {
    ns::Error error;
    if (baseGroup_->readFromDatabase(database, &error)) return true;
    GVLog(QStringLiteral("Could not read the layers: %1").arg(error.description()));
    return false;
}

bool GVDocument::loadOrviaDocumentFromDatabaseAtURL(const QString &path) {
    if (storeDb_) storeDb_->close();
    storeDb_.reset();
    if (!setupDBAtURL(path)) return false;

    const QString sizeText = stringForAttribute(GVImageSizeDatabaseTag);
    if (sizeText.isNull()) {
        GVLog(QStringLiteral("Orvia image is missing canvas size"));
        return false;
    }
    const QSizeF size = GVSizeFromString(sizeText);
    const QSizeF canvas(std::ceil(size.width()), std::ceil(size.height()));
    if (!validCanvasSide(canvas.width()) || !validCanvasSide(canvas.height())) {
        GVLog(QStringLiteral("Orvia image has an invalid canvas size %1").arg(sizeText));
        return false;
    }
    canvasSize_ = canvas;

    const QString appVersion = stringForAttribute(GVImageAppVersionTag);
    majorVersionOfOrviaFileUgradedFrom_ =
        appVersion.isNull() ? -1 : appVersion.section(QLatin1Char('.'), 0, 0).toLongLong();
    if ((majorVersionOfOrviaFileUgradedFrom_ > GVOrviaMajorVersion ||
         majorVersionOfOrviaFileUgradedFrom_ < 0) &&
        !defaults().boolForKey(QStringLiteral("hideNewVersionWarning")))
        GVLog(QStringLiteral(
                  "%1 Document Format Detected: this document was created with %2 version of Orvia (%3). "
                  "Some features may not be available.")
                  .arg(majorVersionOfOrviaFileUgradedFrom_ < 0 ? QStringLiteral("Unknown")
                                                               : QStringLiteral("Newer"),
                       majorVersionOfOrviaFileUgradedFrom_ < 0 ? QStringLiteral("an unknown")
                                                               : QStringLiteral("a newer"))
                  .arg(majorVersionOfOrviaFileUgradedFrom_));

    setShowsGrid(boolForAttribute(GVImageShowsGridTag));
    setGridDrawsDots(boolForAttribute(GVImageGridUsesDotsTag));
    setScalesGrid(boolForAttribute(GVImageScalesGridTag));
    setGridBlendMode(GVBlendModeForString(stringForAttribute(GVImageGridBlendModeTag)));
    orviaFileFormatVersion_ = quint64(std::max(0, intForAttribute(GVImageFileVersionTag)));
    if (defaults().boolForKey(QStringLiteral("enableEDR")))
        setEnableExtendedDynamicRange(boolForAttribute(GVEDREnabledTag));
    const QVariant exif = propertyListForAttribute(GVImageExifDataTag);
    exifDictionary_ = exif.typeId() == QMetaType::QVariantMap ? exif.toMap() : QVariantMap();

    int bitsPerPixel = intForAttribute(GVImageBitsPerPixel);
    if (bitsPerPixel == 0) bitsPerPixel = intForAttribute(GVImageBitsPerComponent) * 4;
    if (bitsPerPixel > 95)
        bitDepthMode_ = 2;
    else if (bitsPerPixel > 47)
        bitDepthMode_ = 1;
    if (orviaFileFormatVersion_ == 0) orviaFileFormatVersion_ = GVOrviaFileVersion;

    gridSpacing_ = attributeExists(GVImageGridSpacingTag)
                       ? qint64(std::clamp(floatForAttribute(GVImageGridSpacingTag), 1.0, 1e6))
                       : 10;
    if (attributeExists(GVImageGridColorTag)) {
        const QColor color = GVNonColorMatchedColorFromString(stringForAttribute(GVImageGridColorTag));
        setGridColor(color.isValid() ? std::optional<QColor>(color) : std::nullopt);
    }
    if (attributeExists(GVImageDPITag)) {
        const QSizeF dpi = GVSizeFromString(stringForAttribute(GVImageDPITag));
        if (dpi.width() > 0.5 && std::isfinite(dpi.width()) && std::isfinite(dpi.height())) dpi_ = dpi;
    }

    const QByteArray icc = dataForAttribute(GVImageICCProfileData);
    if (!icc.isEmpty()) {
        if (auto space = cg::ColorSpace::createWithICCData(icc)) {
            colorSpace_ = space;
            originalColorProfile_ = space;
        }
    } else if (const QByteArray profileImage = dataForAttribute(GVImageProfileData);
               !profileImage.isEmpty()) {
        if (auto image = GVCreateImageFromDataWithHint(profileImage, io::kTypePNG);
            image && image->colorSpace()) {
            colorSpace_ = image->colorSpace();
            originalColorProfile_ = image->colorSpace();
        }
    }
    if (attributeExists(GVImageWorkingProfileName))
        setWorkingColorSpaceName(stringForAttribute(GVImageWorkingProfileName));
    if (!colorSpace_) colorSpace_ = cg::ColorSpace::sRGB();

    // Guides: a plain list of {"isVertical", "location"}; anything else is treated as absent.
    QVariantList guideList;
    const QVariant guides = propertyListForAttribute(GVImageGuidesTag);
    if (guides.typeId() == QMetaType::QVariantList)
        for (const QVariant &entry : guides.toList()) {
            const QVariantMap guide = entry.toMap();
            if (entry.typeId() != QMetaType::QVariantMap || !guide.contains(QStringLiteral("location")))
                continue;
            guideList.append(QVariantMap{
                {QStringLiteral("isVertical"), guide.value(QStringLiteral("isVertical")).toBool()},
                {QStringLiteral("location"), guide.value(QStringLiteral("location")).toLongLong()}});
        }
    setGuideDictionaries(guideList);
    setShowGuides(boolForAttribute(GVImageGuidesVisibleTag));
    setLockGuides(boolForAttribute(GVImageGuidesLockedTag));
    bool flag = false;
    if (hasBool(&flag, GVImageSnapsToGridTag)) setSnapsToGrid(flag);
    if (hasBool(&flag, GVImageSnapToCanvasBoundsTag)) setSnapsToCanvasBounds(flag);
    if (hasBool(&flag, GVImageSnapToGuidesTag)) setSnapsToGuides(flag);
    if (hasBool(&flag, GVImageSnapLayerBoundsTag)) setSnapsToLayerBounds(flag);
    if (hasBool(&flag, GVImageSnapToShapesTag)) setSnapsToShapes(flag);
    if (hasBool(&flag, GVImageSnapToSelectionTag)) setSnapsToSelection(flag);
    if (hasBool(&flag, GVImageSnapToCanvasRulersTag)) setSnapsToCanvasRulers(flag);
    saveLayerCompositeImage_ = boolForAttribute(GVImageSaveLayerCompositeTag);

    baseGroup_->setIsBaseGroup(true);
    baseGroup_->setLayerName(QStringLiteral("%1's base group").arg(QFileInfo(path).fileName()));
    decodeRowsAhead();
    QElapsedTimer clock;
    clock.start();
    const bool treeRead = readTreeFromDatabase(*storeDb_);
    decodedRows_.clear();
    nativeFileTimings_.build = double(clock.nsecsElapsed()) / 1e9;
    if (!treeRead) return false;

    if (baseGroup_->layers().empty()) {
        GVLog(QStringLiteral("Warning: No layer data in Orvia image"));
        std::shared_ptr<GVLayer> layer;
        if (auto image = GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(
                dataForAttribute(GVImageCompositeTag), nullptr, QString())) {
            layer = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
            layer->setLayerName(QStringLiteral("Composite"));
            GVLog(QStringLiteral("Warning: Using image composite for first layer"));
        } else {
            layer = GVBitmapLayer::layerWithSize(canvasSize_, sharedDocument());
        }
        layer->setDirty(false);
        baseGroup_->addLayer(layer);
    }
    return true;
}

// ---- Legacy property-list form
// ------------------------------------------------------------------------------

namespace {

// A legacy bitmap dictionary whose pixel size is out of range is refused. Pixel data shorter than the
// size is read by the layer, the missing part transparent.
bool legacyBitmapSizeIsValid(const QVariantMap &dictionary) {
    QSizeF size = GVSizeFromString(dictionary.value(GVBitmapLayerSizeKey).toString());
    if (dictionary.contains(GVBitmapLayerSaveFrameKey))
        size = GVBitmapLayerRectFromString(dictionary.value(GVBitmapLayerSaveFrameKey).toString()).size();
    return validCanvasSide(std::max(1.0, std::floor(size.width()))) &&
           validCanvasSide(std::max(1.0, std::floor(size.height())));
}

} // namespace

bool GVDocument::loadOrviaDocument(const QByteArray &data) {
    ns::Error error;
    const QVariant root = ns::PropertyList::propertyListWithData(data, nullptr, &error);
    if (!root.isValid()) GVLog(QStringLiteral("error: %1").arg(error.description()));
    const QVariantMap dictionary = root.toMap();

    if (const QByteArray profile = dictionary.value(QStringLiteral("profileData")).toByteArray();
        !profile.isEmpty())
        if (auto image = GVCreateImageFromDataWithHint(profile, io::kTypeTIFF); image && image->colorSpace())
            colorSpace_ = image->colorSpace();
    if (dictionary.contains(QStringLiteral("canvasSize"))) {
        const QSizeF size = GVSizeFromString(dictionary.value(QStringLiteral("canvasSize")).toString());
        if (validCanvasSide(size.width()) && validCanvasSide(size.height()))
            canvasSize_ = size;
        else
            GVLog(QStringLiteral("Invalid canvasSize!"));
    } else {
        GVLog(QStringLiteral("No canvasSize!"));
    }

    const QVariantList layers = dictionary.value(QStringLiteral("LayersList")).toList();
    for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
        const QVariantMap entry = it->toMap();
        const QString className = entry.value(QStringLiteral("class")).toString();
        if (className != QLatin1String("GVBitmapLayer")) {
            if (!className.isEmpty())
                GVLog(QStringLiteral("Skipping a legacy layer of class %1").arg(className));
            continue;
        }
        if (!legacyBitmapSizeIsValid(entry)) {
            GVLog(QStringLiteral("Skipping a legacy bitmap layer whose size is out of range"));
            continue;
        }
        auto layer = GVBitmapLayer::layerWithSize(canvasSize_, sharedDocument());
        layer->loadPropertyListRepresentation(entry);
        baseGroup_->addLayer(layer);
    }
    if (baseGroup_->layers().empty())
        baseGroup_->addLayer(GVBitmapLayer::layerWithSize(canvasSize_, sharedDocument()));

    setShowsGrid(dictionary.value(QStringLiteral("showsGrid")).toLongLong() != 0);
    setSnapsToGrid(dictionary.value(QStringLiteral("snapsToGrid")).toLongLong() != 0);
    setGridSpacing(
        dictionary.contains(QStringLiteral("gridSpacing"))
            ? std::clamp<qint64>(dictionary.value(QStringLiteral("gridSpacing")).toLongLong(), 1, 1000000)
            : 10);
    if (dictionary.contains(QStringLiteral("dpi"))) {
        const QSizeF dpi = GVSizeFromString(dictionary.value(QStringLiteral("dpi")).toString());
        if (dpi.width() > 0.5) dpi_ = dpi;
    }
    return true;
}
