// Replacing a bitmap layer's image with the clipboard's, and reading the text in its pixels. Text is
// read by the Tesseract engine (English, no dictionary correction) from the layer's own pixels laid
// on white, never through its filters or mask. An engine that cannot start (no language data) is a
// failure reported as such, kept apart from an image in which no text was found.

#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerInsertionServices.h"
#include "ns/Error.h"
#include "ns/Pasteboard.h"

#include <QImage>
#include <QMutex>
#include <QPainter>
#include <clocale>
#include <string>
#include <tesseract/baseapi.h>

const QString GVTextRecognitionErrorDomain = QStringLiteral("GVTextRecognitionErrorDomain");

namespace {

QString &dataPath() {
    static QString path;
    return path;
}

void fail(ns::Error *error, GVTextRecognitionError code, const QString &reason) {
    if (error) *error = ns::Error(GVTextRecognitionErrorDomain, static_cast<long long>(code), reason);
}

// Restores the numeric locale when the scope ends: the engine reads its data with the C locale.
class CNumericLocale {
public:
    CNumericLocale() {
        if (const char *current = std::setlocale(LC_NUMERIC, nullptr)) saved_ = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

private:
    std::string saved_ = "C";
};

} // namespace

void GVSetTextRecognitionDataPath(const QString &path) {
    dataPath() = path;
}

bool GVBitmapLayer::pasteAndReplace() {
    const auto &read = GVLayerInsertion().imageFromPasteboard;
    cg::ImageRef image = read ? read(ns::Pasteboard::generalPasteboard()) : nullptr;
    if (!image) {
        GVLog(QStringLiteral("No image on the clipboard to replace the layer's image with"));
        return false;
    }
    setCGImage(image);
    return true;
}

QString GVBitmapLayer::bitmapToText(ns::Error *error) {
    cg::ImageRef image;
    {
        bitmap_editing::DocumentContextScope scope(document());
        if (hasCanvasSelection()) {
            image = newImageRefFromSelectionWithOptions(
                {{GVLayerShouldApplyLayerFiltersKey, false}, {GVLayerShouldApplyMaskKey, false}});
        } else {
            willUseUndoAccumulator();
            if (GVImageAccumulator::Ptr committed = readOnlyAccumulator()) image = committed->CGImage();
        }
    }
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

    CNumericLocale locale;
    tesseract::TessBaseAPI engine;
    // Dictionary correction off: words are read as drawn.
    const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    const std::vector<std::string> values{"0", "0"};
    const QByteArray path = dataPath().toUtf8();
    if (engine.Init(path.isEmpty() ? nullptr : path.constData(), "eng", tesseract::OEM_DEFAULT, nullptr, 0,
                    &names, &values, false) != 0) {
        const QString reason =
            QStringLiteral("the English language data of the text recognition engine could "
                           "not be loaded");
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
    QString text;
    bool any = false;
    if (tesseract::ResultIterator *lines = engine.GetIterator()) {
        do {
            char *utf8 = lines->GetUTF8Text(tesseract::RIL_TEXTLINE);
            if (!utf8) continue;
            const QString line = QString::fromUtf8(utf8).trimmed();
            delete[] utf8;
            if (line.isEmpty()) continue;
            if (any) text += QLatin1Char('\n');
            text += line;
            any = true;
        } while (lines->Next(tesseract::RIL_TEXTLINE));
        delete lines;
    }
    engine.End();
    return any ? text : QString();
}

QString GVBitmapLayer::copyBitmapTextToClipboardAsString() {
    ns::Error error;
    const QString text = bitmapToText(&error);
    GVLayerCanvasServices *canvas = canvasServices();
    QString message;
    if (!text.isNull()) {
        ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
        const QString type = QStringLiteral("public.utf8-plain-text");
        pasteboard.declareTypes({type});
        pasteboard.setString(text, type);
        message = KLLocalizedString("Text copied to the clipboard");
    } else if (error.domain() == GVTextRecognitionErrorDomain &&
               error.code() == static_cast<long long>(GVTextRecognitionError::EngineUnavailable)) {
        message = KLLocalizedString("Could not recognise text: %1").arg(error.localizedDescription());
    } else {
        message = KLLocalizedString("Could not find any text");
    }
    if (canvas) canvas->showNotificationWithString(message, 2);
    return text;
}
