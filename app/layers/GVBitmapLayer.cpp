/*
 * Creates bitmap layers, connects them to the services of their document, and moves their pixels
 * into and out of storage. The image factories and the two readers prepare an image and hand it on
 * to become acc_, the layer's pixel buffer. Saving takes the opposite path: the buffer, with any
 * floating pixels drawn in, is encoded and replaces the layer's database row. The damaged_ flag
 * ties the two together, since a failed read sets it and writeToDatabase then leaves the stored
 * row alone. Sizes from stored data are checked before memory is taken for them.
 */
#include "layers/GVBitmapLayer.h"

#include "ci/CIContext.h"
#include "ci/CIRect.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLNSDataAdditions.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayerReadBudget.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Attribute names in the stored file. Changing the text would make existing layers unreadable,
// since a layer without a frame is marked damaged.
const QString GVBitmapLayerFrameTag = QStringLiteral("frame");
const QString GVBitmapLayerShouldApplyFiltersToSelectionTag =
    QStringLiteral("shouldApplyStyleChainToSelection");
// Keys of the legacy property list. The raw pixels are used when their key is present and the
// compressed ones otherwise.
const QString GVBitmapLayerImageDataKey = QStringLiteral("GVBitmapLayerImageDataKey");
const QString GVBitmapLayerCompressedImageDataKey = QStringLiteral("GVBitmapLayerCompressedImageDataKey");
const QString GVBitmapLayerSizeKey = QStringLiteral("GVBitmapLayerSizeKey");
// The text of this key and the next lacks the "Key" of the constant's name; stored data is matched
// by the text.
const QString GVBitmapLayerDrawDeltaKey = QStringLiteral("GVBitmapLayerDrawDelta");
const QString GVBitmapLayerSaveFrameKey = QStringLiteral("GVBitmapLayerSaveFrame");
const QString GVLayerShouldApplyMaskKey = QStringLiteral("applyMask");

namespace {

// Set per thread, so a test on one thread does not change what GVIsTesting returns on another.
thread_local bool currentThreadIsTesting = false;

// The farthest a stored layer's origin may lie from the canvas origin on either axis. It does not
// depend on the canvas: a layer may hang over or lie beyond any edge, as moving, pasting and shrinking
// the canvas leave it; the bound only keeps coordinates where pixel arithmetic stays exact.
constexpr double maximumStoredOffset = double(1 << 24);

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// The numbers of a "{x, y}" or "{{x, y}, {w, h}}" text, read in the C locale; missing ones are 0.
std::vector<double> numbersInText(const QString &text, size_t count) {
    // Braces, commas and words are skipped: "{{10, -5}, {200, 100.5}}" gives 10, -5, 200 and
    // 100.5. A huge exponent can still give an infinite value, so callers that read stored frames
    // check for finite numbers.
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    std::vector<double> values;
    for (auto it = number.globalMatch(text); it.hasNext() && values.size() < count;)
        values.push_back(it.next().captured(0).toDouble());
    // Pads short input: "{10, 5}" read for four numbers gives 10, 5, 0, 0.
    values.resize(count, 0.0);
    return values;
}

QString numberText(double value) {
    // Seventeen significant digits bring a double back unchanged when the text is read again.
    return QString::number(value, 'g', 17);
}

// A size from outside data that a layer may take: finite, not negative, each side and the pixel memory
// at the given bytes per pixel within the maxima.
bool isAcceptableLayerSize(QSizeF size, double bytesPerPixel) {
    // The product is computed in double, where it cannot wrap around as an integer could. A size
    // of 100.5 × 50 at 4 bytes counts as 101 × 50 × 4 = 20200 bytes.
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 0 &&
           size.height() >= 0 && size.width() <= GVBitmapLayerMaximumDimension &&
           size.height() <= GVBitmapLayerMaximumDimension &&
           std::ceil(size.width()) * std::ceil(size.height()) * bytesPerPixel <= GVBitmapLayerMaximumBytes;
}

double bytesPerPixelOfMode(int mode) {
    // An unknown mode counts as 4 bytes per pixel.
    return mode == 1 ? 8 : mode == 2 ? 16 : 4;
}

bool isFinitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Snapshots that keep their pixels in memory.
class MemorySnapshot final : public GVBitmapSnapshot {
public:
    // A snapshot is made from an image or from a recipe, a CIImage not yet rendered; the other one
    // is null.
    MemorySnapshot(cg::ImageRef image, ci::CIImagePtr recipe, QRectF frame)
        : image_(std::move(image)), recipe_(std::move(recipe)), frame_(frame) {}

