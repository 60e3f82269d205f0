/*
 * Answers questions about the system, the machine and the application, and carries out the reset
 * of the preferences. Hardware and kernel facts are read from text files under /proc and /sys.
 * Most fixed answers are kept in function-local statics, which C++ initialises once even when
 * several threads arrive together. Such an answer is frozen at its first use, so the application
 * version must be set before anything asks for the beta state or the version numbers. The layout
 * preference and the quarantine attribute are looked up afresh on each call.
 */
#include "foundation/KLSystemInformation.h"

#include "foundation/KLAlert.h"
#include "foundation/KLFoundation.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Returns an empty text when the file cannot be opened, which callers treat as unknown. At most
// 4096 bytes are read, and surrounding blanks and the final newline are trimmed.
QString readTextFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Firmware texts are short; device-tree strings end in a zero byte.
    QByteArray bytes = file.read(4096);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return QString::fromUtf8(bytes).trimmed();
}

// The name of a PCI device from the system's PCI identifier list, when it is installed.
QString pciDeviceName(const QString &vendor, const QString &device) {
    // The second list is consulted only when the first cannot be opened or does not contain the
    // vendor.
    for (const char *path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QString vendorName;
        bool inVendor = false;
        while (!file.atEnd()) {
            const QByteArray raw = file.readLine();
            if (raw.startsWith('#') || raw.trimmed().isEmpty()) continue;
            const QString text = QString::fromUtf8(raw).chopped(raw.endsWith('\n') ? 1 : 0);
            // A line without a leading tab names a vendor, one tab marks a device of that vendor,
            // and two tabs mark a subsystem, which is skipped. In "1234  Name" the first four
            // characters are the identifier and the trimmed rest is the name; a device line is
            // read the same way after its tab.
            if (!text.startsWith('\t')) {
                // Device identifiers are unique only within a vendor, so the search must stop
                // where the next vendor begins.
                if (inVendor) break;
                if (text.left(4).compare(vendor, Qt::CaseInsensitive) == 0) {
                    inVendor = true;
                    vendorName = text.mid(4).trimmed();
                }
            } else if (inVendor && !text.startsWith("\t\t") &&
                       text.mid(1, 4).compare(device, Qt::CaseInsensitive) == 0) {
                return vendorName + ' ' + text.mid(5).trimmed();
            }
        }
        // A known vendor with an unlisted device still gives a useful text, such as "Name 5678".
        if (inVendor) return vendorName + ' ' + device;
    }
    return {};
}

} // namespace

unsigned int GVSystemVersionToHex(const QString &text) {
    QString digits = text;
    // "26.0" becomes "26.0.0", then "2600", then "26000", and is read as 0x26000. "15.4.1" becomes
    // "1541", then "15410". The padding gives both five digits, so the codes compare in version
    // order.
    if (text.split('.').size() <= 2) digits += QStringLiteral(".0");
    digits.remove('.');
    if (digits.size() <= 4) digits += '0';
    unsigned int code = 0;
    for (const QChar c : digits) {
        const int value = c.isDigit()                                  ? c.digitValue()
                          : (c.toLower() >= 'a' && c.toLower() <= 'f') ? c.toLower().unicode() - 'a' + 10
                                                                       : -1;
        if (value < 0) break;
        code = (code << 4) | unsigned(value);
    }
    return code;
}

unsigned int KLSystemVersionToHex(const QString &text) {
    return GVSystemVersionToHex(text);
}

QString KLSystemVersionAsString() {
    static const QString version = QStringLiteral("%1.0").arg(foundation::kPlatformMajorVersion);
    return version;
}

unsigned int GVSystemVersion() {
    static const unsigned int code = GVSystemVersionToHex(KLSystemVersionAsString());
    return code;
}

unsigned int KLSystemVersion() {
    return GVSystemVersion();
}

QString GVSystemProductBuildVersion() {
    static const QString build = readTextFile("/proc/sys/kernel/osrelease");
    return build;
}

bool GVIsSupportedOS() {
    // 0x28000 is the code that "28.0" yields.
    return GVSystemVersion() < 0x28000;
}

