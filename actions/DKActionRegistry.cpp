/*
 * Creates workflow actions by name from one static table. Each row joins a bundle name and a class
 * name to a function that constructs the class, and both public functions read the same rows. An
 * added action needs its header and a row here.
 */
#include "DKActionRegistry.h"

#include "DKABatchExport.h"
#include "DKAChangeType.h"
#include "DKAImageCloser.h"
#include "DKAImageCropper.h"
#include "DKAImageScaler.h"
#include "DKAImageTrimmer.h"
#include "DKAOpenImage.h"
#include "DKAPresetApply.h"
#include "DKAScriptRun.h"
#include "DKAWatermarkImages.h"

#include <functional>

namespace {

struct Entry {
    const char *bundle;
    const char *className;
    std::function<std::unique_ptr<DKBundleAction>(const QVariantMap &, bool)> make;
};

// Gives the constructors one common signature, so that a plain function pointer fits Entry::make.
// Action must derive from DKBundleAction and accept these two arguments.
template <class Action>
std::unique_ptr<DKBundleAction> make(const QVariantMap &definition, bool fromArchive) {
    return std::make_unique<Action>(definition, fromArchive);
}

const std::vector<Entry> &entries() {
    // Built at the first call and kept from then on. The order of the rows is the order in which
    // DKActionNames lists them.
    static const std::vector<Entry> all = {
        {"BatchExport", "DKABatchExport", &make<DKABatchExport>},
        {"FormatSwitch", "DKAChangeType", &make<DKAChangeType>},
        {"ScriptRun", "DKAScriptRun", &make<DKAScriptRun>},
        {"ImageScaler", "DKAImageScaler", &make<DKAImageScaler>},
        {"Watermarker", "DKAWatermarkImages", &make<DKAWatermarkImages>},
        {"ImageTrimmer", "DKAImageTrimmer", &make<DKAImageTrimmer>},
        {"PresetApply", "DKAPresetApply", &make<DKAPresetApply>},
        {"ImageCropper", "DKAImageCropper", &make<DKAImageCropper>},
        {"ImageOpener", "DKAOpenImage", &make<DKAOpenImage>},
        {"ImageCloser", "DKAImageCloser", &make<DKAImageCloser>},
    };
    return all;
}

} // namespace

std::unique_ptr<DKBundleAction> DKMakeAction(const QString &name, const QVariantMap &definition,
                                             bool fromArchive) {
    // The first matching row wins. "formatswitch" and "dkachangetype" both lead to DKAChangeType.
    for (const Entry &entry : entries())
        if (name.compare(QLatin1String(entry.bundle), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(entry.className), Qt::CaseInsensitive) == 0)
            return entry.make(definition, fromArchive);
    // An unknown name is answered with null, so the caller has to check before using the result.
    return nullptr;
}

QStringList DKActionNames() {
    QStringList names;
    // Class names are accepted by DKMakeAction but are not listed here.
    for (const Entry &entry : entries())
        names << QString::fromLatin1(entry.bundle);
    return names;
}
