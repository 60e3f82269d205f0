// The export window's presets: one property-list file of named settings dictionaries in Orvia's
// application-support folder, seeded once per process from the shipped default file.
#include "export/GVWebExportController.h"

#include "foundation/GVLog.h"
#include "ns/PropertyList.h"
#include "shell/GVApplication.h"
#include "shell/GVShellInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mutex>

namespace {

// Looks up named presets by reading the property list again on each call, so a map written by
// storeWebExportPresets() shows at the next lookup. The lookups share mutableWebExportPresets(),
// which runs copyDefaultPresets() before it reads. The mutex and the flag are function-local
// statics that make the seeding a one-time step across threads. Storing replaces the whole file,
// so a caller changes one preset by loading the map, editing it and handing all of it back; the
// change hook then runs.
std::mutex &defaultCopyMutex() {
    static std::mutex mutex;
    return mutex;
}

bool &defaultCopyDone() {
    static bool done = false;
    return done;
}

} // namespace

QString GVWebExportController::webExportPresetsPath() {
    return QDir(GVApplication::orviaApplicationSupportFolder())
        .filePath(QStringLiteral("Web Export Presets.plist"));
}

void GVWebExportController::resetDefaultPresetsCopyForTesting() {
    std::lock_guard lock(defaultCopyMutex());
    defaultCopyDone() = false;
}

void GVWebExportController::copyDefaultPresets() {
    std::lock_guard lock(defaultCopyMutex());
    if (defaultCopyDone()) return;
    // Set before the attempt, so a missing resource or a failed copy is logged once and not tried
    // again until resetDefaultPresetsCopyForTesting().
    defaultCopyDone() = true;
    const QString path = webExportPresetsPath();
    // A file that is already there is left untouched, which keeps the user's edits from being
    // replaced by the defaults.
    if (QFileInfo::exists(path)) return;
    const QString resource = QDir(GVResourcesFolder()).filePath(QStringLiteral("Web Export Presets.plist"));
    if (!QFileInfo::exists(resource)) {
        GVLog(QStringLiteral("Can't find the internal web exports path!"));
        return;
    }
    QFile source(resource);
    if (!source.copy(path)) {
        GVLog(QStringLiteral("Could not install the web exports preset: %1").arg(source.errorString()));
        return;
    }
    // The copy is the user's now, whatever the mode of the shipped file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
}

QVariantMap GVWebExportController::mutableWebExportPresets() {
    copyDefaultPresets();
    const QString path = webExportPresetsPath();
    if (!QFileInfo::exists(path)) return {};
    return ns::PropertyList::propertyListWithContentsOfFile(path).toMap();
}

QVariantMap GVWebExportController::presetSettingsWithName(const QString &name) {
    // The map is kept in a local because the iterator below points into it.
    const QVariantMap presets = mutableWebExportPresets();
    const auto found = presets.constFind(name);
    return found == presets.constEnd() ? QVariantMap() : found->toMap();
}

bool GVWebExportController::containsPresetWithName(const QString &name) {
    return mutableWebExportPresets().contains(name);
}

QStringList GVWebExportController::orderedWebExportPresetNames() {
    QStringList names = mutableWebExportPresets().keys();
    // keys() comes in case-sensitive order, and the stable sort keeps that order for names that
    // differ only in case: "Web" stays before "web".
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString GVWebExportController::correctPresetFromNameCaseInsensitiveName(const QString &name) {
    const QString lower = name.toLower();
    const QVariantMap presets = mutableWebExportPresets();
    for (auto it = presets.constBegin(); it != presets.constEnd(); ++it)
        if (it.key().toLower() == lower) return it.key();
    // A null string tells the caller that no name matched.
    return {};
}

std::function<void()> &GVWebExportController::presetsDidChangeHook() {
    static std::function<void()> hook;
    return hook;
}

bool GVWebExportController::storeWebExportPresets(const QVariantMap &presets, ns::Error *error) {
    const QString path = webExportPresetsPath();
    ns::Error failure;
    const bool written =
        ns::PropertyList::writePropertyList(presets, path, ns::PropertyList::Format::XML, &failure);
    if (!written) GVLog(QStringLiteral("Could not write to '%1'").arg(path));
    // Also assigned after a successful write, which clears an older error in the caller's
    // variable.
    if (error) *error = failure;
    if (presetsDidChangeHook()) presetsDidChangeHook()();
    return written;
}
