// The preset file of gradients: "Gradients.plist" in the application-support folder, an XML property
// list whose root is a list of gradient dictionaries. It is always rewritten whole and atomically, so
// a failed write leaves the previous list in place and is reported to the caller; only dictionaries
// that load as a gradient with at least one stop are ever added.

#include "filters/GVGradientConfig.h"

#include "foundation/KLFolders.h"
#include "ns/PropertyList.h"

#include <QDir>
#include <QFileInfo>

const QString GVGradientConfig::PresetErrorDomain = QStringLiteral("GVGradientPresetErrorDomain");

QString GVGradientConfig::presetFilePath() {
    return QDir(KLApplicationSupportFolder()).filePath(QStringLiteral("Gradients.plist"));
}

QVariantList GVGradientConfig::presetDictionaries(const QString &path) {
    if (!QFileInfo::exists(path)) return {};
    const QVariant list = ns::PropertyList::propertyListWithContentsOfFile(path);
    if (list.metaType().id() != QMetaType::QVariantList) return {};
    QVariantList presets;
    for (const QVariant &entry : list.toList())
        if (entry.metaType().id() == QMetaType::QVariantMap) presets << entry;
    return presets;
}

bool GVGradientConfig::writePresetDictionaries(const QVariantList &presets, const QString &path,
                                               ns::Error *error) {
    ns::Error writeError;
    if (ns::PropertyList::writePropertyList(presets, path, ns::PropertyList::Format::XML, &writeError))
        return true;
    return ns::fail(error, ns::Error(PresetErrorDomain, PresetWriteError,
                                     QStringLiteral("The gradient presets could not be saved: %1")
                                         .arg(writeError.localizedDescription())));
}

bool GVGradientConfig::addPresetDictionary(const QVariantMap &dictionary, const QString &path,
                                           ns::Error *error) {
    if (gradientConfigWithDictionary(dictionary, nullptr)->colors().empty())
        return ns::fail(error,
                        ns::Error(PresetErrorDomain, PresetNotAGradientError,
                                  QStringLiteral("The preset is not a gradient with at least one colour.")));
    QVariantList presets = presetDictionaries(path);
    presets << dictionary;
    return writePresetDictionaries(presets, path, error);
}

bool GVGradientConfig::removePresetAtIndex(int index, const QString &path, ns::Error *error) {
    QVariantList presets = presetDictionaries(path);
    if (index < 0 || index >= presets.size())
        return ns::fail(error, ns::Error(PresetErrorDomain, PresetIndexError,
                                         QStringLiteral("There is no such preset.")));
    presets.removeAt(index);
    return writePresetDictionaries(presets, path, error);
}
