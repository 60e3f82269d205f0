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
#include "document/GVPrintInfo.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Dispatch.h"
#include "ns/Error.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cmath>

namespace {

// Fills a GVDocument from one of two stored forms: a SQLite file opened by path, or a property
// list handed over as bytes. The database loader opens storeDb_, reads the canvas size first, then
// the settings, colour space and guides, and reads the layer tree last. It leaves the store open
// on success and closes it on refusal. The property-list loader uses no store and skips a bad
// layer instead of refusing the whole file. Both set the canvas size before they create substitute
// layers, and both leave the base group with at least one layer when they return true.
ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// What the user reads when a file cannot be opened: the file is damaged, and why.
ns::Error damagedFileError(const QString &fileName, const QString &reason) {
    // The name is empty when the document comes from bytes rather than a path, as in
    // loadOrviaDocument; the sentence then does without it.
    const QString description =
        fileName.isEmpty()
            ? QStringLiteral("The file could not be opened because it is damaged or is not an Orvia image.")
            : QStringLiteral("The file “%1” could not be opened because it is damaged or is not an Orvia "
                             "image.")
                  .arg(fileName);
    ns::Error error(QStringLiteral("Orvia"), 11, description);
    // The reason is set into a sentence after a colon and followed by a full stop, so callers pass
    // a lower-case clause without end punctuation, such as "the file is empty".
    error.setUserInfoValue(QStringLiteral("NSLocalizedFailureReason"),
                           QStringLiteral("The file is damaged: %1.").arg(reason));
    error.setUserInfoValue(QStringLiteral("NSLocalizedRecoverySuggestion"),
                           QStringLiteral("Open an earlier copy of the file, if there is one."));
    return error;
}

// Both limits are inclusive: 1 and the maximum itself pass, while 0, negative numbers, NaN and
// infinity fail.
bool validCanvasSide(double side) {
    return std::isfinite(side) && side >= 1 && side <= GVOrviaMaximumCanvasDimension;
}

} // namespace

// The base group does the reading and fills in the error; this adds a log line. A null error is
// accepted, and the log then carries no cause.
bool GVDocument::readTreeFromDatabase(KLDatabase &database, ns::Error *error) {
    if (baseGroup_->readFromDatabase(database, error)) return true;
    GVLog(QStringLiteral("Could not read the layers: %1").arg(error ? error->description() : QString()));
    return false;
}

// Reports a repair at most once per document object, because the flag is set before anything is
// shown. The log line is written with or without windows; the alert needs a QApplication. The
// queued alert holds its own copies of the texts, so it does not need the document to be alive
// when it runs.
void GVDocument::treeWasRepaired(int repairedRows) {
    if (toldTreeWasRepaired_) return;
    toldTreeWasRepaired_ = true;
    const QString title = QStringLiteral("The image was repaired");
    const QString message =
        QStringLiteral("The layers of “%1” were stored out of order (%2 layers named a missing parent, or "
                       "their parents formed a loop). They were put at the top level of the image; saving "
                       "stores them there.")
            .arg(displayName())
            .arg(repairedRows);
    GVLogUp(message);
    // Only an application with windows asks the user; the alert waits until the reading is over.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        ns::dispatchAsyncMain([title, message] { GVRunAlertPanel(title, message); });
}

