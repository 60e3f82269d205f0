// The look-up-table filter with a 33-point cube on a 4000 × 3000 8-bit sRGB picture, rendered into
// 8-bit sRGB memory on all cores. bench/README.md tells how to run the same grading with
// ImageMagick's -hald-clut for comparison.

#include "BenchMain.h"
#include "BenchRender.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVLUTFilter.h"
#include "foundation/KLFileUtilities.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 4000, kHeight = 3000, kLattice = 33;

ci::CIImagePtr picture() {
    static const ci::CIImagePtr image = benchGradientTexturePicture(kWidth, kHeight);
    return image;
}

// A warm grade: red lifted, blue lowered, a gentle contrast curve on all three.
QByteArray gradedCube() {
    QByteArray text = "LUT_3D_SIZE 33\n\n";
    char line[64];
    for (int b = 0; b < kLattice; ++b)
        for (int g = 0; g < kLattice; ++g)
            for (int r = 0; r < kLattice; ++r) {
                auto curve = [](double v) { return v * v * (3 - 2 * v) * 0.5 + v * 0.5; };
                const double rv = std::pow(curve(r / 32.0), 0.9), gv = curve(g / 32.0),
                             bv = std::pow(curve(b / 32.0), 1.1);
                text += QByteArray(line, std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", rv, gv, bv));
            }
    return text;
}

void BM_LUTFilterCube33(benchmark::State &state) {
    GVRegisterFilters();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grade.cube"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(gradedCube()) < 0) {
        state.SkipWithError("could not write the cube");
        return;
    }
    file.close();
    const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QStringLiteral("GVLUTFilter"));
    filter->setValue(GVBookmarkDataFromURL(QUrl::fromLocalFile(path)),
                     QStringLiteral("inputLUTDataBookmarkURL"));
    filter->setValue(QVariant::fromValue(picture()), ci::kCIInputImageKey);
    if (!std::static_pointer_cast<GVLUTFilter>(filter)->processingLUT()) {
        state.SkipWithError("the cube did not load");
        return;
    }
    benchRenderFilterOutput(state, filter, kWidth, kHeight);
}

} // namespace

BENCHMARK(BM_LUTFilterCube33)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
