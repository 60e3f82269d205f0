// The one place that runs the text recognition engine: the layers' text command and the live-text
// accessory both read lines through it. The engine sees the pixels laid on white; its boxes (y down,
// from the top left) are turned into the image's y-up pixels.

#include "layers/GVTextRecognizer.h"

#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Error.h"

#include <QImage>
#include <QPainter>
#include <clocale>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <tesseract/baseapi.h>

const QString GVTextRecognitionErrorDomain = QStringLiteral("GVTextRecognitionErrorDomain");

namespace {

// The engine runs its network in parallel regions of the OpenMP runtime it is built with, whose
// worker threads spin while they wait. On a busy machine a recognition that takes half a second
// alone then takes a minute, and several at once take longer still; on one thread it costs about the
// same when idle and stays that under load. The engine asks for its thread counts in the regions
// themselves, which overrides the default thread count, so the default alone is not enough: no
// level of parallel regions may be active on this thread (every region then runs on the thread that
// enters it). The settings are the calling thread's, so they are made on the thread that runs the
// engine; the runtime is looked up rather than linked, since it is only there when the engine
// brings it.
void useOneEngineThread() {
    using SetCount = void (*)(int);
    static const auto setThreads = reinterpret_cast<SetCount>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    static const auto setActiveLevels =
        reinterpret_cast<SetCount>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setThreads) setThreads(1);
    if (setActiveLevels) setActiveLevels(0);
}

std::mutex &dataPathMutex() {
    static std::mutex mutex;
    return mutex;
}

QString &dataPath() {
    static QString path;
    return path;
}

QString currentDataPath() {
    std::lock_guard lock(dataPathMutex());
    return dataPath();
}

void fail(ns::Error *error, GVTextRecognitionError code, const QString &reason) {
    if (error) *error = ns::Error(GVTextRecognitionErrorDomain, static_cast<long long>(code), reason);
}

// The engine reads its data with the C numeric locale; the process's locale is put back afterwards.
// The locale is process-wide, so the switch is held under one lock.
class CNumericLocale {
public:
    CNumericLocale() : lock_(mutex()) {
        if (const char *current = std::setlocale(LC_NUMERIC, nullptr)) saved_ = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

private:
    static std::mutex &mutex() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> lock_;
    std::string saved_ = "C";
};

} // namespace

void GVSetTextRecognitionDataPath(const QString &path) {
    std::lock_guard lock(dataPathMutex());
    dataPath() = path;
}

std::vector<GVRecognizedTextLine> GVRecognizeTextLines(const cg::ImageRef &image, ns::Error *error) {
    if (!image || image->width() == 0 || image->height() == 0) {
        fail(error, GVTextRecognitionError::NoImage, QStringLiteral("the layer gave no image"));
        return {};
    }
    // The pixels over white, as the engine expects a page.
    QImage page(int(image->width()), int(image->height()), QImage::Format_RGB888);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, image->toQImage(QImage::Format_RGBA8888_Premultiplied));
    }
    std::vector<GVRecognizedTextLine> lines;
    {
        CNumericLocale locale;
        useOneEngineThread();
        tesseract::TessBaseAPI engine;
        // Dictionary correction off: words are read as drawn.
        const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
        const std::vector<std::string> values{"0", "0"};
        const QByteArray path = currentDataPath().toUtf8();
        if (engine.Init(path.isEmpty() ? nullptr : path.constData(), "eng", tesseract::OEM_DEFAULT, nullptr,
                        0, &names, &values, false) != 0) {
            const QString reason = QStringLiteral("the English language data of the text recognition engine "
                                                  "could not be loaded");
            GVLog(QStringLiteral("Text recognition failed: %1").arg(reason));
            fail(error, GVTextRecognitionError::EngineUnavailable, reason);
            return {};
        }
        engine.SetPageSegMode(tesseract::PSM_AUTO);
        engine.SetImage(page.constBits(), page.width(), page.height(), 3, int(page.bytesPerLine()));
        if (engine.Recognize(nullptr) != 0) {
            const QString reason = QStringLiteral("the text recognition engine could not read the image");
            GVLog(QStringLiteral("Text recognition failed: %1").arg(reason));
            fail(error, GVTextRecognitionError::EngineUnavailable, reason);
            engine.End();
            return {};
        }
        const double height = page.height();
        if (tesseract::ResultIterator *iterator = engine.GetIterator()) {
            do {
                char *utf8 = iterator->GetUTF8Text(tesseract::RIL_TEXTLINE);
                if (!utf8) continue;
                const QString line = QString::fromUtf8(utf8).trimmed();
                delete[] utf8;
                if (line.isEmpty()) continue;
                int left = 0, top = 0, right = 0, bottom = 0;
                // A line without a box is left out, as a line whose place is unknown cannot be picked.
                if (!iterator->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
                lines.push_back({line, QRectF(left, height - bottom, right - left, bottom - top)});
            } while (iterator->Next(tesseract::RIL_TEXTLINE));
            delete iterator;
        }
        engine.End();
    }
    return lines;
}