    cg::ImageRef CGImage() override {
        // A recipe is rendered on the first request and the result kept. Empty and unbounded
        // recipes have no pixels to render and give null.
        if (!image_ && recipe_ && !ci::CIRectIsEmpty(recipe_->extent()) &&
            !ci::CIRectIsInfinite(recipe_->extent()))
            image_ = ci::CIContext::context()->createCGImage(recipe_, recipe_->extent(), ci::CIFormat::RGBAf,
                                                             cg::ColorSpace::extendedSRGB());
        return image_;
    }
    ci::CIImagePtr CIImage() override {
        // The recipe is preferred even after it has been rendered. A plain image starts at (0, 0)
        // and is moved to the frame's corner.
        if (recipe_) return recipe_;
        if (!image_) return nullptr;
        return ci::CIImage::imageWithCGImage(image_)->imageByTranslating(frame_.x(), frame_.y());
    }
    QRectF frame() const override { return frame_; }
    bool createdWithCIImage() const override { return recipe_ != nullptr; }

private:
    cg::ImageRef image_;
    ci::CIImagePtr recipe_;
    QRectF frame_;
};

// The services of a layer whose document offers none.
class DefaultBitmapDocument final : public GVBitmapLayerDocument {
public:
    int bitDepthMode() const override { return 0; }
    cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }
};

} // namespace

bool GVIsTesting() {
    // The preference applies to all threads; the flag applies only to the calling one.
    if (defaults().boolForKey(QStringLiteral("GVIsTesting"))) return true;
    return currentThreadIsTesting;
}

void GVSetIsTestingOnCurrentThread(bool testing) {
    currentThreadIsTesting = testing;
}

QString GVBitmapLayerRectString(const QRectF &r) {
    // GVBitmapLayerRectFromString reads this form back: "{{10, 20}, {300, 200}}" is x 10, y 20,
    // width 300, height 200.
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(numberText(r.x()), numberText(r.y()), numberText(r.width()), numberText(r.height()));
}

QRectF GVBitmapLayerRectFromString(const QString &text) {
    // Text without numbers gives the zero rectangle, so a caller that must tell a missing text
    // from an empty one has to test the text itself.
    const auto v = numbersInText(text, 4);
    return QRectF(v[0], v[1], v[2], v[3]);
}

QPointF GVBitmapLayerPointFromString(const QString &text) {
    const auto v = numbersInText(text, 2);
    return QPointF(v[0], v[1]);
}

// ---- Snapshots and document services -----------------------------------------------------------

std::shared_ptr<GVBitmapSnapshot> GVBitmapSnapshot::inMemory(const cg::ImageRef &image, const QRectF &frame) {
    return std::make_shared<MemorySnapshot>(image, nullptr, frame);
}

std::shared_ptr<GVBitmapSnapshot> GVBitmapSnapshot::inMemory(const ci::CIImagePtr &image) {
    // The frame is the recipe's own extent, or an empty rectangle for a null image.
    return std::make_shared<MemorySnapshot>(nullptr, image, image ? image->extent() : QRectF());
}

ci::CIImagePtr GVBitmapLayerDocument::emptyBaseImage() const {
    // A plain colour is unbounded, so it is cropped to the smallest image a layer can hold.
    // setCIImage falls back on the empty base image when it gets no usable image.
    return ci::CIImage::imageWithColor(ci::CIColor::clearColor())->imageByCroppingToRect(QRectF(0, 0, 1, 1));
}

