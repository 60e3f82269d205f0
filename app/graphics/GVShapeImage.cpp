/*
 * Holds a picture in a shape's box and draws it stretched to that box, optionally mirrored,
 * rotated and shadowed. The source picture stays untouched; a rendering at box size, with the
 * flips baked in, is built on first use and cached until the picture, the flips or the box size
 * change. For storage the picture becomes PNG data inside a keyed archive. A stored value that
 * cannot be decoded is remembered with its key and written back on the next save, until a picture
 * replaces it.
 */
#include "graphics/GVShapeImage.h"

#include "io/ImageDestination.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "ns/KeyedArchive.h"

#include <QDir>
#include <QPainter>
#include <cmath>

const QString GVShapeImage::ErrorDomain = QStringLiteral("GVShapeImageErrorDomain");

namespace {

const QString kImage2 = QStringLiteral("Image2");
const QString kImage = QStringLiteral("Image");
const QString kFlippedHorizontally = QStringLiteral("FlippedHorizontally");
const QString kFlippedVertically = QStringLiteral("FlippedVertically");
const QString kIsScreenShot = QStringLiteral("IsScreenShot");

// The picture data inside a stored value: the root of a keyed archive (this program's form, the
// image as PNG data, or the platform's image archive, of which the first bitmap representation's
// TIFF or PNG data is taken), or of an old typed stream, when that is data. The readers admit no
// other class.
QByteArray pictureDataOf(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QByteArray) return {};
    const QByteArray data = value.toByteArray();
    ns::ArchiveReadLimits limits;
    // Lets the readers hand back an image object as the root, which the ArchivedImage branch below
    // depends on.
    limits.admitImages = true;
    QVariant root;
    if (ns::KeyedArchive::isKeyedArchive(data))
        root = ns::KeyedArchive::unarchivedRootObject(data, limits);
    else if (ns::TypedStream::isTypedStream(data))
        root = ns::TypedStream::unarchivedRootObject(data, limits);
    if (root.metaType() == QMetaType::fromType<ns::ArchivedImage>())
        return root.value<ns::ArchivedImage>().data;
    // Data in neither archive form leaves root invalid, so it ends here as an empty array, which
    // decodePicture turns into a null picture.
    return root.metaType().id() == QMetaType::QByteArray ? root.toByteArray() : QByteArray();
}

cg::ImageRef decodePicture(const QByteArray &bytes) {
    if (bytes.isEmpty()) return nullptr;
    const io::ImageSourceRef source = io::ImageSource::createWithData(bytes);
    if (!source || source->count() == 0) return nullptr;
    return source->createImageAtIndex(0);
}

} // namespace

GVShapeImage::GVShapeImage() {
    // drawInCanvas runs the base drawing after the picture, so the fill is switched off from the
    // start.
    setDrawsFill(false);
}

GVGraphicPtr GVShapeImage::copy() const {
    auto c = std::make_shared<GVShapeImage>();
    copyBaseInto(*c);
    c->setImage(image_);
    c->setFlippedHorizontally(flippedHorizontally_);
    c->setFlippedVertically(flippedVertically_);
    // Must come after setImage, which clears both undecoded fields whenever it changes the
    // picture.
    c->undecodedKey_ = undecodedKey_;
    c->undecodedValue_ = undecodedValue_;
    return c;
}

void GVShapeImage::setImage(const cg::ImageRef &image) {
    if (image == image_) return;
    // The undo step goes through this same setter, so undoing registers the opposite step in turn.
    registerUndo([old = image_](GVGraphic &g) { static_cast<GVShapeImage &>(g).setImage(old); });
    image_ = image;
    // A picture set by the user replaces whatever undecoded value the file held.
    undecodedKey_.clear();
    undecodedValue_ = QVariant();
    cachedImage_.reset();
    didChange();
}

void GVShapeImage::setFlippedHorizontally(bool flag) {
    if (flag == flippedHorizontally_) return;
    registerUndo([old = flippedHorizontally_](GVGraphic &g) {
        static_cast<GVShapeImage &>(g).setFlippedHorizontally(old);
    });
    flippedHorizontally_ = flag;
    // The flips are baked into the cached rendering, so it has to be rebuilt.
    cachedImage_.reset();
    didChange();
}

void GVShapeImage::setFlippedVertically(bool flag) {
    if (flag == flippedVertically_) return;
    registerUndo([old = flippedVertically_](GVGraphic &g) {
        static_cast<GVShapeImage &>(g).setFlippedVertically(old);
    });
    flippedVertically_ = flag;
    cachedImage_.reset();
    didChange();
}

