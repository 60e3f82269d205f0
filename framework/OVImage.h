#pragma once

#include "cg/Context.h"
#include "cg/Image.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

class KLDatabase;
class OVLayer;

// The size text of the native file, "{w, h}" in the C locale, and its lenient reading (the first two
// numbers; missing ones read as 0).
QString OVStringFromSize(QSizeF size);
QSizeF OVSizeFromString(const QString &text);

// The largest picture the framework allocates for one canvas or one legacy layer (8-bit RGBA). A
// file that claims more is drawn as nothing, with a log line, rather than exhausting the memory of
// the program that reads it.
constexpr double OVMaximumPixelBytes = double(1u << 30);

// Reads one native image file in either of its forms and draws it. The database form gives only the
// canvas size, the resolution and its stored flattened pictures (the layer rows are never read); the
// legacy property-list form gives its bitmap and shape layers, which are composited. Files are opened
// read only and never written. Failures are log lines and an empty image. One thread at a time.
class OVImage {
public:
    using LayerList = std::vector<std::shared_ptr<OVLayer>>;

    // Never null; a failed read leaves an empty image (canvas 0 by 0). Transparent background.
    static std::shared_ptr<OVImage> imageWithFilePath(const QString &path);
    static std::shared_ptr<OVImage> imageWithURL(const QUrl &url);
    static std::shared_ptr<OVImage> imageWithData(const QByteArray &data);

    OVImage();
    ~OVImage();
    OVImage(const OVImage &) = delete;
    OVImage &operator=(const OVImage &) = delete;

    // Each is called once, on a fresh object; success shows in canvasSize, layers and db.
    void readFileAtPath(const QString &path);
    void readData(const QByteArray &data);
    void readDatabaseAtPath(const QString &path);
    void readDatabaseFromMemory(const QByteArray &data);

    QSizeF canvasSize() const { return canvasSize_; }
    void setCanvasSize(QSizeF size) { canvasSize_ = size; }
    QSizeF dpi() const { return dpi_; }
    // The legacy form's layers, top layer first; absent for the database form.
    const std::optional<LayerList> &layers() const { return layers_; }
    void setLayers(std::optional<LayerList> layers) { layers_ = std::move(layers); }
    bool transparentBackground() const { return transparentBackground_; }
    void setTransparentBackground(bool transparent) { transparentBackground_ = transparent; }
    const cg::ImageRef &cachedCGImage() const { return cachedCGImage_; }
    void setCachedCGImage(cg::ImageRef image) { cachedCGImage_ = std::move(image); }
    // The read-only connection of the database form (its presence makes a database-form image).
    const std::shared_ptr<KLDatabase> &db() const { return db_; }
    // The temporary copy made for in-memory database data, removed with the object.
    const QString &databasePathToDelete() const { return databasePathToDelete_; }

    // Stored pictures of the database form (nothing without a connection).
    QByteArray compositeData() const;
    bool hasThumbnail() const;
    QByteArray thumbnailData() const;
    QSizeF thumbnailSize() const;
    // The value of one image attribute as bytes, or nothing; no log line.
    QByteArray storedData(const QString &attributeName) const;

    // Draws into the caller's context. The database form stretches its stored picture to the size;
    // the legacy form draws its layers in canvas pixels (the size is not used).
    void drawInContext(cg::Context &context, QSizeF size);
    void drawThumbnailInContext(cg::Context &context, QSizeF size);
    void drawFromDatabaseInContext(cg::Context &context, QSizeF size, bool isThumbnail);
    // The canvas rendered at 1:1 (8-bit, premultiplied alpha first, little-endian words); null for a
    // canvas of zero width or height, or one too large to allocate.
    cg::ImageRef createCGImage();

private:
    QSizeF canvasSize_{0, 0};
    QSizeF dpi_{72, 72};
    std::optional<LayerList> layers_;
    bool transparentBackground_ = false;
    std::shared_ptr<KLDatabase> db_;
    QString databasePathToDelete_;
    cg::ImageRef cachedCGImage_;
};