int GVIsRosettaTranslated() {
    return 0;
}

bool KLIsSandboxed() {
    return false;
}

int KLCPUCount() {
    static const int count = [] {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf() returns -1 when it cannot tell, which becomes 0 here.
        return online > 0 ? int(online) : 0;
    }();
    return count;
}

QString GVHardwareModel() {
    static const QString model = [] {
        QString name = readTextFile("/sys/devices/virtual/dmi/id/product_name");
        // Machines described by a device tree often have no DMI entry, so the model is looked for
        // there next.
        if (name.isEmpty()) name = readTextFile("/proc/device-tree/model");
        return name.isEmpty() ? QString() : name;
    }();
    return model;
}

QString KLGPUName() {
    static const QString names = [] {
        QStringList found;
        const QDir devices("/sys/bus/pci/devices");
        // The entries are symbolic links to directories, which QDir::Dirs includes. Sorting by
        // name keeps the order of the joined names stable.
        for (const QString &entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString base = devices.filePath(entry) + '/';
            if (!readTextFile(base + "class").startsWith("0x03")) continue; // display controllers
            // The system writes identifiers as "0x1234"; dropping the first two characters leaves
            // the form the identifier list uses.
            const QString vendor = readTextFile(base + "vendor").mid(2);
            const QString device = readTextFile(base + "device").mid(2);
            const QString name = pciDeviceName(vendor, device);
            // A device that no list names appears by its numbers, as in "1234:5678".
            found.append(name.isEmpty() ? vendor + ':' + device : name);
        }
        return found.isEmpty() ? QString() : found.join(" / ");
    }();
    return names;
}

QString KLArchitecture() {
    return QSysInfo::buildCpuArchitecture();
}

QString KLWindowSystemName() {
    return QGuiApplication::platformName();
}

QString KLAppVersion() {
    return QCoreApplication::applicationVersion();
}

bool KLVersionIsPreRelease(const QString &version) {
    // The letters count anywhere in the text, and only in lower case: "8.2.1b3" is a pre-release,
    // "8.2.1" is not.
    return version.contains('b') || version.contains('a') || version.contains('d');
}

bool KLAppIsBeta() {
    static const bool beta = KLVersionIsPreRelease(KLAppVersion());
    return beta;
}

void GVGetMajorMinorVersionFromString(const QString &version, int *major, int *minor, int *patch) {
    QString text = version;
    // Cuts the text at the pre-release letter, so "8.2.1b3" is read as "8.2.1". Without the cut,
    // toInt() would fail on "1b3" and the patch would be 0.
    for (const QChar marker : {QChar('a'), QChar('b'), QChar('d')}) {
        const qsizetype at = text.indexOf(marker);
        if (at >= 0) {
            text.truncate(at);
            break;
        }
    }
    if (text.split('.').size() <= 2) text += QStringLiteral(".0");
    const QStringList parts = text.split('.');
    // Absent parts count as 0, as do parts that are not whole numbers. "9" is extended to "9.0"
    // above and gives 9, 0, 0.
    const auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    if (major) *major = part(0);
    if (minor) *minor = part(1);
    if (patch) *patch = part(2);
}

void GVOrviaGetMajorMinorVersion(int *major, int *minor, int *patch) {
    struct Numbers {
        int major = 0, minor = 0, patch = 0;
    };
    static const Numbers numbers = [] {
        Numbers n;
        GVGetMajorMinorVersionFromString(KLAppVersion(), &n.major, &n.minor, &n.patch);
        return n;
    }();
    if (major) *major = numbers.major;
    if (minor) *minor = numbers.minor;
    if (patch) *patch = numbers.patch;
}

int KLMajorVersionFromString(const QString &text) {
    // Only a null text gives -1; an empty one, or one whose first part is not a number, gives 0
    // through toInt().
    if (text.isNull()) return -1;
    return text.section('.', 0, 0).toInt();
}

bool KLWindowIsShowingTabBar(const QWidget *) {
    return false;
}

