// The diagnostics' image comparison of two equal PNG files: reading, decoding, drawing both into
// bitmap contexts and the parallel row pass over every pixel (nothing differs, so no row ends early).
// Nothing is opened on screen: the diagnostics' services are replaced by ones that do nothing.

#include "BenchMain.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "diagnostics/GVDiagnosticsServices.h"
#include "diagnostics/GVImageComparison.h"
#include "document/GVImageHelpers.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>

namespace {

// A noise picture written as PNG once per size; the path.
QString noiseFile(int width, int height) {
    const QString path = QDir::temp().filePath(QStringLiteral("compare-%1x%2.png").arg(width).arg(height));
    if (QFile::exists(path)) return path;
    QImage image(width, height, QImage::Format_RGBA8888);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random.generate() | 0xff000000u;
    }
    GVWriteCGImageToFileWithUTI(cg::Image::createFromQImage(image, cg::ColorSpace::sRGB()), path,
                                QStringLiteral("public.png"));
    return path;
}

void BM_CompareEqualPNGFiles(benchmark::State &state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const QString a = noiseFile(width, height);
    const QString b = QDir::temp().filePath(QStringLiteral("compare-copy-%1x%2.png").arg(width).arg(height));
    QFile::remove(b);
    QFile::copy(a, b);
    for (auto _ : state)
        benchmark::DoNotOptimize(GVImagesEqualAtPathsWithTolerance(a, b, 0, true));
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_CompareEqualPNGFiles)
    ->Args({640, 480})
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, [] {
        auto &services = GVDiagnosticsServices::shared();
        services.beep = [] {};
        services.openDocument = [](const QString &) {};
        services.openComparison = [](const QString &, const QString &) {};
    });
}
