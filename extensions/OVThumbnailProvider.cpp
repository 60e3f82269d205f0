/*
 * Answers a thumbnail request with a size and a block that draws later, or with an error. The
 * stored thumbnail is tried first and the composite second, and the picture found is decoded at
 * once, so that its pixel size can be fitted into the requested maximum before the reply goes out.
 */
#include "OVThumbnailProvider.h"

#include "OVImageReader.h"
#include "database/KLDatabase.h"
#include "ns/Log.h"

#include <QFile>
#include <cmath>

const QString OVThumbnailProvider::ErrorDomain = QStringLiteral("OVThumbnailProviderErrorDomain");

QSizeF OVThumbnailProvider::fittedSize(QSizeF pixels, QSizeF maximum) {
    const double w = pixels.width(), h = pixels.height();
    if (w <= maximum.width() && h <= maximum.height()) return pixels;
    // The smaller ratio: a picture is never made larger than either limit allows.
    const double ratio = std::min(maximum.width() / w, maximum.height() / h);
    // The floor keeps each side within its limit, and the minimum of 1 saves very flat pictures:
    // 1024 by 3 into 256 by 256 has the ratio 0.25, giving 256 by 0.75, which becomes 256 by 1.
    return QSizeF(std::max(1.0, std::floor(w * ratio)), std::max(1.0, std::floor(h * ratio)));
}

void OVThumbnailProvider::provideThumbnailForFileRequest(const OVThumbnailRequest &request,
                                                         const CompletionHandler &handler) {
    const QUrl url = request.fileURL;
    const std::shared_ptr<OVImageReader> reader = OVImageReader::readerWithURL(url);
    if (!reader->db() || !reader->db()->isOpen()) {
        QFile file(url.toLocalFile());
        // Only a file that cannot be read ends here, with the system's reason. One that is
        // readable but has no open database goes on to the picture lookups below.
        if (!file.open(QIODevice::ReadOnly)) {
            const ns::Error error(QStringLiteral("NSCocoaErrorDomain"), 260,
                                  QStringLiteral("The file “%1” couldn’t be opened: %2")
                                      .arg(url.toLocalFile(), file.errorString()),
                                  {{ns::Error::FilePathKey, url.toLocalFile()}});
            ns::log(error.description());
            handler(std::nullopt, error);
            return;
        }
    }
    cg::ImageRef image = reader->thumbnailImage();
    if (!image) image = reader->compositeImage();
    if (!image) {
        const QString text =
            QStringLiteral("Could not read composite data from Orvia file at: %1").arg(url.toString());
        ns::log(text);
        handler(std::nullopt, ns::Error(ErrorDomain, NoPictureError, text));
        return;
    }
    const QSizeF size =
        fittedSize(QSizeF(double(image->width()), double(image->height())), request.maximumSize);
    OVThumbnailReply reply;
    reply.contextSize = size;
    // Mutable because the block gives up its image once it is drawn; it then closes the connection
    // that the captured reader kept open. The size is in points, so 256 by 128 at scale 2 fills
    // 512 by 256 pixels.
    reply.drawingBlock = [image, reader, size](cg::Context &context, double scale) mutable {
        context.drawImage(QRectF(0, 0, size.width() * scale, size.height() * scale), image);
        image.reset();
        if (reader->db()) reader->db()->close();
        return true;
    };
    handler(std::move(reply), ns::Error());
}
