/*
 * Opens a comparison window for two local files and keeps it for openedWindow.
 */
#include "intents/GVCompareImages.h"

#include "dialogs/GVImageDiffWindowController.h"

#include <QUrl>

GVIntentResult GVCompareImages::perform() {
    // Cleared first, so a run with an empty path does not report an earlier window.
    opened_ = nullptr;
    if (!inputImage1.isEmpty() && !inputImage2.isEmpty())
        opened_ = GVImageDiffWindowController::imageDiffWithURLA(QUrl::fromLocalFile(inputImage1),
                                                                 QUrl::fromLocalFile(inputImage2));
    return GVIntentResult::success({inputImage1, inputImage2});
}
