// The image encoder's target-size search against a downward sweep (100, 99, … until the first fit)
// and an exhaustive sweep (all 101 qualities: the true best), on a photo-like and a drawn
// screenshot-like picture, for targets at 50 %, 20 % and 8 % of the quality-90 size; side by side
// ImageMagick's jpeg:extent and cwebp's -size on the same picture and target; and plain encodes (JPEG
// at 90, PNG) next to vips. Counters: encodings (every run of the encoder, the probes among them),
// probes (encodings of a part of the picture), chosen quality, size, whether it fits, and the processor
// time of every thread and tool.
//
// JPEG and WebP run at 4000 × 3000, JPEG XL and AVIF at 1000 × 750 (their tools take seconds per
// encoding). ORVIA_ENCODER_BENCH_SCALE (e.g. 0.25) shrinks every picture for a quick run. The peers
// read a PNG of the picture (their time includes decoding it); a missing peer is skipped.

#include "BenchImages.h"
#include "cg/Image.h"
#include "encoder/KLImageEncoder.h"
#include "encoder/KLImageEncoderRegistration.h"
#include "foundation/KLFolders.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <map>
#include <sys/resource.h>

namespace {

double scale() {
    const double s = qEnvironmentVariable("ORVIA_ENCODER_BENCH_SCALE").toDouble();
    return s > 0 && s <= 1 ? s : 1.0;
}

// A drawn screenshot-like picture: flat panels, rules and lines of text.
cg::ImageRef screenshotLikeImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width, height / 14), QColor(52, 58, 70));
    painter.fillRect(QRect(0, height / 14, width / 5, height), QColor(228, 231, 236));
    QFont font = painter.font();
    font.setPixelSize(std::max(8, height / 60));
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const int line = font.pixelSize() * 3 / 2;
    for (int y = height / 14 + line, row = 0; y < height; y += line, ++row) {
        painter.drawText(
            width / 5 + 20, y,
            QStringLiteral("Row %1: The quick brown fox jumps over the lazy dog; 0123456789").arg(row));
        painter.drawText(10, y, QStringLiteral("Item %1").arg(row));
        if (row % 7 == 0) painter.fillRect(QRect(width / 5 + 20, y + 4, width / 3, 2), QColor(0, 122, 255));
    }
    painter.end();
    return cg::Image::createFromQImage(image);
}

struct Picture {
    cg::ImageRef image;
    QString png; // for the peers
};

const Picture &picture(const std::string &kind, int width, int height) {
    static std::map<std::string, Picture> cache;
    const std::string key = kind + std::to_string(width) + "x" + std::to_string(height);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Picture p;
    p.image = kind == "photo" ? benchPhotoLikeImage(size_t(width), size_t(height), 3)
                              : screenshotLikeImage(width, height);
    p.png = KLTemporaryFolder() + QStringLiteral("/encoder-bench-%1.png").arg(QString::fromStdString(key));
    auto encoder = KLImageEncoder::encoderWithUTI(io::kTypePNG);
    QFile file(p.png);
    if (file.open(QIODevice::WriteOnly)) file.write(encoder->encodeImage(p.image));
    return cache.emplace(key, p).first->second;
}

// Counts every encoding the search makes, and among them its probes: encodings of a part of the
// picture (the block of groups that cjxl's lossless quality is first tried on).
class CountingEncoder : public KLImageEncoder {
public:
    explicit CountingEncoder(const QString &type) { setValueForEncodingOption(type, KLImageEncodeUTI); }
    QByteArray encodePreparedImageOnce(const cg::ImageRef &image, const QVariantMap &properties) override {
        ++encodings;
        if (image->width() < width || image->height() < height) ++probes;
        return KLImageEncoder::encodePreparedImageOnce(image, properties);
    }
    size_t width = 0, height = 0; // the picture's
    int encodings = 0;
    int probes = 0;
};

