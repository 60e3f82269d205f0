/*
 * Keeps a scaled picture of an outside file as the layer's content and draws, previews and saves
 * the layer from it. The maker sets the URL and the document first, since rendering needs both,
 * and the finished picture then serves drawing, the thumbnail and the database row. One mutex
 * guards the URL and the picture, so the other methods go through the locking accessors and decode
 * or scale without holding it.
 */
#include "layers/GVLinkedLayer.h"

#include "ci/CIImage.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "layers/GVDocumentInterface.h"
#include "ns/Event.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

GVLinkedLayer::GVLinkedLayer() = default;

GVLinkedLayer::~GVLinkedLayer() = default;

std::shared_ptr<GVLinkedLayer>
GVLinkedLayer::linkedLayerWithFileURL(const QUrl &url, const std::shared_ptr<GVDocumentInterface> &document) {
    auto layer = std::make_shared<GVLinkedLayer>();
    layer->setFileRefURL(url);
    layer->setDocument(document);
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // toLocalFile is empty for a URL that is not a local file, so such URLs give no layer.
    if (path.isEmpty() || !info.exists()) return nullptr;
    const QString type = ns::TypeIdentifier::typeOfFileAtPath(path);
    if (type.isEmpty()) return nullptr;
    layer->setUti(type);
    layer->setLayerName(info.fileName());
    // A file that cannot be decoded still yields a layer, only without a picture; the checks above
    // cover existence and type alone.
    layer->updateLayerImage();
    layer->watchFile();
    return layer;
}

QUrl GVLinkedLayer::fileRefURL() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fileRefURL_;
}

void GVLinkedLayer::setFileRefURL(const QUrl &url) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileRefURL_ = url;
}

cg::ImageRef GVLinkedLayer::layerImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return layerImage_;
}

void GVLinkedLayer::updateLayerImage() {
    const QString path = fileRefURL().toLocalFile();
    const QSizeF canvasSize = document() ? document()->canvasBounds().size() : QSizeF();
    // An early return here or below keeps the previous picture and announces nothing.
    if (path.isEmpty() || canvasSize.isEmpty()) return;
    QImageReader reader(path);
    // Sizes from the file are checked before anything is allocated.
    const QSize fileSize = reader.size();
    // A format that cannot tell its size before decoding is refused too; a side of exactly 100000
    // passes.
    if (!fileSize.isValid() || fileSize.width() > 100000 || fileSize.height() > 100000) return;
    QImage picture = reader.read();
    if (picture.isNull()) return;
    // On an 800 × 800 canvas a 4000 × 3000 file becomes 800 × 600, and a 100 × 50 file is enlarged
    // to 800 × 400.
    picture = picture.scaled(canvasSize.toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cg::ImageRef image = cg::Image::createFromQImage(picture);
    if (!image) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        layerImage_ = image;
    }
    // Called after the lock is released: the mutex is not recursive, so anything reading
    // layerImage() during the announcement would deadlock.
    didChange();
}

bool GVLinkedLayer::openInEditor() {
    const QUrl url = fileRefURL();
    return url.isValid() && QDesktopServices::openUrl(url);
}

void GVLinkedLayer::mouseDown(const ns::Event &event, GVLayerCanvasServices &) {
    mouseDown(event.clickCount());
}

void GVLinkedLayer::mouseDown(int clickCount) {
    if (clickCount == 2) openInEditor();
}

std::shared_ptr<const ci::CIImage> GVLinkedLayer::CIImage() {
    if (cg::ImageRef image = layerImage()) return ci::CIImage::imageWithCGImage(image);
    return emptyBaseImageOfDocument();
}

cg::ImageRef GVLinkedLayer::thumbnail() {
    // The const reference selects the const overload; a plain thumbnail() call would enter this
    // method again.
    if (cg::ImageRef cached = static_cast<const GVLayer &>(*this).thumbnail()) return cached;
    // At least 1, so that a preference of zero does not ask for an empty picture.
    const int side = std::max(1, int(ns::UserDefaults::standardUserDefaults().integerForKey(
                                     QStringLiteral("layerTableRowHeight"))));
    QImage picture;
    if (cg::ImageRef image = layerImage())
        picture = image->toQImage().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The transparent pixel is stored like a real thumbnail.
    if (picture.isNull()) {
        picture = QImage(1, 1, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::transparent);
    }
    cg::ImageRef thumbnail = cg::Image::createFromQImage(picture);
    setThumbnail(thumbnail);
    return thumbnail;
}

void GVLinkedLayer::writeToDatabase(KLDatabase &database) {
    GVLayer::writeToDatabase(database);
    auto existing = database.executeQuery(QStringLiteral("select 1 from layers where id = ?"), layerId());
    // A query that fails counts as a missing row.
    if (!existing || !existing->next()) {
        // Stays null when there is no picture or PNG encoding fails; the row is inserted all the
        // same.
        QVariant data = KLNullValue();
        if (cg::ImageRef image = layerImage()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image->toQImage().save(&buffer, "PNG")) data = png;
        }
        database.executeUpdate(
            QStringLiteral("insert into layers (id, parent_id, uti, name, data) values (?,?,?,?,?)"),
            layerId(), parentLayerId().isNull() ? KLNullValue() : QVariant(parentLayerId()),
            QStringLiteral("public.png"), layerName(), data);
        const cg::ImageRef image = layerImage();
        // An 800 × 600 picture gives "{{0, 0}, {800, 600}}"; without a picture both sizes are 0.
        const QString frame = QStringLiteral("{{0, 0}, {%1, %2}}")
                                  .arg(image ? image->width() : 0)
                                  .arg(image ? image->height() : 0);
        setAttribute(QStringLiteral("frame"), frame, database);
        setAttribute(QStringLiteral("orvia.linkedFileURL"), fileRefURL().toString(), database);
        return;
    }
    // A row that exists keeps its stored picture, frame and file URL; just its parent and name are
    // brought up to date.
    database.executeUpdate(QStringLiteral("update layers set parent_id = ?, name = ? where id = ?"),
                           parentLayerId().isNull() ? KLNullValue() : QVariant(parentLayerId()), layerName(),
                           layerId());
}