GVBitmapLayerDocument *GVBitmapLayer::bitmapDocument() const {
    // Null when there is no document or when the document does not offer the bitmap services.
    return dynamic_cast<GVBitmapLayerDocument *>(document().get());
}

GVBitmapLayerDocument &GVBitmapLayer::services() const {
    // One shared fallback lets callers use the result without a null test. The reference may
    // belong to the document, so it must not be kept longer than the document lives.
    static DefaultBitmapDocument fallback;
    if (auto *services = bitmapDocument()) return *services;
    return fallback;
}

int GVBitmapLayer::bitDepthMode() const {
    return services().bitDepthMode();
}

ci::CIFormat GVBitmapLayer::ciFormat() const {
    return GVCIFormatForGVDocumentBitDepthMode(bitDepthMode());
}

cg::ColorSpaceRef GVBitmapLayer::colorSpace() const {
    auto space = services().colorSpace();
    // A document without a colour space counts as sRGB, so callers need no null test.
    return space ? space : cg::ColorSpace::sRGB();
}

bool GVBitmapLayer::useIOSurface() const {
    return services().useIOSurface();
}

QRectF GVBitmapLayer::canvasBounds() const {
    // Without a document the canvas is empty, and sizes derived from it are zero.
    return document() ? document()->canvasBounds() : QRectF();
}

QSizeF GVBitmapLayer::canvasSize() const {
    return canvasBounds().size();
}

ci::CIImagePtr GVBitmapLayer::emptyBaseImage() const {
    return services().emptyBaseImage();
}

QVariantMap GVBitmapLayer::CIImageOptions() const {
    // With any other value, or none, no option is passed.
    const QString choice = defaults().stringForKey(QStringLiteral("bitmapLayerCIImageColorSpaceOption"));
    if (choice == QLatin1String("docColorSpace"))
        return {{ci::kCIImageColorSpace, QVariant::fromValue(colorSpace())}};
    if (choice == QLatin1String("nullColorSpace"))
        return {{ci::kCIImageColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}};
    return {};
}

// ---- Life cycle ----------------------------------------------------------------------------------

GVBitmapLayer::GVBitmapLayer() {
    // Only a starting value: uti() is the decoding hint when reading, while writeToDatabase stores
    // the type it has chosen for the encoded data.
    setUti(io::kTypeTIFF);
}

GVBitmapLayer::~GVBitmapLayer() {
    // A context still lent out is given back: the lock belongs to the buffer that dies with us.
    if (drawableContextCheckedOut_ && acc_) acc_->unlock();
}

std::shared_ptr<GVBitmapLayer>
GVBitmapLayer::layerWithSize(QSizeF size, const std::shared_ptr<GVDocumentInterface> &document) {
    auto layer = std::make_shared<GVBitmapLayer>();
    layer->setSize(size);
    layer->setDocument(document);
    return layer;
}

std::shared_ptr<GVBitmapLayer>
GVBitmapLayer::layerWithCIImage(const ci::CIImagePtr &image, QPointF drawDelta,
                                const std::shared_ptr<GVDocumentInterface> &document) {
    ci::CIImagePtr placed = image;
    const QRectF extent = image ? image->extent() : QRectF();
    // Moves the image's own offset into the position: an extent starting at (5, 7) with a draw
    // delta of (10, 10) becomes an image at (0, 0) and a draw delta of (15, 17).
    if (image && extent.topLeft() != QPointF(0, 0)) {
        placed = image->imageByTranslating(-extent.x(), -extent.y());
        drawDelta += extent.topLeft();
    }
    auto layer = std::make_shared<GVBitmapLayer>();
    // Size and position are set before the document, so that neither registers undo.
    layer->setSize(extent.size());
    layer->setDrawDelta(drawDelta);
    layer->setPixelBackedCIImage(placed);
    layer->setDocument(document);
    // Comes after the document is set, because bit depth and colour space are asked from the
    // document's services.
    layer->commitCIImageToBackingContext();
    return layer;
}

