/*
 * Converts between Qt images and the graphics and Core Image types, and builds drawing, thumbnail,
 * inversion and export helpers on those conversions. Null images are turned away before any
 * conversion, and the functions answer a null image, a null pointer or an empty path, or draw
 * nothing. Inversion goes from Qt image to Core Image, through a filter and back; export goes
 * through a graphics image to TIFF bytes and then to a file.
 */
#include "foundation/KLNSImageAdditions.h"

#include "ci/CIFilter.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVImageConversions.h"
#include "foundation/GVNSImageAdditions.h"
#include "foundation/KLFolders.h"
#include "io/ImageTypes.h"
#include "ns/Log.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QUrl>
#include <QUuid>

QImage imageWithCGImage(const cg::ImageRef &image) {
    if (!image) return QImage();
    return image->toQImage(QImage::Format_RGBA8888_Premultiplied);
}

ci::CIImagePtr CIImage(const QImage &image) {
    if (image.isNull()) return nullptr;
    return ci::CIImage::imageWithCGImage(cg::Image::createFromQImage(image));
}

void drawAtPoint(const QImage &image, cg::BitmapContext &context, const QPointF &point) {
    cg::ImageRef cgImage = image.isNull() ? nullptr : cg::Image::createFromQImage(image);
    if (!cgImage) return;
    // Blend mode and opacity are set whatever the caller left in the context, and the saved state
    // gives the caller's settings back afterwards.
    context.saveGState();
    context.setBlendMode(cg::BlendMode::Normal);
    context.setAlpha(1);
    context.drawImage(QRectF(point, QSizeF(image.width(), image.height())), cgImage);
    context.restoreGState();
}

void draw(const QImage &image, cg::BitmapContext &context) {
    drawAtPoint(image, context, QPointF(0, 0));
}

QIcon removeAllButLargestRepresentation(const QIcon &icon) {
    const QList<QSize> sizes = icon.availableSizes();
    // Also covers an icon that lists no sizes, for which front() below would be invalid.
    if (sizes.size() <= 1) return icon;
    QSize largest = sizes.front();
    for (const QSize &s : sizes)
        if (float(s.width()) > float(largest.width())) largest = s;
    QIcon result;
    result.addPixmap(icon.pixmap(largest));
    return result;
}

QImage scaledCenteredImageWithMaxWidthHeight(const QImage &image, double maxWidthHeight,
                                             const QImage &backgroundImage, const QColor &borderColor) {
    if (image.isNull()) return QImage();
    const double pw = image.width(), ph = image.height();
    double m = maxWidthHeight;
    // An image smaller than the limit on both sides shrinks the square instead of being enlarged:
    // 60 × 30 with a limit of 100 gives m = 60.
    if (pw < m && ph < m) m = std::max(pw, ph);
    // The longer side becomes m and the other follows in proportion: 400 × 200 with m = 100 is
    // drawn as 100 × 50.
    QSizeF drawn = pw > ph ? QSizeF(m, ph * double(float(m / pw))) : QSizeF(pw * double(float(m / ph)), m);
    // Rounded up so that a fractional m still fits into whole pixels.
    const int side = int(std::ceil(m));
    QImage square(side, side, QImage::Format_RGBA8888_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    if (!backgroundImage.isNull()) {
        painter.fillRect(QRectF(0, 0, m, m), QBrush(backgroundImage));
        painter.setPen(QPen(borderColor, 1));
        // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole frame
        // inside the square.
        painter.drawRect(QRectF(0.5, 0.5, m - 1, m - 1));
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The origin in y-up terms is ((m − w) / 2, (m − h) / 2); Qt counts y from the top.
    const double x = double(float((m - drawn.width()) * 0.5));
    const double yUp = double(float((m - drawn.height()) * 0.5));
    // For the 100 × 50 drawing in a square of 100, x is 0, yUp is 25 and the top edge is 100 - 25
    // - 50 = 25.
    painter.drawImage(QRectF(x, m - yUp - drawn.height(), drawn.width(), drawn.height()), image);
    painter.end();
    return square;
}

QImage invertedImage(const QImage &image) {
    ci::CIImagePtr img = CIImage(image);
    if (!img) return QImage();
    ci::CIImagePtr inverted = img->imageByApplyingFilter(QStringLiteral("CIColorInvert"));
    return NSImage(inverted);
}

QString openInDefaultEditor(const QImage &image) {
    cg::ImageRef cgImage = image.isNull() ? nullptr : cg::Image::createFromQImage(image);
    if (!cgImage) return {};
    const QByteArray data = KLImageDataFromImageRefWithType(cgImage, io::kTypeTIFF, {});
    if (data.isEmpty()) return {};
    const QString path =
        QDir(KLTemporaryFolder())
            .filePath(QStringLiteral("%1.tiff").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QFile file(path);
    // NewOnly makes opening fail if the file already exists, so nothing is overwritten; a short
    // write counts as failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size()) {
        ns::log(QStringLiteral("Could not write %1").arg(path));
        return {};
    }
    // Closing flushes buffered bytes before another program is asked to read the file.
    file.close();
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return path;
}

QStringList klImageContentTypes() {
    return io::sourceTypeIdentifiers();
}