// Returns true once the settings and layers are in place and storeDb_ is open on the file. On
// false, storeDb_ is empty and the error, if the caller passed one, says why. Fields assigned
// before a refusal are not put back, so a document whose load failed holds a mix of old and new
// values.
bool GVDocument::loadOrviaDocumentFromDatabaseAtURL(const QString &path, ns::Error *error) {
    if (storeDb_) storeDb_->close();
    storeDb_.reset();
    const QString fileName = QFileInfo(path).fileName();
    // Each refusal goes through here so that the log, the error and the closing of the store stay
    // together. The log gets the full path, the user sees the file name. It returns false so that
    // callers can write "return refuse(...)". After it has run, db refers to a destroyed
    // connection and must not be used.
    auto refuse = [&](const QString &reason) {
        GVLog(QStringLiteral("Could not open %1: %2").arg(path, reason));
        if (error) *error = damagedFileError(fileName, reason);
        if (storeDb_) storeDb_->close();
        storeDb_.reset();
        return false;
    };
    const QFileInfo info(path);
    // This has to come before the store is opened: SQLite takes a file of zero bytes for a valid
    // empty database, and setupDBAtURL is also what creates the file of a new save.
    if (!info.exists() || info.size() == 0) return refuse(QStringLiteral("the file is empty"));
    if (!setupDBAtURL(path))
        return refuse(QStringLiteral("it is not an Orvia image, or its database is damaged"));
    KLDatabase &db = *storeDb_;
    // Clears whatever was noted while opening, so that readFailure below reports failures of the
    // reads that follow.
    db.resetFirstFailure();
    // A file cut short (a copy interrupted, a full disk elsewhere) ends before the pages its header
    // counts; SQLite would read the missing pages as empty ones.
    const qint64 pages = db.longForQuery(QStringLiteral("PRAGMA page_count"));
    const qint64 pageSize = db.longForQuery(QStringLiteral("PRAGMA page_size"));
    // Dividing the file size, rather than multiplying the two stored numbers, cannot overflow, and
    // the test for zero before it protects the division. With 10 pages of 8192 bytes, a file of
    // 80000 bytes holds 9 whole pages and is refused; one of 81920 bytes holds 10 and passes.
    if (pages > 0 && pageSize > 0 && pages > info.size() / pageSize)
        return refuse(QStringLiteral("the file is shorter than its contents (it was cut off)"));
    // The attribute getters return plain values, so a failed read shows up here and not at the
    // call. The check is made after the canvas size, before the layers and after them; a failure
    // in between waits for the next check. The text is returned as a copy because refuse closes
    // the connection it came from.
    auto readFailure = [&]() -> std::optional<QString> {
        if (const auto &failure = db.firstFailure()) return failure->description();
        return std::nullopt;
    };

    const QString sizeText = stringForAttribute(GVImageSizeDatabaseTag);
    // Tested before the null check, so that a database error is reported as itself and not as a
    // missing canvas size.
    if (auto failure = readFailure()) return refuse(*failure);
    if (sizeText.isNull()) {
        GVLog(QStringLiteral("Orvia image is missing canvas size"));
        return refuse(QStringLiteral("it has no canvas size"));
    }
    const QSizeF size = GVSizeFromString(sizeText);
    // Sides are rounded up before they are checked: 100.2 becomes 101, and 0.3 becomes 1 and
    // passes. NaN stays NaN and is refused.
    const QSizeF canvas(std::ceil(size.width()), std::ceil(size.height()));
    if (!validCanvasSide(canvas.width()) || !validCanvasSide(canvas.height())) {
        GVLog(QStringLiteral("Orvia image has an invalid canvas size %1").arg(sizeText));
        return refuse(QStringLiteral("its canvas size %1 is out of range").arg(sizeText));
    }
    canvasSize_ = canvas;

    const QString appVersion = stringForAttribute(GVImageAppVersionTag);
    // "2.5.1" gives 2 and a missing version gives -1. Text that does not start with a number gives
    // 0, which the test below counts as neither unknown nor newer.
    majorVersionOfOrviaFileUgradedFrom_ =
        appVersion.isNull() ? -1 : appVersion.section(QLatin1Char('.'), 0, 0).toLongLong();
    // This affects the log alone; a file from a newer or unknown version is still loaded.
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

    // A folder remembered in the file is not trusted until the user confirms it for this file.
    setSmartExportFolder(stringForAttribute(GVImageSmartExportURLTag), false);
    // The CSV file of data merge; the file itself is read at the first preview or export.
    if (attributeExists(GVImageDataMergeMergeURLTag)) {
        const QByteArray mergeData = dataForAttribute(GVImageDataMergeMergeURLTag);
        if (!mergeData.isEmpty()) makeMergeControllerWithURLData(mergeData);
    }
    setShowsGrid(boolForAttribute(GVImageShowsGridTag));
    setGridDrawsDots(boolForAttribute(GVImageGridUsesDotsTag));
    setScalesGrid(boolForAttribute(GVImageScalesGridTag));
    setGridBlendMode(GVBlendModeForString(stringForAttribute(GVImageGridBlendModeTag)));
    // A negative version is raised to 0 here, and 0 is replaced by the current file version
    // further down.
    orviaFileFormatVersion_ = quint64(std::max(0, intForAttribute(GVImageFileVersionTag)));
    // The save writes this row under the same user default, so with the default off the stored
    // value is neither read nor changed.
    if (defaults().boolForKey(QStringLiteral("enableEDR")))
        setEnableExtendedDynamicRange(boolForAttribute(GVEDREnabledTag));
    const QVariant exif = propertyListForAttribute(GVImageExifDataTag);
    exifDictionary_ = exif.typeId() == QMetaType::QVariantMap ? exif.toMap() : QVariantMap();

    // In 64 bits: a stored component size near the 32-bit limit must not wrap when multiplied.
    qint64 bitsPerPixel = intForAttribute(GVImageBitsPerPixel);
    // Older or partial data may give bits per component instead: 16 becomes 64 and selects mode 1,
    // 32 becomes 128 and selects mode 2.
    if (bitsPerPixel == 0) bitsPerPixel = qint64(intForAttribute(GVImageBitsPerComponent)) * 4;
    // The limits are 96 and 48 bits per pixel. Anything lower, such as 32, leaves bitDepthMode_ as
    // it was, and the memory estimate below then counts 4 bytes per pixel unless a mode was
    // already set.
    if (bitsPerPixel > 95)
        bitDepthMode_ = 2;
    else if (bitsPerPixel > 47)
        bitDepthMode_ = 1;
    if (orviaFileFormatVersion_ == 0) orviaFileFormatVersion_ = GVOrviaFileVersion;
    // The canvas and every layer are bounded together: a canvas whose one picture would not fit the
    // memory budget is refused before anything is allocated for it.
    const double canvasBytes = canvas.width() * canvas.height() *
                               (bitDepthMode_ == 2   ? 16
                                : bitDepthMode_ == 1 ? 8
                                                     : 4);
    // The product is formed in double, so large sides cannot wrap. A canvas of 10000 × 8000 in
    // mode 2 counts as 1,280,000,000 bytes; a result equal to the budget still passes.
    if (canvasBytes > GVDocumentMemoryBudget())
        return refuse(
            QStringLiteral("its canvas of %1 × %2 pixels needs more memory than a document may take")
                .arg(canvas.width())
                .arg(canvas.height()));

    const double spacing = floatForAttribute(GVImageGridSpacingTag);
    // The finite test must come before the conversion, since casting NaN to an integer is
    // undefined. A stored 12.7 becomes 12, 0 becomes 1, and a missing or non-finite value becomes
    // 10.
    gridSpacing_ = attributeExists(GVImageGridSpacingTag) && std::isfinite(spacing)
                       ? qint64(std::clamp(spacing, 1.0, 1e6))
                       : 10;
    if (attributeExists(GVImageGridColorTag)) {
        const QColor color = GVNonColorMatchedColorFromString(stringForAttribute(GVImageGridColorTag));
        setGridColor(color.isValid() ? std::optional<QColor>(color) : std::nullopt);
    }
    // Print settings of this program's own form; another form is left in the file untouched.
    if (attributeExists(GVImagePrintInfoTag)) {
        const QVariantMap list = propertyListForAttribute(GVImagePrintInfoTag).toMap();
        // When the key is absent printInfo_ is not set, and the save writes this row only if
        // printInfo_ exists; that is how a foreign form survives a save.
        if (list.contains(QStringLiteral("paperWidth")))
            printInfo_ = std::make_shared<GVPrintInfo>(GVPrintInfo::fromPropertyList(list));
    }
    if (attributeExists(GVImageDPITag)) {
        const QSizeF dpi = GVSizeFromString(stringForAttribute(GVImageDPITag));
        if (dpi.width() > 0.5 && std::isfinite(dpi.width()) && std::isfinite(dpi.height())) dpi_ = dpi;
    }

    // Documents are RGB: a stored profile of another colour model (grey, CMYK, Lab) is not taken.
    const auto usable = [](const cg::ColorSpaceRef &space) {
        return space && space->model() == cg::ColorSpaceModel::RGB && space->numberOfComponents() == 3;
    };
    const QByteArray icc = dataForAttribute(GVImageICCProfileData);
    if (!icc.isEmpty()) {
        // Stored ICC bytes take precedence. If they are present but unusable, the profile image
        // below is not tried, and the document falls through to sRGB unless it already had a
        // colour space.
        if (auto space = cg::ColorSpace::createWithICCData(icc); usable(space)) {
            colorSpace_ = space;
            originalColorProfile_ = space;
        }
    } else if (const QByteArray profileImage = dataForAttribute(GVImageProfileData);
               !profileImage.isEmpty()) {
        // The picture matters only for the colour space attached to it: the save stores a single
        // transparent pixel under this tag.
        if (auto image = GVCreateImageFromDataWithHint(profileImage, io::kTypePNG);
            image && usable(image->colorSpace())) {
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
            // A malformed entry is dropped alone and the other guides are kept. The accepted ones
            // are rebuilt with just these two keys, so further keys do not reach the document.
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
    // Each setter runs only if hasBool returns true; otherwise the document keeps the value it
    // had, unlike the plain boolForAttribute calls above, which assign in every case.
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
    if (auto failure = readFailure()) return refuse(*failure);
    decodeRowsAhead();
    QElapsedTimer clock;
    clock.start();
    ns::Error treeError;
    const bool treeRead = readTreeFromDatabase(*storeDb_, &treeError);
    // Emptied before the result is looked at, so the decoded rows are released after a failed read
    // too. The time stored next covers building the tree, not decodeRowsAhead, which ran before
    // the clock started.
    decodedRows_.clear();
    nativeFileTimings_.build = double(clock.nsecsElapsed()) / 1e9;
    if (!treeRead) {
        // An error of the Orvia domain reaches the caller with its own text. Calling refuse would
        // replace it with the damaged-file message, so the store is closed by hand here.
        if (treeError.domain() == QLatin1String("Orvia")) {
            if (error) *error = treeError;
            storeDb_->close();
            storeDb_.reset();
            return false;
        }
        return refuse(QStringLiteral("its layers can not be read (%1)").arg(treeError.description()));
    }
    // A layers table that could not be read to its end is damage, not a document without layers.
    if (auto failure = readFailure())
        return refuse(QStringLiteral("its layers can not be read (%1)").arg(*failure));
    // Comes after the last refusal, so the user is not told of a repair to an image that then
    // fails to open.
    if (const int repaired = baseGroup_->repairedLayerCount()) treeWasRepaired(repaired);

    // Reached only when the layers were read without failure and there are none. The stored
    // composite then becomes the single layer; if it cannot be decoded, an empty layer of the
    // canvas size takes its place.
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
    // The save frame, when present, overrides the size key.
    if (dictionary.contains(GVBitmapLayerSaveFrameKey))
        size = GVBitmapLayerRectFromString(dictionary.value(GVBitmapLayerSaveFrameKey).toString()).size();
    // Rounds down, then raises to at least 1: 99.7 becomes 99, while 0.4, 0 and negative sides
    // become 1. What is refused is therefore a side above the maximum or an infinite one.
    return validCanvasSide(std::max(1.0, std::floor(size.width()))) &&
           validCanvasSide(std::max(1.0, std::floor(size.height())));
}

} // namespace

// Reads from memory, so its errors name no file. It returns false only if the data is not a
// dictionary or has neither of the two main keys; bad single values are logged, skipped or
// replaced by defaults.
bool GVDocument::loadOrviaDocument(const QByteArray &data, ns::Error *outError) {
    ns::Error error;
    const QVariant root = ns::PropertyList::propertyListWithData(data, nullptr, &error);
    if (!root.isValid()) GVLog(QStringLiteral("error: %1").arg(error.description()));
    // A damaged file is not read as an empty canvas: saving that would write over the original.
    if (root.typeId() != QMetaType::QVariantMap) {
        if (outError)
            *outError = damagedFileError(QString(), root.isValid()
                                                        ? QStringLiteral("its contents are not a dictionary")
                                                        : error.description());
        return false;
    }
    const QVariantMap dictionary = root.toMap();
    // One of the two keys is enough. Without a canvas size the document keeps the one it has;
    // without layers it gets an empty one below.
    if (!dictionary.contains(QStringLiteral("canvasSize")) &&
        !dictionary.contains(QStringLiteral("LayersList"))) {
        if (outError)
            *outError =
                damagedFileError(QString(), QStringLiteral("it has neither a canvas size nor layers"));
        return false;
    }

    // A profile that is missing, undecodable or not RGB leaves colorSpace_ unchanged.
    if (const QByteArray profile = dictionary.value(QStringLiteral("profileData")).toByteArray();
        !profile.isEmpty())
        if (auto image = GVCreateImageFromDataWithHint(profile, io::kTypeTIFF);
            image && image->colorSpace() && image->colorSpace()->model() == cg::ColorSpaceModel::RGB)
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
    // Walks the list backwards, so the last stored entry is the first one added to the base group.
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
        // The layer starts at the canvas size and then takes its stored properties, so canvasSize_
        // has to be settled before this loop.
        auto layer = GVBitmapLayer::layerWithSize(canvasSize_, sharedDocument());
        layer->loadPropertyListRepresentation(entry);
        baseGroup_->addLayer(layer);
    }
    if (baseGroup_->layers().empty())
        baseGroup_->addLayer(GVBitmapLayer::layerWithSize(canvasSize_, sharedDocument()));

    // A missing key reads as 0 and so turns the setting off.
    setShowsGrid(dictionary.value(QStringLiteral("showsGrid")).toLongLong() != 0);
    setSnapsToGrid(dictionary.value(QStringLiteral("snapsToGrid")).toLongLong() != 0);
    // Uses the same limits and default as the database form: a stored 0 becomes 1, a missing key
    // gives 10.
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