std::shared_ptr<GVBitmapLayer>
GVBitmapLayer::layerWithImage(const cg::ImageRef &image, QPointF drawDelta,
                              const std::shared_ptr<GVDocumentInterface> &document) {
    auto layer = std::make_shared<GVBitmapLayer>();
    layer->setSize(image ? QSizeF(image->width(), image->height()) : QSizeF());
    layer->setDrawDelta(drawDelta);
    // Set before the conversion below, since colorSpace() would otherwise answer with the
    // fallback's sRGB.
    layer->setDocument(document);
    cg::ImageRef converted = image;
    const cg::ColorSpaceRef space = layer->colorSpace();
    // Pixel values are converted only when the spaces differ. Images without a colour space and
    // those with fewer than two colour components, such as grey ones, stay as they are.
    if (image && image->colorSpace() && !cg::ColorSpace::equal(image->colorSpace(), space) &&
        image->format().colorComponents() >= 2) {
        cg::BitmapFormat to = image->format();
        to.colorSpace = space;
        // The source may have padded rows; the converted image gets its own tight row length.
        to.bytesPerRow = to.minimumBytesPerRow();
        if (to.isValid() && to.byteCount() > 0) {
            cg::PixelStorage storage(new uint8_t[to.byteCount()]);
            // If the conversion fails, the original image is used.
            if (image->copyPixels(to, storage.get())) converted = cg::Image::createWithStorage(to, storage);
        }
    }
    if (converted)
        layer->setPixelBackedCIImage(ci::CIImage::imageWithCGImage(converted, layer->CIImageOptions()));
    layer->commitCIImageToBackingContext();
    return layer;
}

QString GVBitmapLayer::description() const {
    const QString file = document() ? QFileInfo(document()->filePath()).fileName() : QString();
    const QPointF delta = drawDelta();
    return QStringLiteral("<%1:%2 '%3' delta:%4 extent:%5> (%6) %7")
        .arg(className(), QStringLiteral("0x%1").arg(quintptr(this), 0, 16), layerName(),
             QStringLiteral("{%1, %2}").arg(numberText(delta.x()), numberText(delta.y())),
             GVBitmapLayerRectString(frame()), file, layerId());
}

// ---- Native file --------------------------------------------------------------------------------

cg::ImageRef GVBitmapLayer::newSavableImageRef() {
    // Null when the layer has no buffer. Without floating pixels the buffer's image is returned as
    // it is.
    willUseAccumulator();
    if (!acc_) return nullptr;
    if (!floatImage_) return acc_->CGImage();
    // Floating pixels are saved where they show: drawn into a copy of the main buffer.
    cg::BitmapContextRef copy = newContextOfSize(size());
    // If there is no memory for the copy, the main buffer is still saved, without the floating
    // pixels.
    if (!copy) return acc_->CGImage();
    acc_->readCGContextWithBlock([&](const cg::BitmapContextRef &) {
        if (auto pixels = acc_->CGImage()) {
            // Copy mode replaces the destination instead of blending with it. Normal mode is
            // restored afterwards so that the floating pixels are drawn over the picture.
            copy->setBlendMode(cg::BlendMode::Copy);
            copy->drawImage(QRectF(0, 0, size().width(), size().height()), pixels);
            copy->setBlendMode(cg::BlendMode::Normal);
        }
    });
    if (auto floating = floatImage_->CGImage()) {
        // The floating frame is in canvas coordinates and the copy in layer coordinates. What
        // hangs over the layer's edge falls outside the copy and is not saved.
        const QRectF place = translateCanvasRectToLayerRect(floatImageFrame_);
        copy->drawImage(place, floating);
    }
    return copy->createImage();
}

cg::ImageRef GVBitmapLayer::savableImageSharingPixels() {
    // With floating pixels the picture to save exists only once it is composed, so there is no
    // buffer to share.
    if (floatImage_) return newSavableImageRef();
    willUseAccumulator();
    return acc_ ? acc_->CGImageSharingPixels() : nullptr;
}

