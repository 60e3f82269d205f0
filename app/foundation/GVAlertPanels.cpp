/*
 * Shows modal alerts and reports which button was pressed. GVRunAlertPanel() maps the answer to 1,
 * 0 or -1, while KLRunModalAlertPanel() hands back the alert's own code. The two functions with a
 * suppression button look up a user default first and skip the alert once it is set. The last two
 * end the process, GVCrash() only if the user agrees.
 */
#include "foundation/GVAlertPanels.h"

#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QLocale>

#include <cstdlib>

namespace {
// An empty title adds no button, so the titles after it are added one place earlier.
void addButtonIfGiven(KLAlert &alert, const QString &title) {
    if (!title.isEmpty()) alert.addButtonWithTitle(title);
}
} // namespace

int GVRunAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                    const QString &alternateButton, const QString &otherButton) {
    KLAlert alert;
    alert.setMessageText(title);
    alert.setInformativeText(message);
    // The default and alternate titles are localized here, but the third is shown as given, so a
    // caller has to pass it already translated.
    if (!defaultButton.isEmpty()) alert.addButtonWithTitle(KLLocalizedString(defaultButton));
    if (!alternateButton.isEmpty()) alert.addButtonWithTitle(KLLocalizedString(alternateButton));
    addButtonIfGiven(alert, otherButton);
    const int response = alert.runModal();
    // Without a default title the answer is 1, whatever the alert returned.
    if (defaultButton.isEmpty()) return 1;
    switch (response) {
    case KLAlert::FirstButtonReturn:
        return 1;
    case KLAlert::ThirdButtonReturn:
        return -1;
    default:
        return 0;
    }
}

int KLRunModalAlertPanel(const QString &title, const QString &message, const QString &firstButton,
                         const QString &secondButton, const QString &thirdButton) {
    KLAlert alert;
    alert.setMessageText(title);
    alert.setInformativeText(message);
    addButtonIfGiven(alert, firstButton);
    addButtonIfGiven(alert, secondButton);
    addButtonIfGiven(alert, thirdButton);
    return alert.runModal();
}

int GVShowAlertPanelIfPrefNotSet(const QString &title, const QString &message, const QString &defaultButton,
                                 const QString &alternateButton, const QString &preferenceKey) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(preferenceKey)) return 1;
    KLAlert alert;
    alert.setMessageText(title);
    alert.setInformativeText(message);
    // The alternate button depends on the default one: without a default title neither is added,
    // and the result is 1.
    if (!defaultButton.isEmpty()) {
        alert.addButtonWithTitle(defaultButton);
        addButtonIfGiven(alert, alternateButton);
    }
    alert.setShowsSuppressionButton(true);
    const int response = alert.runModal();
    // The choice is stored whichever button closed the alert.
    if (alert.suppressionButtonState()) defaults.setBool(true, preferenceKey);
    return defaultButton.isEmpty() ? 1 : response;
}

bool GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t pixelCount) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // 49,999,999 pixels pass without a question; 50,000,000 is the first count that asks.
    if (pixelCount < 50000000ULL || defaults.boolForKey("hideMPWarning")) return true;
    const float megapixels = float(pixelCount) / 1000000.0f;
    const QString megapixelText = QString::asprintf("%.1f", double(megapixels));
    KLAlert alert;
    // Counts up to and including 525,000,000 get the milder message. An image of 7680 × 8000 is
    // 61,440,000 pixels and reads as 61.4 megapixels.
    if (pixelCount < 525000001ULL) {
        alert.setMessageText(KLLocalizedString("That's a big image"));
        alert.setInformativeText(KLLocalizedString("Looks like you are trying to make a %1 megapixel image. "
                                                   "That's big. Is this what you wanted?")
                                     .arg(megapixelText));
    } else {
        alert.setMessageText(KLLocalizedString("You are entering uncharted waters") + '\n' +
                             QString::fromUtf8("\U0001F3F4\u200D\u2620\uFE0F"));
        alert.setInformativeText(
            QStringLiteral("You are attempting to create a %1 megapixel image (%2 pixels "
                           "exactly). This is a very large image and Orvia has not been "
                           "tested with images of this size. You may encounter issues.")
                .arg(megapixelText, QLocale().toString(qulonglong(pixelCount))));
    }
    alert.addButtonWithTitle(KLLocalizedString("Continue"));
    alert.addButtonWithTitle(KLLocalizedString("Cancel"));
    alert.setShowsSuppressionButton(true);
    const int response = alert.runModal();
    // Ticking the box and then cancelling stops this image only; later calls return true without
    // asking, whatever the size.
    if (alert.suppressionButtonState()) defaults.setBool(true, "hideMPWarning");
    return response != KLAlert::SecondButtonReturn;
}

void GVCrash() {
    const int answer =
        GVRunAlertPanel("Crash Orvia?",
                        "Bad things are happening.  Can I crash to generate a bug report?  This "
                        "will cause any unsaved data to be lost.",
                        "No Thanks.", "Crash!");
    // "Crash!" is the second button, which GVRunAlertPanel() reports as 0; "No Thanks." gives 1
    // and the program carries on.
    if (answer == 0) std::abort();
}

// Logs first, because abort() does not return and runs no destructors.
void KLCrashWithMessage(const QString &message) {
    ns::log(message);
    std::abort();
}
