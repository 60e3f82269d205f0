#pragma once

#include <QString>
#include <functional>

class QWidget;

// Questions about the running system, the hardware and the application. Values that cannot change
// while the process runs are computed once, on first use, and are safe to read from any thread.
//
// System versions are compared as version codes: the dotted text with its dots removed, read as a
// hexadecimal number (10.15.7 gives 0x10157, 15.4.1 gives 0x15410, 26.0 gives 0x26000). The system
// version this program follows is the one of KLFoundation.h.

// The code of a dotted version text: with at most two parts ".0" is appended, the dots are removed,
// a text of at most four characters gets a "0" appended, and the leading hexadecimal digits are read
// (the low 32 bits are kept).
unsigned int GVSystemVersionToHex(const QString &text);
unsigned int KLSystemVersionToHex(const QString &text);

// The code of the system version (0x26000).
unsigned int GVSystemVersion();
unsigned int KLSystemVersion();
// The system version as text ("26.0").
QString KLSystemVersionAsString();
// The build of the running system: the kernel release (from /proc).
QString GVSystemProductBuildVersion();
// True before system version 28.
bool GVIsSupportedOS();
// 1 when the process runs translated for another processor, 0 when native (always here).
int GVIsRosettaTranslated();
// Never sandboxed on this platform.
bool KLIsSandboxed();
// The number of processors online; 0 when unknown.
int KLCPUCount();
// The machine model as the firmware names it; a null text when unknown.
QString GVHardwareModel();
// The names of the display controllers, joined with " / "; a null text when there is none.
QString KLGPUName();
// The processor architecture the executable was built for ("x86_64").
QString KLArchitecture();
// The window system Orvia runs on (the Qt platform name, such as "xcb" or "wayland").
QString KLWindowSystemName();

// The application's version text.
QString KLAppVersion();
// True when the application version is a pre-release (it contains "a", "b" or "d").
bool KLAppIsBeta();
bool KLVersionIsPreRelease(const QString &version);
// Major, minor and patch of the application version; pointers may be null.
void GVOrviaGetMajorMinorVersion(int *major, int *minor, int *patch);
// The same for a given version text ("8.2.1b3" gives 8, 2, 1; "8.2" gives 8, 2, 0).
void GVGetMajorMinorVersionFromString(const QString &version, int *major, int *minor, int *patch);
// The integer before the first "." (the whole text without one); -1 for a null text.
int KLMajorVersionFromString(const QString &text);

// Whether the window shows a tab bar; windows have no tab groups here.
bool KLWindowIsShowingTabBar(const QWidget *window);
// True when the current keyboard layout is German or Swedish, whose Option-key combinations the
// keyboard tool switcher must not take.
bool GVCurrentKeyboardLayoutMightHaveOptionProblems();
// Allows Touch Bar support; there is no Touch Bar here, so GVHasTouchBar stays false.
void GVSetCanTouchBar();
bool GVHasTouchBar();
// Whether reading the clipboard is worth trying (no system setting denies it here).
bool GVShouldTryToReadClipboard();
// True when the application's executable carries the quarantine attribute
// ("user.com.apple.quarantine").
bool KLAppIsQuarantined();

// The window layout preference "canvasLayout": 0 (also unset) the classic layout, 1 the layout of
// system version 26.
bool GVAntiTahoe();
bool GVIsTahoeLayout();

// Asked before the preferences are reset and the application quits: answers true when the open
// documents have been reviewed (saved or discarded) and quitting may go on, false to cancel. The
// document controller installs it; until then the user is warned that unsaved changes will be lost
// and may cancel. Returns the previous handler.
using KLReviewDocumentsBeforeQuitHandler = std::function<bool()>;
KLReviewDocumentsBeforeQuitHandler
KLSetReviewDocumentsBeforeQuitHandler(KLReviewDocumentsBeforeQuitHandler handler);

// Lets the open documents ask to be saved (see above); when that is not cancelled, removes every
// preference of the application, writes the preferences file and ends the process with status 0.
// Returns false when cancelled (nothing was changed).
bool KLResetPreferencesAndQuit();
