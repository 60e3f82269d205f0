// orvia-thumbnailer -s SIZE INPUT OUTPUT: the desktop's thumbnailer for native files. Writes a PNG
// of the file's stored thumbnail (or composite) fitted into SIZE by SIZE pixels, never enlarged.
// INPUT is a path or a file URI. On failure prints "Error: " and the reason, writes nothing and
// exits with status 1.

#include "OVThumbnailProvider.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>

namespace {

int fail(const QString &message) {
    std::fprintf(stderr, "Error: %s\n", qPrintable(message));
    return 1;
}

const char *Usage = "usage: orvia-thumbnailer -s size input output\n";

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 4 || arguments[0] != QLatin1String("-s")) {
        std::fputs(Usage, stderr);
        return 1;
    }
    bool ok = false;
    const int size = arguments[1].toInt(&ok);
    if (!ok || size < 1 || size > 4096)
        return fail(QStringLiteral("the size must be a number from 1 to 4096"));
    const QUrl input =
        arguments[2].contains(QLatin1String("://")) ? QUrl(arguments[2]) : QUrl::fromLocalFile(arguments[2]);
    if (!input.isLocalFile()) return fail(QStringLiteral("%1 is not a local file").arg(arguments[2]));
    const QString output = arguments[3];

    int status = 1;
    OVThumbnailProvider().provideThumbnailForFileRequest(
        {input, QSizeF(size, size), 1}, [&](std::optional<OVThumbnailReply> reply, const ns::Error &error) {
            if (!reply) {
                status = fail(error.localizedDescription());
                return;
            }
            const QSize pixels = reply->contextSize.toSize();
            const cg::BitmapContextRef context = cg::BitmapContext::create(
                nullptr, size_t(pixels.width()), size_t(pixels.height()), 8, 0, cg::ColorSpace::sRGB(),
                cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
            if (!context || !reply->drawingBlock(*context, 1)) {
                status = fail(QStringLiteral("could not draw the thumbnail"));
                return;
            }
            QByteArray png;
            const io::ImageDestinationRef destination =
                io::ImageDestination::createWithData(&png, io::kTypePNG, 1);
            if (destination) destination->addImage(context->createImage());
            if (!destination || !destination->finalize()) {
                status = fail(QStringLiteral("could not encode the thumbnail"));
                return;
            }
            // The file appears whole or not at all.
            QSaveFile file(output);
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
                status = fail(QStringLiteral("could not write %1: %2").arg(output, file.errorString()));
                return;
            }
            status = 0;
        });
    return status;
}