bool GVCurrentKeyboardLayoutMightHaveOptionProblems() {
    static const bool problems = [] {
        // The input method belongs to the GUI application object. In a process without one, the
        // language of the default locale decides instead.
        const QInputMethod *input = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                        ? QGuiApplication::inputMethod()
                                        : nullptr;
        const QLocale::Language language = input ? input->locale().language() : QLocale().language();
        return language == QLocale::German || language == QLocale::Swedish;
    }();
    return problems;
}

namespace {
std::atomic<bool> canTouchBar{false};
}

void GVSetCanTouchBar() {
    canTouchBar = true;
}

bool GVHasTouchBar() {
    return false; // no Touch Bar exists on this platform, allowed or not
}

bool GVShouldTryToReadClipboard() {
    return true;
}

bool KLAppIsQuarantined() {
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationFilePath());
    // A size of 0 asks only for the length of the attribute, so no buffer is needed. Any result
    // from 0 up means that it exists, even with an empty value.
    if (getxattr(path.constData(), "user.com.apple.quarantine", nullptr, 0) >= 0) return true;
    // Copied at once, because later calls may overwrite errno.
    const int error = errno;
    // The attribute is absent, or the file system has no extended attributes. Both are ordinary
    // cases and are not logged; other errors are logged and also answer false.
    if (error == ENODATA || error == ENOTSUP) return false;
    ns::log(QStringLiteral("Error checking quarantine xattr: %1 (%2)")
                .arg(QString::fromLocal8Bit(strerror(error)))
                .arg(error));
    return false;
}

bool GVAntiTahoe() {
    // This is not the opposite of GVIsTahoeLayout(): with a stored value other than 0 or 1, both
    // return false.
    return ns::UserDefaults::standardUserDefaults().integerForKey("canvasLayout") == 0;
}

bool GVIsTahoeLayout() {
    return ns::UserDefaults::standardUserDefaults().integerForKey("canvasLayout") == 1;
}

namespace {
// Being local to the function, the handler is constructed on first use, so it can be installed
// whatever the order in which static objects are initialised.
KLReviewDocumentsBeforeQuitHandler &reviewDocumentsHandler() {
    static KLReviewDocumentsBeforeQuitHandler handler;
    return handler;
}

bool warnThatUnsavedChangesWillBeLost() {
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Reset all preferences and quit?"));
    alert.setInformativeText(
        KLLocalizedString("Orvia will quit at once. Unsaved changes in open documents will be lost."));
    alert.addButtonWithTitle(KLLocalizedString("Reset and Quit"));
    alert.addButtonWithTitle(KLLocalizedString("Cancel"));
    return alert.runModal() == KLAlert::FirstButtonReturn;
}
} // namespace

KLReviewDocumentsBeforeQuitHandler
KLSetReviewDocumentsBeforeQuitHandler(KLReviewDocumentsBeforeQuitHandler handler) {
    // Handing back the old handler lets a caller restore it later. Installing an empty one brings
    // back the built-in warning. The exchange takes no lock, so it must not run at the same time
    // as a reset.
    return std::exchange(reviewDocumentsHandler(), std::move(handler));
}

bool KLResetPreferencesAndQuit() {
    const KLReviewDocumentsBeforeQuitHandler &review = reviewDocumentsHandler();
    // An installed handler replaces the warning entirely. This check comes before the first
    // removal, so cancelling leaves the preferences untouched.
    if (!(review ? review() : warnThatUnsavedChangesWillBeLost())) return false;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // keys() returns a list of its own, so removing entries does not disturb the loop.
    for (const QString &key : defaults.persistentDomain().keys())
        defaults.removeObjectForKey(key);
    ns::Error error;
    // A failed write is logged, but the process still ends.
    if (!defaults.synchronize(&error))
        ns::log("Could not write the preferences: " + error.localizedDescription());
    // _Exit() runs no destructors or exit handlers, so nothing registered there can write
    // preferences back. It need not flush open C streams either, hence the explicit flush before
    // it.
    std::fflush(nullptr);
    std::_Exit(0);
}