void GVBitmapLayer::writeToDatabase(KLDatabase &database) {
    const QRectF bounds = this->bounds();
    // A layer with a side under one pixel is stored with NULL data, which readFromDatabase accepts
    // without calling it damaged.
    const bool hasPixels = bounds.width() >= 1 && bounds.height() >= 1;
    if (hasPixels) willUseUndoAccumulatorAfterSaving();

    GVLayer::writeToDatabase(database);

    // For a damaged layer both the row and the frame attribute stay as stored, so the data can
    // still be read by something that understands it.
    if (!damaged_) {
        // Bytes encoded ahead come with their own type. Asking rowDataType again could name
        // another format if the preference has changed in between.
        QString type = hasEncodedRowData() ? encodedRowType_ : rowDataType();
        QVariant data; // NULL when the layer has no pixels
        if (hasPixels) {
            if (hasEncodedRowData()) {
                const QByteArray bytes = takeEncodedRow_();
                if (!bytes.isEmpty()) data = bytes;
            } else if (cg::ImageRef image = newSavableImageRef()) {
                const QByteArray bytes = encodeRowData(image, type);
                if (!bytes.isEmpty()) data = bytes;
            }
        }
        // Encoded bytes serve one save only; the next one encodes the pixels as they are then.
        setPendingRowData(QString(), nullptr);
        // The row is replaced as a whole, so the insert does not meet an old row with the same id.
        database.executeUpdate(QStringLiteral("delete from layers where id = ?"), layerId());
        database.executeUpdate(
            QStringLiteral(
                "insert into layers (id, parent_id, sequence, uti, name, data) values (?,?,?,?,?,?)"),
            layerId(), parentLayerId().isNull() ? QVariant::fromValue(nullptr) : QVariant(parentLayerId()),
            // The tree's walk has set the position (a mask has none).
            isMask() ? QVariant::fromValue(nullptr) : QVariant(qint64(sequence())), type, layerName(),
            data.isValid() ? data : QVariant::fromValue(nullptr));
        // Position and size are stored together as one rectangle, the one readFromDatabase checks
        // against the data.
        setAttribute(GVBitmapLayerFrameTag, GVBitmapLayerRectString(QRectF(drawDelta_, size())), database);
    }
    setAttribute(GVBitmapLayerShouldApplyFiltersToSelectionTag, int(shouldApplyStyleChainToSelection()),
                 database);
}

// Applies the same conditions under which writeToDatabase stores pixels, and has to change along
// with them.
bool GVBitmapLayer::writesRowPixels() const {
    const QRectF bounds = this->bounds();
    return !damaged_ && bounds.width() >= 1 && bounds.height() >= 1;
}

QString GVBitmapLayer::rowDataType() const {
    QString type = io::kTypePNG;
    const QVariant preference = defaults().objectForKey(QStringLiteral("bitmapLayerSaveUTI"));
    if (preference.isValid()) {
        // Only TIFF and PNG are accepted; anything else is logged and PNG is kept.
        const QString asked = preference.toString();
        if (asked == io::kTypeTIFF || asked == io::kTypePNG)
            type = asked;
        else
            GVLog(
                QStringLiteral("Invalid UTI (%1) for bitmapLayerSaveUTI pref. Switching to PNG.").arg(asked));
    }
    // PNG holds at most 16 bits per channel, so this mode overrides the preference.
    if (bitDepthMode() == 2) {
        GVLog(QStringLiteral("Force saving layer data as tiff as BPC is greater than 16"));
        type = io::kTypeTIFF;
    }
    return type;
}

QByteArray GVBitmapLayer::encodeRowData(const cg::ImageRef &image, const QString &type) {
    QByteArray bytes;
    auto destination = io::ImageDestination::createWithData(&bytes, type, 1);
    if (!destination) return QByteArray();
    destination->addImage(image,
                          {{io::kPropertyTIFFDictionary, QVariantMap{{io::kPropertyTIFFCompression, 5}}},
                           {io::kDestinationFastEncoding, true},
                           {io::kDestinationOmitOpaqueAlpha, true}});
    // A failed encoding gives an empty array, which writeToDatabase stores as NULL.
    return destination->finalize() ? bytes : QByteArray();
}

