/*
 * Turns a prompt into an image and puts the answer where the user works. The current document and
 * layer are looked up once, before the request, and captured by the response block, so the answer
 * goes to that layer even if another is current by then. Whether the layer is a bitmap layer, and
 * whether it gave an image to send, decides between redrawing, setting and opening a new document.
 */
#include "commandbar/GVGenerateImageCommand.h"

#include "cg/Context.h"
#include "commandbar/KLGenerativeServiceKey.h"
#include "commandbar/KLNanoBanana.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVProgressSheet.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"

bool GVGenerateImageFromPrompt(const QString &prompt) {
    std::shared_ptr<KLNanoBanana> client = KLNanoBanana::create();
    // A null key is passed on as it is: the client then reports "Missing API Key" through the
    // block, which ends in the alert below.
    client->setApiKey(KLGenerativeServiceKey::apiKey(ns::UserDefaults::standardUserDefaults()));
    client->setPrompt(prompt);
    GVApplication *application = GVApplication::sharedApplication();
    std::shared_ptr<GVDocument> document = application ? application->currentDocument() : nullptr;
    std::shared_ptr<GVLayer> layer = document ? document->currentLayer() : nullptr;
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
    cg::ImageRef requestImage = bitmap ? bitmap->newCGImageRefWithOptions({}) : nullptr;
    if (requestImage) client->setRequestImage(requestImage);

    std::shared_ptr<GVProgressSheet> sheet = document ? document->newProgressSheet() : nullptr;
    if (sheet) {
        sheet->setMaximum(0);
        sheet->setLabel(KLLocalizedString("🍌🤖 Talking with Gemini…"));
        sheet->beginSheetProgressInDocument(*document);
    }
    // The block can run before this call returns, for instance without a key, so the sheet has to
    // be up by now.
    client->requestWithResponseBlock([document, bitmap, requestImage, sheet](KLNanoBanana &answer) {
        if (sheet) sheet->closeSheetOrWindow();
        cg::ImageRef image = answer.firstResponseImage();
        if (!image) {
            const QString reason = answer.error() ? answer.error()->localizedDescription()
                                                  : QStringLiteral("The service answered without an image.");
            GVRunAlertPanel(QStringLiteral("The image could not be made"), reason, QStringLiteral("OK"));
            return;
        }
        if (bitmap && requestImage) {
            // Scaled into the layer's former size, as one undo step.
            GVImageAccumulator::Ptr accumulator = bitmap->drawableAccumulator();
            // The size sent is the size drawn: an answer of 1024 x 1024 for a layer image of 800 x
            // 600 is stretched to 800 x 600.
            const QRectF place(0, 0, double(requestImage->width()), double(requestImage->height()));
            accumulator->clear();
            accumulator->drawCGInContextWithBlock(
                [&](const cg::BitmapContextRef &context) { context->drawImage(place, image); });
            bitmap->commitFrameOfDrawableAccumulator(accumulator->extent(),
                                                     KLLocalizedString("Generate Image"));
        } else if (bitmap) {
            bitmap->setCGImage(image);
        } else {
            // A new untitled document shown in its window (the debug image viewer only logs here).
            GVDocumentController::gvshared().newDocumentWithCGImage(image);
        }
    });
    return true;
}