void GVShapeImage::setBounds(const QRectF &rect) {
    // A plain move keeps the rendering, because drawInCanvas places it at the box origin at draw
    // time.
    if (rect.size() != bounds().size()) cachedImage_.reset();
    GVGraphic::setBounds(rect);
}

// A leading "~" becomes the home directory, so "~/a.png" reads "a.png" there. If the file cannot
// be read or holds no image, the current picture stays.
void GVShapeImage::setImageFile(const QString &path) {
    QString file = QDir::cleanPath(path);
    if (file.startsWith(u'~')) file = QDir::homePath() + file.mid(1);
    const io::ImageSourceRef source = io::ImageSource::createWithPath(file);
    if (!source || source->count() == 0) return;
    if (cg::ImageRef picture = source->createImageAtIndex(0)) setImage(picture);
}

// Returns the cached rendering or builds it. The result is null without a picture, for a box under
// one pixel in either direction, or for one that is too large; nothing is cached then, so the next
// call tries again.
cg::ImageRef GVShapeImage::transformedImage() {
    if (cachedImage_) return cachedImage_;
    if (!image_) return nullptr;
    const QRectF b = bounds();
    const QSizeF own(double(image_->width()), double(image_->height()));
    // At natural size without flips the source picture itself serves as the rendering, with no
    // resampling.
    if (b.size() == own && !flippedHorizontally_ && !flippedVertically_) {
        cachedImage_ = image_;
        ++buildCount_;
        return cachedImage_;
    }
    if (b.width() <= 0 || b.height() <= 0) return nullptr;
    // Whole pixels covering the box; the picture fills the truncated size from the lower-left corner.
    const int w = int(std::ceil(b.width())), h = int(std::ceil(b.height()));
    // A box of 10.4 × 5.6 gives an 11 × 6 canvas with the picture scaled to 10 × 5. Unflipped, it
    // covers image rows 1 to 5 and leaves row 0 and the last column transparent.
    const int pw = int(std::trunc(b.width())), ph = int(std::trunc(b.height()));
    // The product is taken in 64 bits so that it cannot overflow; 16384 × 16384 is exactly 2^28
    // and still passes.
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || qint64(w) * h > (qint64(1) << 28)) return nullptr;
    QImage canvas(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull()) return nullptr;
    canvas.fill(Qt::transparent);
    {
        // The inner block ends the painter before the canvas is converted below.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Picture pixels (u, v; row 0 on top) → y-up box coordinates (u, ph − v) → the flips in the
        // box (x → w − x, y → h − y) → the Qt image (row 0 on top).
        const QTransform picture(1, 0, 0, -1, 0, ph);
        // The offsets use the unrounded box size: with a width of 10.4 and a 10 pixel picture, a
        // horizontal flip maps 0 to 10.4 and 10 to 0.4.
        const QTransform flips(flippedHorizontally_ ? -1 : 1, 0, 0, flippedVertically_ ? -1 : 1,
                               flippedHorizontally_ ? b.width() : 0, flippedVertically_ ? b.height() : 0);
        const QTransform toImage(1, 0, 0, -1, 0, h);
        // QTransform products apply from left to right, so the flips act in y-up box coordinates
        // before the last step turns the rows back.
        p.setTransform(picture * flips * toImage);
        p.drawImage(QRectF(0, 0, pw, ph), image_->toQImage());
    }
    cachedImage_ = cg::Image::createFromQImage(canvas);
    ++buildCount_;
    return cachedImage_;
}

void GVShapeImage::drawInCanvas(cg::Context &context) {
    const QRectF b = bounds();
    context.saveGState();
    if (std::fabs(angle()) > 1e-6) {
        // Moves the origin to the box centre, turns, and moves back, so the box rotates about its
        // centre. The factor is π/180, from degrees to radians.
        context.translateCTM(b.center().x(), b.center().y());
        context.rotateCTM(angle() * 0.017453292519943295);
        context.translateCTM(-b.center().x(), -b.center().y());
    }
    if (hasShadow()) {
        // The shadow is set before the layer opens so that it applies to the layer as a whole.
        // Without a shadow colour of its own, the shape uses black at one third opacity.
        context.setShadowWithColor(shadowOffset(), shadowBlurRadius(),
                                   shadowColor().value_or(cg::Color::gray(0, 0.3333333432674408)));
        context.beginTransparencyLayer(drawingBounds());
    }
    if (const cg::ImageRef picture = transformedImage()) {
        context.setBlendMode(cg::BlendMode::Normal);
        context.setAlpha(1.0);
        // Drawn at the rendering's own pixel size, which may exceed a fractional box by part of a
        // pixel; using the box size would resample it.
        context.drawImage(QRectF(b.x(), b.y(), double(picture->width()), double(picture->height())), picture);
    }
    if (hasShadow()) {
        context.endTransparencyLayer();
        context.setShadowWithColor(QSizeF(), 0, std::nullopt);
    }
    context.restoreGState();
    // Runs after the restore, so the base drawing starts from the caller's state and not from the
    // rotation applied above.
    GVGraphic::drawInCanvas(context);
}