cg::ImageRef GVBitmapLayer::decodeRowData(const QByteArray &data, const QString &type) {
    if (data.isEmpty()) return nullptr;
    // The stored type is passed only as a hint. Empty or undecodable data gives null, and the
    // caller decides whether that is damage.
    auto source = io::ImageSource::createWithData(data, {{io::kSourceTypeIdentifierHint, type}});
    return source ? source->createImageAtIndex(0) : nullptr;
}

void GVBitmapLayer::setPendingRowData(const QString &type, std::function<QByteArray()> take) {
    // Type and function are set or cleared together: without a function the type is dropped, and
    // with an empty type the function is.
    encodedRowType_ = take ? type : QString();
    takeEncodedRow_ = encodedRowType_.isEmpty() ? nullptr : std::move(take);
}

void GVBitmapLayer::markDamaged(const QString &reason, KLDatabase *) {
    // The flag keeps the stored row from being overwritten until setCIImage gives the layer a new
    // image within a document.
    damaged_ = true;
    const QString message =
        QStringLiteral("The layer \"%1\" could not be read (%2). It stays empty, and its stored data is kept "
                       "unchanged when the image is saved.")
            .arg(layerName(), reason);
    GVLogUp(message);
    services().layerCouldNotBeRead(*this, reason);
}

