// The metadata window over a JPEG with 400 metadata entries (EXIF, GPS and IPTC), side by side with
// exiftool making the same change to a copy of the file:
//   BM_WindowLoadAndAuthorEdit — the window's full load (every section) and one Author change typed
//                                 into it (four entries written, every field that shows them follows),
//                                 then the window closed;
//   BM_ExiftoolAuthorEdit — exiftool writing the same Author to a copy of the file (the process's run,
//                           wall time).
#include "BenchMain.h"
#include "BenchStartup.h"
#include "dialogs/GVDialogs.h"
#include "dialogs/GVImageMetaWindowController.h"
#include "document/GVDocument.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/UndoManager.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

namespace {

constexpr int Entries = 400;

// A photo whose metadata holds `Entries` entries: the TIFF entries, every EXIF and GPS tag exiv2 knows
// that takes a plain value, and IPTC keywords for the rest. Answers the number of entries written.
int writePhoto(const QString &path) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 60));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    auto file =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()), long(jpeg.size()));
    file->readMetadata();
    Exiv2::ExifData exif;
    int count = 0;
    for (const char *tiff :
         {"Make", "Model", "Software", "DateTime", "Artist", "Copyright", "ImageDescription"}) {
        exif[std::string("Exif.Image.") + tiff] = "bench";
        ++count;
    }
    for (const char *group : {"Photo", "GPSInfo"}) {
        for (const Exiv2::TagInfo *tag = Exiv2::ExifTags::tagList(group); tag && tag->tag_ != 0xffff; ++tag) {
            const char *value = nullptr;
            switch (tag->typeId_) {
            case Exiv2::asciiString:
                value = "bench";
                break;
            case Exiv2::unsignedShort:
            case Exiv2::unsignedLong:
                value = "1";
                break;
            case Exiv2::unsignedRational:
            case Exiv2::signedRational:
                value = "1/250";
                break;
            default:
                break;
            }
            // Pointers to other parts of the file are the writer's to make.
            const std::string name = tag->name_;
            if (!value || count >= Entries / 2 || name.find("Offset") != std::string::npos ||
                name.find("ByteCounts") != std::string::npos ||
                name.find("JPEGInterchange") != std::string::npos || name == "ExifTag" || name == "GPSTag" ||
                name == "SubIFDs" || name == "InteroperabilityTag")
                continue;
            try {
                Exiv2::Value::AutoPtr v = Exiv2::Value::create(tag->typeId_);
                if (v->read(value) == 0) {
                    exif.add(Exiv2::ExifKey(std::string("Exif.") + group + "." + tag->name_), v.get());
                    ++count;
                }
            } catch (const std::exception &) {
            }
        }
    }
    Exiv2::IptcData iptc;
    while (count < Entries) {
        Exiv2::StringValue keyword("keyword " + std::to_string(count));
        iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &keyword);
        ++count;
    }
    file->setExifData(exif);
    file->setIptcData(iptc);
    file->writeMetadata();
    Exiv2::BasicIo &io = file->io();
    io.open();
    Exiv2::DataBuf data = io.read(long(io.size()));
    io.close();
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char *>(data.pData_), qsizetype(data.size_));
    return count;
}

struct Photo {
    QTemporaryDir folder;
    QString path;
    Photo() : path(folder.filePath(QStringLiteral("photo.jpg"))) { writePhoto(path); }
};

Photo &photo() {
    static Photo shared;
    return shared;
}

void BM_WindowLoadAndAuthorEdit(benchmark::State &state) {
    GVInstallDialogs();
    auto document = benchStartupDocument(QSizeF(640, 480));
    ns::Error error;
    if (!document->readFromFile(photo().path, io::kTypeJPEG, &error)) {
        state.SkipWithError("the photo did not open");
        return;
    }
    document->setFilePath(photo().path);
    bool red = false;
    for (auto _ : state) {
        GVImageMetaWindowController *controller =
            GVImageMetaWindowController::exifControllerForDocument(*document);
        red = !red;
        controller->authorField()->setStringValue(red ? QStringLiteral("red, blue")
                                                      : QStringLiteral("green"));
        controller->textFieldChanged(controller->authorField());
        controller->closeUp();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
    state.counters["entries"] = Entries;
    document->close();
}

void BM_ExiftoolAuthorEdit(benchmark::State &state) {
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) {
        state.SkipWithError("exiftool (libimage-exiftool-perl) is not installed");
        return;
    }
    const QString copy = photo().folder.filePath(QStringLiteral("copy.jpg"));
    bool red = false;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(photo().path, copy);
        red = !red;
        state.ResumeTiming();
        QProcess process;
        process.start(exiftool,
                      {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                       red ? QStringLiteral("-Artist=red, blue") : QStringLiteral("-Artist=green"), copy});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("exiftool failed");
            return;
        }
    }
    state.counters["entries"] = Entries;
}

BENCHMARK(BM_WindowLoadAndAuthorEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_ExiftoolAuthorEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
