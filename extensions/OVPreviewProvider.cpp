/*
 * Answers a preview request with a reply whose data is made later, by a block the receiver calls.
 * If the file's database opens, the block fetches the stored composite; otherwise it draws the
 * reason as a picture, so a failure also reaches the user as a preview and the handler's error
 * stays empty in both cases.
 */
#include "OVPreviewProvider.h"

#include "OVImageReader.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "database/KLDatabase.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

QByteArray OVPreviewProvider::errorPictureData(const QString &text) {
    const QSize size = errorPictureSize().toSize();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The painter lives in a block of its own, so that it has finished with the picture before
        // the picture is handed on for encoding.
        QPainter painter(&picture);
        QFont font = painter.font();
        font.setPointSizeF(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         text);
    }
    QByteArray data;
    const io::ImageDestinationRef destination = io::ImageDestination::createWithData(&data, io::kTypeTIFF, 1);
    if (!destination) return {};
    destination->addImage(cg::Image::createFromQImage(picture, cg::ColorSpace::genericRGB()));
    // The destination writes into `data`, which counts as complete only after finalize succeeds;
    // otherwise empty bytes are returned.
    return destination->finalize() ? data : QByteArray();
}

void OVPreviewProvider::providePreviewForFileRequest(const QUrl &url, const CompletionHandler &handler) {
    const std::shared_ptr<OVImageReader> reader = OVImageReader::readerWithURL(url);
    OVPreviewReply reply;
    if (reader->db() && reader->db()->isOpen()) {
        reply.contentType = QStringLiteral("public.image");
        reply.contentSize = reader->canvasSize();
        // The block shares ownership of the reader, which keeps the connection open after this
        // method returns. It fetches the bytes first and closes the connection afterwards.
        reply.dataCreationBlock = [reader] {
            const QByteArray data = reader->compositeData();
            reader->db()->close();
            return data;
        };
        handler(reply, ns::Error());
        return;
    }
    // The reason, learnt by reading the file.
    QFile file(url.toLocalFile());
    // Opened only to choose the message: a file that cannot be read gives the system's reason,
    // while one that can be read but did not open as a database gets the fixed text.
    const bool readable = file.open(QIODevice::ReadOnly);
    const QString reason =
        readable ? QStringLiteral("Could not access security scoped resource.") : file.errorString();
    const QString error = readable
                              ? QStringLiteral("(null)")
                              : QStringLiteral("Error Domain=NSCocoaErrorDomain Code=260 \"%1\"").arg(reason);
    reply.errorText = QStringLiteral("Could not read %1.\n%2\n%3").arg(url.toString(), reason, error);
    reply.contentType = QStringLiteral("public.tiff");
    reply.contentSize = errorPictureSize();
    // Captures a copy of the text alone, so the drawing depends neither on the reply nor on the
    // reader.
    reply.dataCreationBlock = [text = reply.errorText] { return errorPictureData(text); };
    handler(reply, ns::Error());
}
