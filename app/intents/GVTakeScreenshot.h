#pragma once

#include "intents/GVIntentFrame.h"

#include <QString>
#include <functional>
#include <optional>

// "Take Layered Screenshot": new documents of the screens (one layered document per screen from its
// windows, or one flat picture per screen), saved as native files in the temporary folder and left
// open; the result is those files in screen order. Never fails.
class GVTakeScreenshot {
public:
    static inline const QString title = QStringLiteral("Take Layered Screenshot");
    static inline const QString intentClassName = QStringLiteral("GVTakeScreenshotIntent");

    std::optional<bool> inputUseLayers = true;
    std::optional<bool> inputAddShadow = true;
    std::optional<QString> inputAppName;
    // Seconds; none, zero or negative takes the screenshot at once.
    std::optional<double> inputDelay;

    // The application delegate takes the screenshots after the delay (the main thread keeps
    // running meanwhile) and `completion` gets the result; without a delegate, an empty one at once.
    void perform(std::function<void(const GVIntentResult &result)> completion);
};
