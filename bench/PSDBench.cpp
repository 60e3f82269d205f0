// Layered PSD files of 4000 × 3000 pixels with 10 layers: writing with PackBits-compressed channels
// and reading back. Reports the file size. When GIMP 2.10 is installed (gimp-console-2.10), the same
// file is loaded and saved again by GIMP's own file-psd-load and file-psd-save in its batch mode, timed
// inside GIMP around the two calls only (start-up excluded), so that both sides are measured in one run.
#include "BenchImages.h"
#include "BenchMain.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 10;

std::shared_ptr<KLPSD> makePSD() {
    auto psd = KLPSD::create();
    psd->setWidth(Width);
    psd->setHeight(Height);
    psd->setColorSpace(cg::ColorSpace::sRGB());
    for (size_t i = 0; i < Layers; ++i) {
        auto layer = KLPSDLayer::layerWithSize(QSizeF(Width, Height), psd);
        layer->setImage(benchPhotoLikeImage(Width, Height, unsigned(i)));
        layer->setLayerName(QStringLiteral("Layer %1").arg(i + 1));
        psd->baseLayerGroup()->addLayer(layer);
    }
    psd->setSavingCompositeImageRef(benchPhotoLikeImage(Width, Height, 99));
    return psd;
}

const QByteArray &writtenFile() {
    static const QByteArray data = makePSD()->PSDData();
    return data;
}

void BM_WritePSD10Layers(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto psd = makePSD();
        state.ResumeTiming();
        const QByteArray data = psd->PSDData();
        benchmark::DoNotOptimize(data.constData());
        state.counters["MB"] = double(data.size()) / 1e6;
    }
}
BENCHMARK(BM_WritePSD10Layers)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadPSD10Layers(benchmark::State &state) {
    const QByteArray &data = writtenFile();
    for (auto _ : state) {
        auto psd = KLPSD::imageWithData(data, nullptr);
        if (!psd || psd->baseLayerGroup()->layers().size() != Layers) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(psd.get());
    }
    state.counters["MB"] = double(data.size()) / 1e6;
}
BENCHMARK(BM_ReadPSD10Layers)->Unit(benchmark::kMillisecond)->Iterations(3);

// GIMP loading and saving the file: milliseconds of file-psd-load and of file-psd-save, measured by
// GIMP's script interpreter around each call; negative when GIMP is missing or failed.
std::pair<double, double> gimpLoadAndSave(const QString &path, const QString &output) {
    const QString gimp = QStandardPaths::findExecutable(QStringLiteral("gimp-console-2.10"));
    if (gimp.isEmpty()) return {-1, -1};
    const QString script =
        QStringLiteral(
            "(define (now) (let ((t (gettimeofday))) (+ (* 1000.0 (car t)) (/ (cadr t) 1000.0))))"
            "(let* ((t0 (now))"
            "       (image (car (file-psd-load RUN-NONINTERACTIVE \"%1\" \"%1\")))"
            "       (t1 (now)))"
            "  (file-psd-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image))"
            "                 \"%2\" \"%2\" 1 0)"
            "  (let ((t2 (now)))"
            "    (gimp-message (string-append \"psd-load-ms \" (number->string (- t1 t0))"
            "                                 \" psd-save-ms \" (number->string (- t2 t1))))))")
            .arg(path, output);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gimp,
                  {QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-b"),
                   script, QStringLiteral("-b"), QStringLiteral("(gimp-quit 0)")});
    if (!process.waitForFinished(600000)) return {-1, -1};
    const QString text = QString::fromLocal8Bit(process.readAll());
    const auto match =
        QRegularExpression(QStringLiteral("psd-load-ms ([0-9.]+) psd-save-ms ([0-9.]+)")).match(text);
    if (!match.hasMatch()) return {-1, -1};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

// GIMP's load and save of the file this benchmark's reader reads, side by side with the two above:
// "load" and "save" are GIMP's milliseconds; the iteration time is their sum.
void BM_GIMPLoadAndSavePSD10Layers(benchmark::State &state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("layers.psd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writtenFile()) != writtenFile().size()) {
        state.SkipWithError("could not write the file");
        return;
    }
    file.close();
    if (QStandardPaths::findExecutable(QStringLiteral("gimp-console-2.10")).isEmpty()) {
        state.SkipWithError("GIMP 2.10 is not installed (gimp-console-2.10)");
        return;
    }
    double load = 0, save = 0;
    for (auto _ : state) {
        const auto [l, s] = gimpLoadAndSave(path, folder.filePath(QStringLiteral("saved.psd")));
        if (l < 0) {
            state.SkipWithError("GIMP failed");
            return;
        }
        load = l, save = s;
        state.SetIterationTime((l + s) / 1000.0);
    }
    state.counters["load_ms"] = load;
    state.counters["save_ms"] = save;
}
BENCHMARK(BM_GIMPLoadAndSavePSD10Layers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
