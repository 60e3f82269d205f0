// vectorflat: renders one SVG file into one PNG file at a chosen scale.
//
//   vectorflat <input.svg> <output.png> [scale: 1x, 2x, 3x, ...]
//
// Every failure writes one line to standard error and ends with status 1; success ends with 0 and
// prints nothing. References in the SVG resolve only inside the input file's folder; no script runs
// and nothing is fetched from the network. A rendering that takes longer than a minute ends as a
// failed rendering. The output file is replaced atomically, so a failed write leaves no partial PNG.
#include "SVGDimensions.h"
#include "SVGRenderer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cairo.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// A minute; the environment variable VECTORFLAT_TIME_LIMIT (seconds) may only shorten it, for tests.
int renderTimeLimitMilliseconds() {
    constexpr int limit = 60 * 1000;
    bool ok = false;
    const double seconds = qEnvironmentVariable("VECTORFLAT_TIME_LIMIT").toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds * 1000 >= limit) return limit;
    return std::max(1, int(seconds * 1000));
}

[[noreturn]] void failWith(const QByteArray &message) {
    std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
    std::fflush(stderr);
    // A rendering thread may still be busy: end at once instead of waiting for it.
    _exit(1);
}

// "2x", "2X", "2", "1.5x", "x3" and "1x5" (every x removed) in the C locale's notation; nothing for
// anything that is not a finite number greater than zero.
std::optional<double> parseScale(const QByteArray &argument) {
    QByteArray text = argument.toLower();
    text.replace('x', QByteArray());
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(QString::fromLatin1(text)).hasMatch()) return std::nullopt;
    const double value = std::strtod(text.constData(), nullptr);
    if (!std::isfinite(value) || !(value > 0)) return std::nullopt;
    return value;
}

// A leading tilde expanded to the home folder, made absolute against the current folder, with "."
// and ".." resolved.
QString standardisedPath(const QString &path) {
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(expanded));
}

cairo_status_t appendToByteArray(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

int main(int argc, char **argv) {
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 3) failWith("Usage: vectorflat <input.svg> <output.png> [scale: 1x, 2x, 3x, ...]\n");
    const QString inputPath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);
    double scaleFactor = 1.0;
    if (argc > 3) {
        const auto scale = parseScale(QByteArray(argv[3]));
        if (!scale) failWith(QByteArray("Error: Invalid scale '") + argv[3] + "'. Use 1x, 2x, 3x, etc.\n");
        scaleFactor = *scale;
    }

    const QString inputFile = standardisedPath(inputPath);
    const QString outputFile = standardisedPath(outputPath);
    if (!QFileInfo::exists(inputFile)) failWith(QByteArray("Error: File not found: ") + argv[1] + "\n");
    if (QFileInfo(inputFile).suffix().toLower() != QLatin1String("svg"))
        failWith("Error: Input file must be an SVG\n");

    QFile file(inputFile);
    if (QFileInfo(inputFile).isDir() || !file.open(QIODevice::ReadOnly))
        failWith("Error: Could not read SVG file\n");
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) failWith("Error: Could not read SVG file\n");
    file.close();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) failWith("Error: Could not read SVG file\n");

    SVGRenderer renderer;
    renderer.svgDimensions = parseSVGDimensions(text);

    // The rendering runs on its own thread so that a document that never finishes cannot hold the
    // program: after the time limit it ends as a failed rendering.
    std::thread([&renderer, &bytes, &inputFile, scaleFactor] {
        renderer.render(bytes, inputFile, scaleFactor);
    }).detach();
    if (!renderer.semaphore.tryAcquire(1, renderTimeLimitMilliseconds()))
        failWith("Error: Failed to render SVG\n");
    if (renderer.failure == SVGRenderer::Failure::Bitmap) failWith("Error: Could not create bitmap\n");
    if (!renderer.image) failWith("Error: Failed to render SVG\n");

    QByteArray png;
    if (cairo_surface_write_to_png_stream(renderer.image.get(), appendToByteArray, &png) !=
            CAIRO_STATUS_SUCCESS ||
        png.isEmpty())
        failWith("Error: Could not convert image to PNG\n");

    // Written beside the target and renamed over it: a failed write leaves the old file or none.
    QSaveFile output(outputFile);
    if (!output.open(QIODevice::WriteOnly) || output.write(png) != png.size() || !output.commit())
        failWith("Error: Could not write output file: " + output.errorString().toLocal8Bit() + "\n");
    return 0;
}
