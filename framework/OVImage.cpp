/*
 * Reads an image from a file or from bytes and draws it, in the form of an SQLite database or of a
 * property list. The leading bytes choose the reader. The database reader leaves a connection
 * behind, and that connection later sends drawing to the stored picture; the property-list reader
 * leaves a list of layers, which are painted one by one. Rendering the whole canvas goes through
 * the same drawing method, into a bitmap of the canvas size.
 */
#include "OVImage.h"

#include "OVBitmapLayer.h"
#include "OVShapeLayer.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "database/KLDatabase.h"
#include "io/ImageSource.h"
#include "ns/Error.h"
#include "ns/Geometry.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cmath>
#include <sqlite3.h>

namespace {

// Every stored attribute is read with this query, as text or as bytes; the name is bound as its
// parameter.
const QString AttributeQuery = QStringLiteral("select value from image_attributes where name = ?");

// The legacy form is one property list; a file larger than this is not one the program wrote.
constexpr qint64 MaximumLegacyFileSize = qint64(1) << 31;

// Gives null when the data holds no picture; further pictures in the data are not used.
cg::ImageRef decodeFirstImage(const QByteArray &data) {
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    if (!source || source->count() == 0) return nullptr;
    return source->createImageAtIndex(0);
}

} // namespace

// Sizes are written as point text, with the width as x and the height as y; OVSizeFromString reads
// them back the same way.
QString OVStringFromSize(QSizeF size) {
    return ns::stringFromPoint(QPointF(size.width(), size.height()));
}

QSizeF OVSizeFromString(const QString &text) {
    const QPointF point = ns::pointFromString(text);
    return QSizeF(point.x(), point.y());
}

std::shared_ptr<OVImage> OVImage::imageWithFilePath(const QString &path) {
    auto image = std::make_shared<OVImage>();
    image->readFileAtPath(path);
    // Set whether or not the read worked. The member starts as false, which would make the legacy
    // form paint a white canvas under its layers.
    image->setTransparentBackground(true);
    return image;
}

std::shared_ptr<OVImage> OVImage::imageWithURL(const QUrl &url) {
    // A URL that is not a local file is reduced to its path; nothing is downloaded.
    return imageWithFilePath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

std::shared_ptr<OVImage> OVImage::imageWithData(const QByteArray &data) {
    auto image = std::make_shared<OVImage>();
    image->readData(data);
    image->setTransparentBackground(true);
    return image;
}

OVImage::OVImage() = default;

// The connection is closed before the temporary file is removed, as some platforms refuse to
// delete an open file. The path is empty for an image read from the caller's own file, so that
// file stays.
OVImage::~OVImage() {
    cachedCGImage_.reset();
    layers_.reset();
    if (db_) db_->close();
    db_.reset();
    if (!databasePathToDelete_.isEmpty()) QFile::remove(databasePathToDelete_);
}

void OVImage::readFileAtPath(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ns::log(QStringLiteral("Could not read the file at %1: %2").arg(path, file.errorString()));
        return;
    }
    // Peeking does not move the read position, so readAll below still starts at the first byte.
    if (file.peek(6) != "bplist") {
        // Every other file, an SQLite file or not, goes to the database reader.
        file.close();
        readDatabaseAtPath(path);
        return;
    }
    // Checked before readAll, which takes the whole file into memory.
    if (file.size() > MaximumLegacyFileSize) {
        ns::log(QStringLiteral("The file at %1 is too large to be an Orvia image").arg(path));
        return;
    }
    readData(file.readAll());
}

void OVImage::readData(const QByteArray &data) {
    // An SQLite database starts with the text "SQLite format 3". Other data is tried as a property
    // list.
    if (data.size() >= 7 && data.startsWith("SQLite")) {
        readDatabaseFromMemory(data);
        return;
    }
    ns::Error error;
    const QVariant root = ns::PropertyList::propertyListWithData(data, nullptr, &error);
    if (!root.isValid()) {
        ns::log(QStringLiteral("error: %1").arg(error.description()));
        return;
    }
    if (root.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap dictionary = root.toMap();
    const QVariant canvas = dictionary.value(QStringLiteral("canvasSize"));
    // Without a canvas size as text the dictionary is not taken for an image, and the layers stay
    // absent.
    if (canvas.typeId() != QMetaType::QString) return;
    canvasSize_ = OVSizeFromString(canvas.toString());
    LayerList layers;
    const QVariant list = dictionary.value(QStringLiteral("LayersList"));
    if (list.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : list.toList()) {
            // An entry that is no dictionary, or whose class is unknown, is left out; the others
            // keep their order.
            if (entry.typeId() != QMetaType::QVariantMap) continue;
            const QVariantMap layerDictionary = entry.toMap();
            const QString className = layerDictionary.value(QStringLiteral("class")).toString();
            std::shared_ptr<OVLayer> layer;
            if (className == QLatin1String("GVBitmapLayer"))
                layer = std::make_shared<OVBitmapLayer>();
            else if (className == QLatin1String("GVShapeLayer"))
                layer = std::make_shared<OVShapeLayer>();
            else
                continue;
            layer->loadPropertyListRepresentation(layerDictionary);
            layers.push_back(std::move(layer));
        }
    }
    // Assigned even when no layer was found: a legacy image that was read has an empty list, and
    // one that failed has none.
    layers_ = std::move(layers);
}

void OVImage::readDatabaseFromMemory(const QByteArray &data) {
    // Remembered before the file is created, so the destructor also removes a copy that was only
    // partly written.
    databasePathToDelete_ =
        QDir(QDir::tempPath())
            .filePath(
                QStringLiteral("%1.orvia").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()));
    QFile file(databasePathToDelete_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size()) {
        ns::log(QStringLiteral("Could not create temporary file to load orvia image"));
        return;
    }
    // Closing writes out what QFile still buffers; SQLite opens the file by its path and would
    // otherwise find it incomplete.
    file.close();
    readDatabaseAtPath(databasePathToDelete_);
}

