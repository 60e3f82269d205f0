// Replacing a bitmap layer's image with the clipboard's, and reading the text in its pixels. Text is
// read by the text recogniser (GVTextRecognizer.h) from the layer's own pixels, never through its
// filters or mask. An engine that cannot start (no language data) is a failure reported as such, kept
// apart from an image in which no text was found.

#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerInsertionServices.h"
#include "layers/GVTextRecognizer.h"
#include "ns/Error.h"
#include "ns/Pasteboard.h"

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
    ns::Error failure;
    const std::vector<GVRecognizedTextLine> lines = GVRecognizeTextLines(image, &failure);
    if (!failure.domain().isEmpty()) {
        if (error) *error = failure;
        return {};
    }
    QStringList text;
    for (const GVRecognizedTextLine &line : lines)
        text << line.string;
    return text.isEmpty() ? QString() : text.join(QLatin1Char('\n'));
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