QByteArray encodeAt(KLImageEncoder &encoder, const cg::ImageRef &image, int quality) {
    return encoder.encodePreparedImageOnce(image,
                                           {{io::kDestinationLossyCompressionQuality, quality / 100.0}});
}

qint64 target(const QString &type, const cg::ImageRef &image, int percent) {
    static std::map<std::pair<QString, const void *>, qint64> q90;
    auto &size = q90[{type, image.get()}];
    if (size == 0) {
        KLImageEncoder encoder;
        encoder.setValueForEncodingOption(type, KLImageEncodeUTI);
        size = encodeAt(encoder, image, 90).size();
    }
    return size * percent / 100;
}

// Processor time in milliseconds of every thread of this process, or of its finished children: the
// benchmark's CPU column counts the main thread alone, and a peer's process not at all.
double processorMilliseconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

enum Strategy { Search, Downward, Exhaustive };

void BM_TargetSize(benchmark::State &state, QString type, std::string kind, int width, int height,
                   Strategy strategy) {
    const Picture &p = picture(kind, int(width * scale()), int(height * scale()));
    const qint64 goal = target(type, p.image, int(state.range(0)));
    int encodings = 0, probes = 0, chosen = -1;
    qint64 size = 0;
    // The tools run as child processes: their time counts with ours.
    const double before = processorMilliseconds(RUSAGE_SELF) + processorMilliseconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        CountingEncoder encoder(type);
        encoder.width = p.image->width();
        encoder.height = p.image->height();
        encodings = 0;
        chosen = -1;
        size = 0;
        if (strategy == Search) {
            const QByteArray data = encoder.encodePreparedImage(p.image, {}, quint64(goal));
            size = data.size();
            if (!data.isEmpty()) chosen = encoder.lastSearchQuality();
            encodings = encoder.encodings;
            probes = encoder.probes;
        } else {
            for (int q = 100; q >= 0; --q) {
                const QByteArray data = encodeAt(encoder, p.image, q);
                if (!data.isEmpty() && data.size() <= goal && chosen < 0) {
                    chosen = q;
                    size = data.size();
                    if (strategy == Downward) break;
                }
            }
            encodings = encoder.encodings;
        }
    }
    state.counters["processor_ms"] = benchmark::Counter(processorMilliseconds(RUSAGE_SELF) +
                                                            processorMilliseconds(RUSAGE_CHILDREN) - before,
                                                        benchmark::Counter::kAvgIterations);
    state.counters["encodings"] = encodings;
    state.counters["probes"] = probes;
    state.counters["quality"] = chosen;
    state.counters["bytes"] = double(size);
    state.counters["target"] = double(goal);
    state.counters["fits"] = chosen >= 0 && size <= goal ? 1 : 0;
}

// A peer program on the picture's PNG; its output's size.
void BM_Peer(benchmark::State &state, QString program, QStringList arguments, QString outputSuffix,
             QString type, std::string kind, int width, int height, bool withTarget) {
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError((program + " is not installed").toStdString().c_str());
        return;
    }
    const Picture &p = picture(kind, int(width * scale()), int(height * scale()));
    const qint64 goal = withTarget ? target(type, p.image, int(state.range(0))) : 0;
    const QString out = KLTemporaryFolder() + "/encoder-bench-peer" + outputSuffix;
    QStringList args;
    for (QString a : arguments)
        args << a.replace("IN", p.png).replace("OUT", out).replace("TARGET", QString::number(goal));
    qint64 size = 0;
    const double before = processorMilliseconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        QProcess process;
        process.start(program, args);
        process.waitForFinished(600000);
        size = QFileInfo(out).size();
    }
    state.counters["processor_ms"] = benchmark::Counter(processorMilliseconds(RUSAGE_CHILDREN) - before,
                                                        benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(size);
    if (withTarget) {
        state.counters["target"] = double(goal);
        state.counters["fits"] = size > 0 && size <= goal ? 1 : 0;
    }
    QFile::remove(out);
}