void OVImage::readDatabaseAtPath(const QString &path) {
    // The connection is kept whatever the file turns out to be, so drawing takes the database path
    // from here on.
    db_ = KLDatabase::databaseWithPath(path);
    // Read only: a file the editor has open is never changed, and a missing one is not created. A
    // file that is no database opens too; every query then gives nothing.
    db_->openWithFlags(SQLITE_OPEN_READONLY);
    canvasSize_ = OVSizeFromString(db_->stringForQuery(AttributeQuery, QStringLiteral("imageSize")));
    const QString dpi = db_->stringForQuery(AttributeQuery, QStringLiteral("dpi"));
    // A file without this attribute keeps the default of 72 by 72.
    if (!dpi.isNull()) dpi_ = OVSizeFromString(dpi);
}

QByteArray OVImage::storedData(const QString &attributeName) const {
    if (!db_) return {};
    return db_->dataForQuery(AttributeQuery, attributeName);
}

QByteArray OVImage::compositeData() const {
    if (!db_) return {};
    QByteArray data = storedData(QStringLiteral("composite"));
    if (data.isNull()) ns::log(QStringLiteral("No composite data"));
    return data;
}

bool OVImage::hasThumbnail() const {
    if (!db_) return false;
    // Selects a constant instead of the value, so the picture's bytes are not fetched; a null
    // string means that there is no such row.
    return !db_->stringForQuery(QStringLiteral("select '1' from image_attributes where name = ?"),
                                QStringLiteral("thumbnail"))
                .isNull();
}

QByteArray OVImage::thumbnailData() const {
    return storedData(QStringLiteral("thumbnail"));
}

// The size is not stored as such: the thumbnail is decoded to learn it. Asking hasThumbnail first
// means an image without one gives 0 by 0 and no log line.
QSizeF OVImage::thumbnailSize() const {
    if (!hasThumbnail()) return QSizeF(0, 0);
    const io::ImageSourceRef source = io::ImageSource::createWithData(thumbnailData());
    if (!source || source->count() == 0) {
        ns::log(QStringLiteral("Could not turn the data into thumbnail"));
        return QSizeF(0, 0);
    }
    const cg::ImageRef image = source->createImageAtIndex(0);
    if (!image) {
        ns::log(QStringLiteral("Could not turn the data into thumbnail"));
        return QSizeF(0, 0);
    }
    return QSizeF(double(image->width()), double(image->height()));
}

void OVImage::drawFromDatabaseInContext(cg::Context &context, QSizeF size, bool isThumbnail) {
    // The decoded picture is kept, so later draws neither query the database nor decode again.
    if (!cachedCGImage_) {
        QByteArray data = isThumbnail ? thumbnailData() : storedData(QStringLiteral("composite"));
        // A file without a thumbnail is drawn from its full picture instead.
        if (data.isNull()) data = storedData(QStringLiteral("composite"));
        if (data.isNull()) {
            ns::log(QStringLiteral("No composite data"));
            return;
        }
        cachedCGImage_ = decodeFirstImage(data);
        if (!cachedCGImage_) {
            ns::log(QStringLiteral("Could not turn the data into an image"));
            return;
        }
    }
    context.drawImage(QRectF(QPointF(0, 0), size), cachedCGImage_);
}

void OVImage::drawInContext(cg::Context &context, QSizeF size) {
    if (db_) {
        drawFromDatabaseInContext(context, size, false);
        return;
    }
    if (!transparentBackground_) {
        context.setFillColor(cg::Color::rgb(1, 1, 1, 1));
        context.fillRect(QRectF(QPointF(0, 0), canvasSize_));
    }
    if (!layers_) return;
    // The list has the top layer first, so it is painted from its end: layers A, B, C are drawn as
    // C, B, A.
    for (auto it = layers_->rbegin(); it != layers_->rend(); ++it) {
        OVLayer &layer = **it;
        if (!layer.visible()) continue;
        // Saved for each layer, so that the flip of a shape layer does not reach the next one.
        context.saveGState();
        if (dynamic_cast<OVShapeLayer *>(&layer)) {
            // Shape layers keep their graphics in top-down coordinates.
            context.translateCTM(0, canvasSize_.height());
            // Together with the translation this turns y into height minus y: on a canvas 100
            // high, 10 becomes 90.
            context.scaleCTM(1, -1);
        }
        layer.drawInContext(context);
        context.restoreGState();
    }
}

// The legacy form has no separate thumbnail, so its layers are drawn as usual.
void OVImage::drawThumbnailInContext(cg::Context &context, QSizeF size) {
    if (db_)
        drawFromDatabaseInContext(context, size, true);
    else
        drawInContext(context, size);
}

cg::ImageRef OVImage::createCGImage() {
    const double width = std::trunc(canvasSize_.width()), height = std::trunc(canvasSize_.height());
    // Written as a negated test so that a NaN side is refused too.
    if (!(width >= 1 && height >= 1)) return nullptr;
    // Reckoned in double, so a huge canvas cannot overflow. 16384 by 16384 pixels reach the limit
    // exactly and pass; 20000 by 20000 need 1.6 billion bytes and do not.
    if (width * height * 4 > OVMaximumPixelBytes) {
        ns::log(QStringLiteral("The canvas of %1 by %2 pixels is too large to draw").arg(width).arg(height));
        return nullptr;
    }
    const cg::BitmapContextRef context =
        cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::deviceRGB(),
                                  cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Little);
    if (!context) return nullptr;
    drawInContext(*context, canvasSize_);
    return context->createImage();
}
