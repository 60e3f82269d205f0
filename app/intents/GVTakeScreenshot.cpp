/*
 * Passes the options to the application delegate and turns the URLs it delivers into local paths
 * for the completion.
 */
#include "intents/GVTakeScreenshot.h"

#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"

#include <QUrl>

void GVTakeScreenshot::perform(std::function<void(const GVIntentResult &)> completion) {
    GVAppDelegate *delegate = qApp ? qApp->findChild<GVAppDelegate *>() : nullptr;
    if (!delegate) return completion(GVIntentResult::success({}));
    // Missing options mean layers and shadow on; a delay of -3 becomes 0. The callback holds its
    // own copy of `completion`, so it can run after this method has returned.
    delegate->handleGVTakeScreenshotWithAppName(
        inputAppName.value_or(QString()), std::max(0.0, inputDelay.value_or(0)),
        inputUseLayers.value_or(true), inputAddShadow.value_or(true), [completion](const QList<QUrl> &urls) {
            QStringList files;
            for (const QUrl &url : urls)
                files << url.toLocalFile();
            completion(GVIntentResult::success(files));
        });
}
