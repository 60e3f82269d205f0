// The transform accessories' image work on a 4000 × 3000 8-bit picture, rendered on all cores into
// 8-bit sRGB memory: the scale-and-rotate apply (scale 0.7, 37°, Lanczos), its preview frame during a
// knob drag (the plain affine road, scaled to a fit zoom of a 1920 × 1080 view and rendered for that
// view only; in the middle of a drag, and the first two frames of one), the keystone apply and the
// keystone crop's rectification (the built-in correction filter with its crop). Beside them, the same
// work by outside programs on the same picture: `vips similarity` (libvips) and ImageMagick's
// `convert -distort` (both ways), each run as a process reading and writing the picture in its
// own uncompressed format from the temporary folder (their times include starting the program and that
// reading and writing).

#include "BenchMain.h"
#include "BenchRender.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "tools/GVCanvasTransformingBox.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kScale = 0.7, kAngle = 37;

ci::CIImagePtr picture() {
    static const ci::CIImagePtr image = benchGradientTexturePicture(kWidth, kHeight);
    return image;
}

void render(benchmark::State &state, const std::function<ci::CIImagePtr()> &make) {
    const ci::CIContextPtr context = ci::CIContext::context();
    QRectF extent;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        const ci::CIImagePtr image = make();
        if (!image) {
            state.SkipWithError("no image");
            return;
        }
        extent = image->extent().toAlignedRect();
        out.resize(size_t(extent.width()) * size_t(extent.height()) * 4);
        context->render(image, out.data(), int(extent.width()) * 4, extent, ci::CIFormat::RGBA8,
                        cg::ColorSpace::sRGB());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["megapixels_out"] = extent.width() * extent.height() / 1e6;
}

std::shared_ptr<GVCanvasTransformingBox> scaledAndTurnedBox() {
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(0, 0, kWidth, kHeight));
    box->setKeepAspectRatio(true);
    box->setScale(kScale);
    box->setAngle(kAngle);
    return box;
}

void BM_ScaleAndRotateApplyLanczos(benchmark::State &state) {
    const auto box = scaledAndTurnedBox();
    const ci::CIImagePtr source = picture();
    render(state, [&] { return box->transformImage(source, true); });
}

// The frame the canvas shows while a knob is dragged: the affine road, zoomed to fit 1920 × 1080.
ci::CIImagePtr previewFrame(const GVCanvasTransformingBox &box) {
    const double fit = std::min(1920.0 / kWidth, 1080.0 / kHeight);
    return box.transformImage(picture(), false)
        ->imageByApplyingTransform(QTransform::fromScale(fit, fit))
        ->imageByCroppingToRect(QRectF(0, 0, kWidth * fit, kHeight * fit));
}

// A frame in the middle of a drag: the box keeps the source's reduced copies from the earlier frames.
void BM_ScaleAndRotatePreviewFrameAtFitZoom(benchmark::State &state) {
    const auto box = scaledAndTurnedBox();
    render(state, [&] { return previewFrame(*box); });
}

// The first two frames of a drag on a new box: the first samples the source, the second makes the
// reduced copy it and the later frames sample (the whole source read once more).
void BM_ScaleAndRotatePreviewFirstTwoFramesAtFitZoom(benchmark::State &state) {
    const ci::CIContextPtr context = ci::CIContext::context();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        const auto box = scaledAndTurnedBox();
        for (int frame = 0; frame < 2; ++frame) {
            const ci::CIImagePtr image = previewFrame(*box);
            const QRectF extent = image->extent().toAlignedRect();
            out.resize(size_t(extent.width()) * size_t(extent.height()) * 4);
            context->render(image, out.data(), int(extent.width()) * 4, extent, ci::CIFormat::RGBA8,
                            cg::ColorSpace::sRGB());
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// Corners pulled in as a person straightens a facade: the top narrower than the bottom.
struct Corners {
    QPointF tl{600, 2900}, tr{3400, 2800}, br{3900, 100}, bl{100, 200};
};

void BM_KeystoneApply(benchmark::State &state) {
    const ci::CIImagePtr source = picture();
    const Corners c;
    auto vector = [](QPointF p) { return QVariant::fromValue(ci::CIVector::vectorWithX(p.x(), p.y())); };
    render(state, [&] {
        return source->imageByApplyingFilter(QStringLiteral("CIPerspectiveTransform"),
                                             {{QStringLiteral("inputTopLeft"), vector(c.tl)},
                                              {QStringLiteral("inputTopRight"), vector(c.tr)},
                                              {QStringLiteral("inputBottomRight"), vector(c.br)},
                                              {QStringLiteral("inputBottomLeft"), vector(c.bl)}});
    });
}

// The keystone crop's rectification: the quadrilateral of the corners made an upright rectangle
// (the longer top or bottom edge wide, the longer side edge high), the rest cropped away.
void BM_KeystoneCropRectification(benchmark::State &state) {
    const ci::CIImagePtr source = picture();
    const Corners c;
    auto vector = [](QPointF p) { return QVariant::fromValue(ci::CIVector::vectorWithX(p.x(), p.y())); };
    render(state, [&] {
        return source->imageByApplyingFilter(QStringLiteral("CIPerspectiveCorrection"),
                                             {{QStringLiteral("inputTopLeft"), vector(c.tl)},
                                              {QStringLiteral("inputTopRight"), vector(c.tr)},
                                              {QStringLiteral("inputBottomRight"), vector(c.br)},
                                              {QStringLiteral("inputBottomLeft"), vector(c.bl)},
                                              {QStringLiteral("inputCrop"), true}});
    });
}

// ---- The outside programs ----

QString &folder() {
    static QTemporaryDir dir;
    static QString path = dir.path();
    return path;
}

// The picture written once as binary PPM (both programs read it without decoding work).
QString picturePPM() {
    static const QString path = [] {
        const QString file = folder() + QStringLiteral("/picture.ppm");
        QImage image(kWidth, kHeight, QImage::Format_RGBA8888);
        ci::CIContext::context()->render(picture(), image.bits(), int(image.bytesPerLine()),
                                         QRectF(0, 0, kWidth, kHeight), ci::CIFormat::RGBA8,
                                         cg::ColorSpace::sRGB());
        image.convertToFormat(QImage::Format_RGB888).save(file, "PPM");
        return file;
    }();
    return path;
}

void runProgram(benchmark::State &state, const QString &program,
                const std::function<QStringList()> &arguments) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        state.SkipWithError(qPrintable(program + QStringLiteral(" is not installed")));
        return;
    }
    const QStringList args = arguments();
    for (auto _ : state) {
        QProcess process;
        process.start(found, args);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError(qPrintable(program + QStringLiteral(" failed: ") +
                                           QString::fromLocal8Bit(process.readAllStandardError())));
            return;
        }
    }
}

