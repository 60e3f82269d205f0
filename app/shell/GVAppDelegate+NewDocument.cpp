#include "shell/GVAppDelegate.h"

// File > New… and the paste that makes a new image when no document takes it.

void GVAppDelegate::newDocument(QObject *) {
    if (const auto &show = hooks().showNewDocumentController) show();
}

void GVAppDelegate::paste(QObject *sender) {
    newDocumentFromClipboard(sender);
    if (const auto &close = hooks().closeNewDocumentWindows) close();
}