// Keeps the box origin and resets size and flips, so transformedImage can then use the picture
// directly. Without a picture the box becomes 10 × 10.
void GVShapeImage::makeNaturalSize() {
    const QRectF b = bounds();
    const QSizeF size = image_ ? QSizeF(double(image_->width()), double(image_->height())) : QSizeF(10, 10);
    setBounds(QRectF(b.topLeft(), size));
    setFlippedHorizontally(false);
    setFlippedVertically(false);
}

void GVShapeImage::ovv2to3Upgrade(GVGraphicLayer *layer) {
    // Toggles the field directly, so no undo step is registered for the upgrade. A second call
    // would turn the picture back over.
    flippedVertically_ = !flippedVertically_;
    cachedImage_.reset();
    didChange();
    if (layer) layer->setDirty(true);
    GVGraphic::ovv2to3Upgrade(layer);
}

// Encodes the picture as PNG and wraps the bytes as the root of a keyed archive, the form
// pictureDataOf unwraps. A null picture or a failed encoding gives an empty array.
QByteArray GVShapeImage::archivedImageData(const cg::ImageRef &image) {
    if (!image) return {};
    QByteArray png;
    const io::ImageDestinationRef destination = io::ImageDestination::createWithData(&png, io::kTypePNG, 1);
    if (!destination) return {};
    destination->addImage(image);
    // The PNG bytes are complete only once finalize succeeds, so they are archived after it.
    if (!destination->finalize()) return {};
    return ns::KeyedArchive::archivedDataWithRootObject(png);
}

cg::ImageRef GVShapeImage::imageFromArchivedData(const QVariant &value) {
    return decodePicture(pictureDataOf(value));
}

QVariantMap GVShapeImage::propertyListRepresentation() const {
    QVariantMap d = GVGraphic::propertyListRepresentation();
    // An undecoded value goes back under the key it came from, so loading and saving does not lose
    // it.
    if (!undecodedKey_.isEmpty()) {
        d.insert(undecodedKey_, undecodedValue_);
    } else if (image_) {
        const QByteArray data = archivedImageData(image_);
        if (!data.isEmpty()) d.insert(kImage2, data);
    }
    d.insert(kFlippedHorizontally, flippedHorizontally_ ? QStringLiteral("YES") : QStringLiteral("NO"));
    d.insert(kFlippedVertically, flippedVertically_ ? QStringLiteral("YES") : QStringLiteral("NO"));
    d.insert(kIsScreenShot, isScreenShot_ ? QStringLiteral("YES") : QStringLiteral("NO"));
    return d;
}

bool GVShapeImage::loadPropertyListRepresentation(const QVariantMap &d,
                                                  const std::shared_ptr<GVDocumentInterface> &document,
                                                  ns::Error *error) {
    GVGraphic::loadPropertyListRepresentation(d, document, nullptr);
    bool undecodable = false;
    // "Image2" is read after "Image" and wins.
    for (const QString &key : {kImage, kImage2}) {
        if (!d.contains(key)) continue;
        if (cg::ImageRef picture = imageFromArchivedData(d.value(key))) {
            setImage(picture);
        } else if (!image_) {
            undecodedKey_ = key;
            undecodedValue_ = d.value(key);
            undecodable = true;
        }
    }
    // Covers an unreadable "Image" followed by a good "Image2": setImage has already dropped the
    // kept value, so no error is due.
    if (image_) undecodable = false;
    // A missing key keeps the current flag. A present one counts as true only as the exact string
    // "YES"; a boolean true or "yes" reads as false.
    const auto yes = [&](const QString &key, bool current) {
        if (!d.contains(key)) return current;
        const QVariant v = d.value(key);
        return v.metaType().id() == QMetaType::QString && v.toString() == QLatin1String("YES");
    };
    setFlippedHorizontally(yes(kFlippedHorizontally, flippedHorizontally_));
    setFlippedVertically(yes(kFlippedVertically, flippedVertically_));
    isScreenShot_ = yes(kIsScreenShot, isScreenShot_);
    cachedImage_.reset();
    // An unreadable picture does not fail the load: the result is still true, and the error is how
    // the caller learns of it.
    if (undecodable && error)
        *error = ns::Error(
            ErrorDomain, UndecodableImageError,
            QStringLiteral("The picture of an image shape could not be read; it is kept as it was."));
    return true;
}
