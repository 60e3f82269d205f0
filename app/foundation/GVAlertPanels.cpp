#include "foundation/GVAlertPanels.h"

#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Log.h"

#include <cstdlib>

namespace {
void addButtonIfGiven(KLAlert &alert, const QString &title) {
    if (!title.isEmpty()) alert.addButtonWithTitle(title);
}
} // namespace

int GVRunAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                    const QString &alternateButton, const QString &otherButton) {
    KLAlert alert;
    alert.setMessageText(title);
    alert.setInformativeText(message);
    if (!defaultButton.isEmpty()) alert.addButtonWithTitle(KLLocalizedString(defaultButton));
    if (!alternateButton.isEmpty()) alert.addButtonWithTitle(KLLocalizedString(alternateButton));
    addButtonIfGiven(alert, otherButton);
    const int response = alert.runModal();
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

void GVCrash() {
    const int answer =
        GVRunAlertPanel("Crash Orvia?",
                        "Bad things are happening.  Can I crash to generate a bug report?  This "
                        "will cause any unsaved data to be lost.",
                        "No Thanks.", "Crash!");
    if (answer == 0) std::abort();
}

void KLCrashWithMessage(const QString &message) {
    ns::log(message);
    std::abort();
}