void BM_Plain(benchmark::State &state, QString type, std::string kind, int width, int height) {
    const Picture &p = picture(kind, int(width * scale()), int(height * scale()));
    qint64 size = 0;
    const double before = processorMilliseconds(RUSAGE_SELF);
    for (auto _ : state) {
        auto encoder = KLImageEncoder::encoderWithUTI(type);
        encoder->setValueForEncodingOption(0.9, KLImageEncodeCompressionQuality);
        size = encoder->encodeImage(p.image).size();
    }
    state.counters["processor_ms"] =
        benchmark::Counter(processorMilliseconds(RUSAGE_SELF) - before, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(size);
}

void registerAll() {
    struct Format {
        QString type;
        const char *name;
        int width, height;
    };
    const Format formats[] = {{io::kTypeJPEG, "JPEG", 4000, 3000},
                              {io::kTypeWebP, "WebP", 4000, 3000},
                              {kUTTypeKLJPEGXL, "JPEGXL", 1000, 750},
                              {kUTTypeKLAVIF, "AVIF", 1000, 750}};
    for (const Format &f : formats)
        for (const std::string kind : {"photo", "screenshot"})
            for (const auto &[strategy, name] :
                 {std::pair{Search, "search"}, {Downward, "downward"}, {Exhaustive, "exhaustive"}})
                benchmark::RegisterBenchmark(
                    (std::string("TargetSize/") + f.name + "/" + kind + "/" + name).c_str(),
                    // A copy of the binding: clang 15 captures no structured binding.
                    [=, strategy = strategy](benchmark::State &state) {
                        BM_TargetSize(state, f.type, kind, f.width, f.height, strategy);
                    })
                    ->Arg(50)
                    ->Arg(20)
                    ->Arg(8)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    for (const std::string kind : {"photo", "screenshot"}) {
        benchmark::RegisterBenchmark(("Peer/JPEG/" + kind + "/magick-jpeg-extent").c_str(),
                                     [=](benchmark::State &state) {
                                         BM_Peer(state, "/usr/bin/convert",
                                                 {"IN", "-define", "jpeg:extent=TARGET", "OUT"}, ".jpg",
                                                 io::kTypeJPEG, kind, 4000, 3000, true);
                                     })
            ->Arg(50)
            ->Arg(20)
            ->Arg(8)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Peer/WebP/" + kind + "/cwebp-size").c_str(),
                                     [=](benchmark::State &state) {
                                         BM_Peer(state, "/usr/bin/cwebp",
                                                 {"-quiet", "-size", "TARGET", "IN", "-o", "OUT"}, ".webp",
                                                 io::kTypeWebP, kind, 4000, 3000, true);
                                     })
            ->Arg(50)
            ->Arg(20)
            ->Arg(8)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            ("Plain/JPEG90/" + kind).c_str(),
            [=](benchmark::State &state) { BM_Plain(state, io::kTypeJPEG, kind, 4000, 3000); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            ("Plain/PNG/" + kind).c_str(),
            [=](benchmark::State &state) { BM_Plain(state, io::kTypePNG, kind, 4000, 3000); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Peer/JPEG90/" + kind + "/vips-jpegsave").c_str(),
                                     [=](benchmark::State &state) {
                                         BM_Peer(state, "/usr/bin/vips",
                                                 {"jpegsave", "IN", "OUT", "--Q", "90"}, ".jpg",
                                                 io::kTypeJPEG, kind, 4000, 3000, false);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Peer/PNG/" + kind + "/vips-pngsave").c_str(),
                                     [=](benchmark::State &state) {
                                         BM_Peer(state, "/usr/bin/vips", {"pngsave", "IN", "OUT"}, ".png",
                                                 io::kTypePNG, kind, 4000, 3000, false);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KLImageEncoderRegister();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