void BM_VipsSimilarity(benchmark::State &state) {
    runProgram(state, QStringLiteral("vips"), [] {
        // The vips format in and out: no encoding work on either side.
        const QString in = folder() + QStringLiteral("/picture.v"),
                      out = folder() + QStringLiteral("/turned.v");
        QProcess::execute(QStringLiteral("vips"), {QStringLiteral("copy"), picturePPM(), in});
        return QStringList{QStringLiteral("similarity"),
                           in,
                           out,
                           QStringLiteral("--scale"),
                           QString::number(kScale),
                           QStringLiteral("--angle"),
                           QString::number(kAngle)};
    });
}

void BM_ImageMagickDistortPerspective(benchmark::State &state) {
    runProgram(state, QStringLiteral("convert"), [] {
        const Corners c;
        // Source corners, then where they go (ImageMagick's y runs down).
        auto pair = [](QPointF from, QPointF to) {
            return QStringLiteral("%1,%2 %3,%4 ")
                .arg(from.x())
                .arg(kHeight - from.y())
                .arg(to.x())
                .arg(kHeight - to.y());
        };
        const QString points = pair({0, double(kHeight)}, c.tl) +
                               pair({double(kWidth), double(kHeight)}, c.tr) +
                               pair({double(kWidth), 0}, c.br) + pair({0, 0}, c.bl);
        return QStringList{picturePPM(),
                           QStringLiteral("-virtual-pixel"),
                           QStringLiteral("transparent"),
                           QStringLiteral("-distort"),
                           QStringLiteral("Perspective"),
                           points.trimmed(),
                           folder() + QStringLiteral("/keystone.ppm")};
    });
}

// The same rectification by ImageMagick: the corners sent to the rectangle's corners, the output
// limited to that rectangle.
void BM_ImageMagickKeystoneRectification(benchmark::State &state) {
    runProgram(state, QStringLiteral("convert"), [] {
        const Corners c;
        const double w = std::max(QLineF(c.tl, c.tr).length(), QLineF(c.bl, c.br).length());
        const double h = std::max(QLineF(c.tl, c.bl).length(), QLineF(c.tr, c.br).length());
        // From where a corner is (ImageMagick's y runs down) to where it goes in the w × h output.
        auto pair = [](QPointF from, QPointF to) {
            return QStringLiteral("%1,%2 %3,%4 ")
                .arg(from.x())
                .arg(kHeight - from.y())
                .arg(to.x())
                .arg(to.y());
        };
        const QString points =
            pair(c.tl, {0, 0}) + pair(c.tr, {w, 0}) + pair(c.br, {w, h}) + pair(c.bl, {0, h});
        return QStringList{
            picturePPM(),
            QStringLiteral("-virtual-pixel"),
            QStringLiteral("transparent"),
            QStringLiteral("-define"),
            QStringLiteral("distort:viewport=%1x%2+0+0").arg(std::lround(w)).arg(std::lround(h)),
            QStringLiteral("-distort"),
            QStringLiteral("Perspective"),
            points.trimmed(),
            folder() + QStringLiteral("/rectified.ppm")};
    });
}

} // namespace

BENCHMARK(BM_ScaleAndRotateApplyLanczos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleAndRotatePreviewFrameAtFitZoom)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ScaleAndRotatePreviewFirstTwoFramesAtFitZoom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystoneApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsSimilarity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImageMagickDistortPerspective)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_KeystoneCropRectification)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagickKeystoneRectification)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QCoreApplication>(argc, argv);
}