void GVBitmapLayer::readFromDatabase(KLDatabase &database) {
    GVLayer::readFromDatabase(database);

    const QString frameText = stringForAttribute(GVBitmapLayerFrameTag, database);
    // Null means the attribute is missing. A frame that is present but unreadable parses as zeros
    // and goes on to the checks below.
    if (frameText.isNull()) {
        GVLog(QStringLiteral("no frame in the orvia database when reading %1!").arg(layerName()));
        markDamaged(QStringLiteral("no frame"), &database);
        return;
    }
    setShouldApplyStyleChainToSelection(
        boolForAttribute(GVBitmapLayerShouldApplyFiltersToSelectionTag, database));

    const QRectF stored = GVBitmapLayerRectFromString(frameText);
    // Kept so that the size can be put back if the frame turns out to claim more than the data
    // holds.
    const QSizeF madeWithSize = size();
    const double bytesPerPixel = bytesPerPixelOfMode(bitDepthMode());
    if (!isAcceptableLayerSize(stored.size(), bytesPerPixel) || !isFinitePoint(stored.topLeft()) ||
        std::abs(stored.x()) > maximumStoredOffset || std::abs(stored.y()) > maximumStoredOffset) {
        GVLog(QStringLiteral("Refusing the frame %1 of %2: its size is beyond %3 pixels, its origin beyond "
                             "%4, or a number is not finite")
                  .arg(frameText, layerName())
                  .arg(GVBitmapLayerMaximumDimension)
                  .arg(maximumStoredOffset));
        markDamaged(QStringLiteral("frame out of range"), &database);
        return;
    }
    // What protects memory is the document's budget, checked before anything is decoded or allocated
    // for the layer; where the frame lies relative to the canvas does not matter.
    const double frameBytes = std::ceil(stored.width()) * std::ceil(stored.height()) * bytesPerPixel;
    // Within a read scope, layers are measured against what that scope has left; otherwise the
    // whole document budget applies.
    const double inScope = GVBitmapLayerReadBudget::remaining();
    const double budget = inScope > 0 ? inScope : GVDocumentMemoryBudget();
    // A frame of 10000 × 5000 at 4 bytes per pixel needs 200,000,000 bytes, about 190.7 MB.
    if (frameBytes > budget) {
        GVLog(QStringLiteral("Not reading the pixels of %1: its frame %2 needs %3 MB, more than the %4 MB "
                             "left of the document's memory budget")
                  .arg(layerName(), frameText)
                  .arg(frameBytes / double(1 << 20), 0, 'f', 1)
                  .arg(budget / double(1 << 20), 0, 'f', 1));
        setSize(stored.size());
        // Outside a read scope the layer is also marked damaged, which protects its stored row at
        // the next save.
        if (inScope <= 0) markDamaged(QStringLiteral("too large to fit in memory"), &database);
        return;
    }
    setSize(stored.size());
    // The smallest whole-pixel rectangle around an empty rectangle is the zero rectangle.
    const QPointF origin = stored.isEmpty() ? QPointF() : GVIntegralRect(stored).topLeft();

    // The length first: the data itself is read only when the document has not decoded it ahead.
    auto rows =
        database.executeQuery(QStringLiteral("select length(data) from layers where id = ?"), layerId());
    // A missing row is damage, while a row whose data is NULL goes on with length 0.
    if (!rows || !rows->next()) {
        QApplication::beep();
        GVLog(QStringLiteral("Could not read the image data for %1!").arg(layerName()));
        if (rows) rows->close();
        markDamaged(QStringLiteral("no image data"), &database);
        return;
    }
    const qint64 length = rows->columnIndexIsNull(0) ? 0 : qint64(rows->longLongIntForColumnIndex(0));
    rows->close();

    cg::ImageRef image;
    // An image decoded ahead saves reading the data here; if there is none, the data is read and
    // decoded now.
    if (length > 0) image = services().takeDecodedRowImage(layerId());
    if (length > 0 && !image)
        image = decodeRowData(
            database.dataForQuery(QStringLiteral("select data from layers where id = ?"), layerId()), uti());
    // The writer stores exactly the frame's pixels; a frame claiming more than its data holds is a
    // damaged or crafted row, and is not allocated.
    if (image && (double(image->width()) < std::floor(stored.width()) ||
                  double(image->height()) < std::floor(stored.height()))) {
        GVLog(QStringLiteral("Refusing the frame %1 of %2: its data holds only %3 × %4 pixels")
                  .arg(frameText, layerName())
                  .arg(image->width())
                  .arg(image->height()));
        // The refused size must not stay on the layer, or a later use could allocate a buffer for
        // it.
        setSize(madeWithSize);
        markDamaged(QStringLiteral("its frame claims more pixels than its data holds"), &database);
        return;
    }
    if (!image) {
        GVLog(QStringLiteral("Invalid image data for %1 - lenght of %2").arg(layerName()).arg(length));
        GVLog(QStringLiteral("Could not read the layer!"));
        // A layer under one pixel is stored without data; anything else is a row we cannot read.
        if (length > 0 || (stored.width() >= 1 && stored.height() >= 1))
            markDamaged(QStringLiteral("undecodable image data"), &database);
    } else {
        const cg::ColorSpaceRef space = colorSpace();
        // The image gets the document's colour space through a tagged copy, whereas layerWithImage
        // converts with copyPixels. If no copy can be made, the image keeps its own space.
        if (image->colorSpace() && !cg::ColorSpace::equal(image->colorSpace(), space))
            if (auto tagged = cg::Image::createCopyWithColorSpace(image, space)) image = tagged;
        // A freshly decoded picture already in the layer's own pixel layout becomes the layer's
        // buffer as it is: no second buffer of the layer's size is made, filled and copied into.
        if (!acc_) acc_ = accumulatorTakingPixelsOfImage(std::move(image));
        // The image is still set when its pixels were not taken over as the buffer; it then goes
        // through the usual path and is committed below.
        if (image) setPixelBackedCIImage(ci::CIImage::imageWithCGImage(image, CIImageOptions()));
    }
    // Also reached when there was no image, so an empty layer still gets its stored position.
    setDrawDelta(origin);
    commitCIImageToBackingContext();
}

// ---- Legacy property-list form -------------------------------------------------------------------

