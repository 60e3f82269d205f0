/*
 * Rasterises window artwork into premultiplied ARGB images measured in device pixels, then stamps
 * the scale on them so that they draw at the requested size in points. The named lookup goes
 * through the file loader and replaces its null result with a transparent image.
 */
#include "window/GVWindowImages.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

QImage GVWindowImageFromFile(const QString &path, QSize size, double scale) {
    const QSize pixels = (QSizeF(size) * scale).toSize();
    QImage image;
    if (!QFileInfo::exists(path)) return {};
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) return {};
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
    } else {
        image = QImage(path);
        if (image.isNull()) return {};
        // The aspect ratio is kept, so a 100x50 bitmap asked for at 20x20 points and scale 2
        // becomes 40x20 pixels, not 40x40.
        image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

QImage GVWindowImageNamed(const QString &name, QSize size, double scale) {
    QImage image =
        GVWindowImageFromFile(QStringLiteral(":/window/") + name + QStringLiteral(".svg"), size, scale);
    if (image.isNull()) {
        image = QImage((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(scale);
    }
    return image;
}
