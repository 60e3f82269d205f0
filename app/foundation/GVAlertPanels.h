#pragma once

#include <QString>
#include <cstdint>

// Modal questions to the user. All run on the main thread. A button whose title is empty is not
// added.

// Buttons default, alternate and other (the first two through the string table). Answers 1 for the
// default button (also when no default title was given), 0 for the alternate one or a closed
// window, -1 for the other one.
int GVRunAlertPanel(const QString &title, const QString &message, const QString &defaultButton = {},
                    const QString &alternateButton = {}, const QString &otherButton = {});

// A warning the user can switch off: when the boolean preference `preferenceKey` is on, answers 1
// and shows nothing. Otherwise shows the alert with a suppression check box (the alternate button
// only together with a default one); a ticked check box sets the preference, whichever button
// closed the alert. Answers the raw response (1000 or 1001) when a default title was given, else 1.
int GVShowAlertPanelIfPrefNotSet(const QString &title, const QString &message, const QString &defaultButton,
                                 const QString &alternateButton, const QString &preferenceKey);

// The three titles become buttons in order, as given; answers the raw response (1000, 1001, 1002).
int KLRunModalAlertPanel(const QString &title, const QString &message, const QString &firstButton = {},
                         const QString &secondButton = {}, const QString &thirdButton = {});

// Asks before an image of 50 megapixels or more is made, unless the preference "hideMPWarning" is
// on. Answers false only when the user chose Cancel.
bool GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t pixelCount);

// Called where an object finds itself in a state that must not occur: offers to stop the process so
// that a crash report is written; returns when the user declines.
void GVCrash();

// Stops the process on a broken internal invariant, with the message in the log and crash report.
[[noreturn]] void KLCrashWithMessage(const QString &message);