bool GVBitmapLayer::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVLayer::loadPropertyListRepresentation(dictionary);

    // The size is stored as "{width, height}", the same form as a point.
    const QPointF sizeValues =
        GVBitmapLayerPointFromString(dictionary.value(GVBitmapLayerSizeKey).toString());
    const QSizeF storedSize(sizeValues.x(), sizeValues.y());
    const QPointF storedDelta =
        GVBitmapLayerPointFromString(dictionary.value(GVBitmapLayerDrawDeltaKey).toString());
    // The pixels may cover another area than the layer's size; the save frame, when present, gives
    // their real dimensions.
    QSizeF pixelSize = storedSize;
    if (dictionary.contains(GVBitmapLayerSaveFrameKey))
        pixelSize =
            GVBitmapLayerRectFromString(dictionary.value(GVBitmapLayerSaveFrameKey).toString()).size();

    const double bytesPerPixel = std::max(4.0, bytesPerPixelOfMode(bitDepthMode()));
    if (!isAcceptableLayerSize(storedSize, bytesPerPixel) ||
        !isAcceptableLayerSize(pixelSize, bytesPerPixel) || !isFinitePoint(storedDelta)) {
        GVLog(QStringLiteral("Refusing the legacy layer %1: its size is beyond %2 pixels or not a number")
                  .arg(layerName())
                  .arg(GVBitmapLayerMaximumDimension));
        // The layer stays in the document, empty and marked as damaged. The method returns true
        // here too, so a refused size does not count as a failed load.
        damaged_ = true;
        GVLogUp(QStringLiteral("The layer \"%1\" could not be read (size out of range).").arg(layerName()));
        return true;
    }

    // Fractions are cut off and a zero side becomes one pixel, so the buffer is never empty.
    const size_t width = std::max<size_t>(1, size_t(pixelSize.width()));
    const size_t height = std::max<size_t>(1, size_t(pixelSize.height()));
    // Rounds up to a multiple of 16: a width of 5 takes 20 bytes and gets a row of 32, while a
    // width of 4 fits exactly in 16.
    const size_t rowBytes = (4 * width + 15) & ~size_t(15);
    const size_t length = rowBytes * height;

    QByteArray bytes = dictionary.value(GVBitmapLayerImageDataKey).toByteArray();
    if (!dictionary.contains(GVBitmapLayerImageDataKey)) {
        const QByteArray compressed = dictionary.value(GVBitmapLayerCompressedImageDataKey).toByteArray();
        // Data that cannot be inflated counts as no bytes at all, so the layer loads transparent
        // and is reported as short below.
        bytes = compressed.isEmpty() ? QByteArray()
                                     : zlibInflate(compressed, qsizetype(length)).value_or(QByteArray());
    }

    // Short data is reported but not refused: the rows that are there are kept.
    if (size_t(bytes.size()) < length) {
        GVLog(QStringLiteral(
                  "The legacy layer %1 holds %2 of its %3 bytes of pixels; the rest stays transparent")
                  .arg(layerName())
                  .arg(bytes.size())
                  .arg(qulonglong(length)));
        services().layerPixelDataWasShort(*this);
    }

    // 8-bit premultiplied ARGB, top row first, rows rounded up to 16 bytes; missing bytes stay clear.
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[length]);
    // The allocation above returns null instead of throwing, so a lack of memory costs this layer
    // and not the whole document.
    if (!pixels) {
        damaged_ = true;
        GVLogUp(QStringLiteral("The layer \"%1\" could not be read (not enough memory).").arg(layerName()));
        return true;
    }
    std::memset(pixels.get(), 0, length);
    // Copies no more than either side holds: extra bytes are ignored, and missing ones stay zero
    // from the line above.
    std::memcpy(pixels.get(), bytes.constData(), std::min(length, size_t(bytes.size())));
    cg::BitmapFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 32;
    format.bytesPerRow = rowBytes;
    format.bitmapInfo = cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrderDefault;
    format.colorSpace = colorSpace();
    if (cg::ImageRef image = cg::Image::create(format, pixels.get()))
        setCIImage(ci::CIImage::imageWithCGImage(
            image, {{ci::kCIImageColorSpace, QVariant::fromValue(colorSpace())}}));

    // Size and position are set after setCIImage, which derives its own from the image: with a
    // document it would leave the position at the image's origin.
    setSize(storedSize);
    drawDelta_ = storedDelta;
    // The position was assigned straight to the field, so the change is announced here.
    didChange();
    return true;
}
