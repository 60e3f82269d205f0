#pragma once

#include "intents/GVIntentFrame.h"

#include <QString>

class GVImageDiffWindowController;

// "Compare Images": the comparison window for the two files (the first as A), for the user to
// inspect; both files are handed on whatever happens. A file that does not read opens no window.
class GVCompareImages {
public:
    static inline const QString title = QStringLiteral("Compare Images");
    static inline const QString intentClassName = QStringLiteral("GVCompareImagesIntent");

    QString inputImage1;
    QString inputImage2;

    GVIntentResult perform();
    // The window the last perform opened; none when it opened none.
    GVImageDiffWindowController *openedWindow() const { return opened_; }

private:
    GVImageDiffWindowController *opened_ = nullptr;
};
