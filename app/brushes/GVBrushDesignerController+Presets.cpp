// The preset library of the brush designer: listing shipped, user and generated presets, the preset
// menus, choosing, deleting and saving presets.

#include "brushes/GVBrushDesignerController.h"

#include "brushes/KLABR.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/KLNSMenuAdditions.h"
#include "foundation/KLNSStringAdditions.h"
#include "io/ImageDestination.h"
#include "io/ImageSource.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"
#include "shell/GVApplication.h"
#include "shell/GVShellInfo.h"

#include <QApplication>
#include <QCollator>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QUrl>
#include <cmath>
#include <pwd.h>
#include <unistd.h>

namespace {

// Holds the test folder for shipped presets. While it is empty, defaultBrushesFolder answers with
// the resources folder instead.
QString &shippedFolderOverride() {
    static QString folder;
    return folder;
}
QString &userFolderOverride() {
    static QString folder;
    return folder;
}

// These keys are shared by the preset files and the entries of brushInfo_, so renaming one would
// make existing preset files unreadable in that field.
const QString kName = QStringLiteral("brushName");
// Only entries that come from a file carry a path. Its absence is how brushWithName tells a
// generated preset from a stored one.
const QString kPath = QStringLiteral("path");
const QString kCategory = QStringLiteral("category");
// The same key holds two types: PNG bytes in a preset file, and a decoded QImage in a brushInfo_
// entry.
const QString kWidePreview = QStringLiteral("widePreview");
const QString kGenerated = QStringLiteral("orviaGenerated");
const QString kVersion = QStringLiteral("version");

QString basicRoundCategory() {
    return QStringLiteral("Basic Round");
}

// The 48 generated sizes: 1–10, 15–95 by 5, 100–400 by 50, 500–1000 by 100, 1500–5000 by 500.
std::vector<int> generatedSizes() {
    std::vector<int> sizes;
    for (int s = 1; s <= 10; ++s)
        sizes.push_back(s);
    for (int s = 15; s <= 95; s += 5)
        sizes.push_back(s);
    for (int s = 100; s <= 400; s += 50)
        sizes.push_back(s);
    for (int s = 500; s <= 1000; s += 100)
        sizes.push_back(s);
    for (int s = 1500; s <= 5000; s += 500)
        sizes.push_back(s);
    return sizes;
}

// Gives an invalid variant for a missing file, one above the size limit, or a property list whose
// root is not a dictionary, so callers need only test isValid.
QVariant readDictionary(const QString &path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > GVBrushState::kMaximumFileSize) return {};
    const QVariant plist = ns::PropertyList::propertyListWithContentsOfFile(path, nullptr, nullptr);
    return plist.typeId() == QMetaType::QVariantMap ? plist : QVariant();
}

// Every failure ends in an empty array. Callers test for that and then leave the preview key as it
// was instead of storing an empty picture.
QByteArray pngData(const cg::ImageRef &image) {
    if (!image) return {};
    QByteArray data;
    const io::ImageDestinationRef destination =
        io::ImageDestination::createWithData(&data, QStringLiteral("public.png"), 1);
    if (!destination) return {};
    destination->addImage(image);
    return destination->finalize() ? data : QByteArray();
}

// Accepts only raw bytes; a missing key or a value of another type gives null, which
// loadBrushAtPath treats as a preset without a preview.
cg::ImageRef imageFromData(const QVariant &value) {
    if (value.typeId() != QMetaType::QByteArray) return nullptr;
    const io::ImageSourceRef source = io::ImageSource::createWithData(value.toByteArray(), {});
    return source ? source->createImageAtIndex(0) : nullptr;
}

bool isInside(const QString &path, const QString &folder) {
    if (folder.isEmpty()) return false;
    const QString file = QFileInfo(path).absoluteFilePath();
    // The trailing slash keeps sibling folders apart: with the folder /a/Brushes, the path
    // /a/Brushes-old/x.ovbrush does not match.
    const QString root = QDir(folder).absolutePath() + QLatin1Char('/');
    return file.startsWith(root);
}

} // namespace

QString GVBrushDesignerController::defaultBrushesFolder() {
    if (!shippedFolderOverride().isEmpty()) return shippedFolderOverride();
    return QDir(GVResourcesFolder()).filePath(QStringLiteral("DefaultBrushes"));
}

QString GVBrushDesignerController::userBrushesFolder() {
    if (!userFolderOverride().isEmpty()) return userFolderOverride();
    return GVApplication::userBrushesFolder();
}

// Passing empty strings returns both lookups to the real folders. The lists are not reloaded here,
// so loadBrushes has to follow for the change to show.
void GVBrushDesignerController::setPresetFoldersForTesting(const QString &shipped, const QString &user) {
    shippedFolderOverride() = shipped;
    userFolderOverride() = user;
}

// Both folders are tested because an overridden preset folder may lie outside the resources. The
// answer decides whether a preset may be deleted and whether an upgrade may be written back.
bool GVBrushDesignerController::isBuiltInPath(const QString &path) {
    return isInside(path, defaultBrushesFolder()) || isInside(path, GVResourcesFolder());
}

// Rebuilds both lists from nothing. The order matters for names: shipped presets come first, then
// the user's, then the generated ones, and the earliest holder of a name keeps it unchanged.
void GVBrushDesignerController::loadBrushes() {
    categories_.clear();
    brushInfo_.clear();
    const QString shipped = defaultBrushesFolder();
    // Without the shipped folder the load stops with both lists empty; neither the user's presets
    // nor the generated ones are added.
    if (!QFileInfo(shipped).isDir()) {
        qWarning("Can't find the default brushes!");
        return;
    }
    loadBrushesInFolder(shipped);
    const QString user = userBrushesFolder();
    if (!user.isEmpty()) loadBrushesInFolder(user);
    loadBasicBrushes();
    // Runs last because it has to see the names from all three sources.
    fixBrushesWithTheSameName();
}

// Directory order is not relied on: sorting without regard to case fixes which of two equal names
// gets the copy number and in which order categories are first met. Subfolders are not searched,
// and the extension must be in lower case.
void GVBrushDesignerController::loadBrushesInFolder(const QString &folder) {
    QStringList names = QDir(folder).entryList(QDir::Files);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : names)
        if (name.endsWith(QStringLiteral(".ovbrush"))) loadBrushAtPath(QDir(folder).filePath(name));
}

// Appends one list entry and does not look for an existing one with the same path or name. The
// entry holds only what lists and menus show; brushWithName goes back to the file for the
// settings.
bool GVBrushDesignerController::loadBrushAtPath(const QString &path) {
    const QVariant plist = readDictionary(path);
    if (!plist.isValid()) {
        qWarning("Could not load brush at: %s", qPrintable(path));
        return false;
    }
    // Older files are brought up to date before any field is read, so the preview taken below is
    // the redrawn one.
    const QVariantMap dictionary = updateBrushValues(plist.toMap(), path);
    QVariantMap entry;
    QString name = dictionary.value(kName).typeId() == QMetaType::QString ? dictionary.value(kName).toString()
                                                                          : QString();
    // A missing name, or one that is not a string, is replaced by the file name without its last
    // extension.
    if (name.isEmpty()) name = QFileInfo(path).completeBaseName();
    const QVariant size = dictionary.value(QStringLiteral("brushSize"));
    // Only a numeric size is added to the name, cut to whole pixels: "Ink" with size 12.7 is
    // listed as "Ink, 12 px". Strings are ruled out explicitly because QVariant would otherwise
    // offer to convert them to a number.
    if (size.canConvert<double>() && size.typeId() != QMetaType::QString && size.isValid())
        name = QStringLiteral("%1, %2 px").arg(name).arg(qint64(std::trunc(size.toDouble())));
    entry.insert(kName, name);
    entry.insert(kPath, path);
    const QVariant category = dictionary.value(kCategory);
    // A preset without a category gets no category key, and brushMenuForSelector then places it at
    // the top level of the menu.
    if (category.typeId() == QMetaType::QString && !category.toString().isEmpty()) {
        entry.insert(kCategory, category.toString());
        if (!categories_.contains(category.toString())) categories_.append(category.toString());
    }
    if (cg::ImageRef preview = imageFromData(dictionary.value(kWidePreview)))
        entry.insert(kWidePreview, preview->toQImage());
    brushInfo_.append(entry);
    return true;
}

// Starting values for the generated presets. loadBasicBrushes replaces the size, softness and
// spacing for each one; the remaining values are shared by them all.
QVariantMap GVBrushDesignerController::brushTemplate() {
    return {
        {QStringLiteral("brushSize"), 1.0},
        {QStringLiteral("brushSquish"), 0.0},
        {QStringLiteral("brushRotate"), 0.0},
        {QStringLiteral("colorize"), true},
        {QStringLiteral("opacity"), 100.0},
        {QStringLiteral("smoothLines"), true},
        {QStringLiteral("brushPressureLowerThreshold"), 100.0},
        {QStringLiteral("pressureCausesWidth"), true},
        {QStringLiteral("compositeMode"), 0},
        {QStringLiteral("coalesceEvents"), false},
        {QStringLiteral("softness"), 1.0},
        {QStringLiteral("spacing"), 10.0},
    };
}

// These entries have no path and hold complete settings, so brushWithName builds the brush
// straight from the entry.
void GVBrushDesignerController::loadBasicBrushes() {
    const QString category = basicRoundCategory();
    if (!categories_.contains(category)) categories_.append(category);
    for (int size : generatedSizes()) {
        QVariantMap entry = brushTemplate();
        entry.insert(kGenerated, true);
        entry.insert(kName, QStringLiteral("Basic Round, %1 px").arg(size));
        entry.insert(kCategory, category);
        entry.insert(QStringLiteral("brushSize"), double(size));
        // Small tips get more softness and wider spacing, in steps. Size 2 gets softness 20 and
        // spacing 60, size 5 gets 20 and 40, size 15 gets 15 and 30, and size 25 gets 1 and 10.
        const double softness = size <= 6 ? 20 : size <= 20 ? 15 : 1;
        const double spacing = size <= 2 ? 60 : size <= 6 ? 40 : size <= 20 ? 30 : 10;
        entry.insert(QStringLiteral("softness"), softness);
        entry.insert(QStringLiteral("spacing"), spacing);
        brushInfo_.append(entry);
    }
}

// Names must be unique because the menus hand back only a title and brushWithName returns the
// first match.
void GVBrushDesignerController::fixBrushesWithTheSameName() {
    QSet<QString> taken;
    for (QVariantMap &entry : brushInfo_) {
        const QString name = entry.value(kName).toString();
        QString unique = name;
        // Counts up until a name is free: three entries called "Ink, 12 px" become "Ink, 12 px",
        // "Ink, 12 px (copy 1)" and "Ink, 12 px (copy 2)". Only the list entry changes, not the
        // name in the file.
        for (qint64 n = 1; taken.contains(unique); ++n)
            unique = QStringLiteral("%1 (copy %2)").arg(name).arg(n);
        entry.insert(kName, unique);
        taken.insert(unique);
    }
}

// Works on its own copy of the dictionary and returns it, so the caller must use the result. A
// file with no version key counts as version 0 and is upgraded.
QVariantMap GVBrushDesignerController::updateBrushValues(QVariantMap dictionary, const QString &path) {
    const int version = dictionary.value(kVersion).toInt();
    if (version >= 3) return dictionary;
    qInfo("Updating brush: %s to version 3 (previous version was %d)", qPrintable(path), version);
    const QByteArray preview = pngData(newWidePreviewForBrush(GVBrushState::brushWithDictionary(dictionary)));
    // If no preview could be drawn, the one already in the file stays.
    if (!preview.isEmpty()) dictionary.insert(kWidePreview, preview);
    // The version is stored as text; the toInt above parses it, so "3" passes the check on the
    // next load.
    dictionary.insert(kVersion, QStringLiteral("3"));
    // Shipped presets are upgraded in memory only; the user's own files are rewritten once.
    if (!isBuiltInPath(path) && isInside(path, userBrushesFolder()))
        ns::PropertyList::writePropertyList(dictionary, path, ns::PropertyList::Format::XML, nullptr);
    return dictionary;
}

// Sorts a separate list of names. brushInfo_ itself stays in load order, which the first-match
// lookups depend on.
QStringList GVBrushDesignerController::brushNames() const {
    QStringList names;
    for (const QVariantMap &entry : brushInfo_)
        names.append(entry.value(kName).toString());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

// Expects the listed name, with its size and any copy number. A file that no longer loads does not
// end the search; a later entry with the same name may still answer.
GVBrushStatePtr GVBrushDesignerController::brushWithName(const QString &name) const {
    for (const QVariantMap &entry : brushInfo_) {
        if (entry.value(kName).toString() != name) continue;
        GVBrushStatePtr brush = entry.contains(kPath)
                                    ? GVBrushState::brushWithPath(entry.value(kPath).toString())
                                    : GVBrushState::brushWithDictionary(entry);
        if (brush) return brush;
    }
    return nullptr;
}

namespace {

// Puts the preset's settings into a tool's brush object (the palettes bind the slot objects, so
// the object stays and takes the values). Velocity settings missing from the preset stay as they
// were on the brush shown.
void loadPresetIntoSlot(const GVBrushStatePtr &preset, const GVBrushStatePtr &slot,
                        const GVBrushStatePtr &shown) {
    // The dictionary as it was read shows which keys the preset really had; the brush object alone
    // could not tell a missing setting from a default one.
    const QVariantMap loaded = preset->dictionaryLoadedFrom();
    if (shown) {
        if (!loaded.contains(QStringLiteral("velocityCausesWidth")))
            preset->setVelocityCausesWidth(shown->velocityCausesWidth());
        if (!loaded.contains(QStringLiteral("velocityThinStrength")))
            preset->setVelocityThinStrength(shown->velocityThinStrength());
    }
    // The earlier halt state is restored afterwards rather than simply switched off, so a caller
    // that had already halted the slot finds it still halted.
    const bool halted = slot->haltUpdates();
    slot->setHaltUpdates(true);
    slot->loadDictionaryRep(preset->dictionaryRepShouldIncludePreviews(false));
    slot->setOriginalBrushImage(preset->originalBrushImage());
    slot->setBrushName(preset->brushName());
    slot->setBrushCategory(preset->brushCategory());
    slot->setSettingsPath(preset->settingsPath());
    slot->setHaltUpdates(halted);
    // Caches are dropped and the preview redrawn only once all values are in place, and listeners
    // then hear of one finished change.
    slot->clearCaches();
    slot->updateWidePreview();
    emit slot->brushChanged();
}

} // namespace

// Loads a preset into the slot of the selected tool. Returns false and changes no brush when no
// preset matches or the tool has no brush slot.
bool GVBrushDesignerController::selectBrushWithName(const QString &name) {
    GVBrushStatePtr brush = brushWithName(name);
    if (!brush) {
        // The second pass compares the name stored inside each file. A request for "Ink" misses
        // the listed "Ink, 12 px" above but is found here.
        for (const QVariantMap &entry : brushInfo_) {
            if (!entry.contains(kPath)) continue;
            const QVariant plist = readDictionary(entry.value(kPath).toString());
            if (plist.isValid() && plist.toMap().value(kName).toString() == name) {
                brush = GVBrushState::brushWithPath(entry.value(kPath).toString());
                if (brush) break;
            }
        }
    }
    if (!brush) {
        qWarning("Could not find brush named '%s'", qPrintable(name));
        return false;
    }
    GVBrushStatePtr slot = brushForToolTag(selectedToolTag());
    if (!slot) return false;
    loadPresetIntoSlot(brush, slot, brush_);
    setBrush(slot);
    // setBrush returns early when this slot is already shown, so the change of values has to be
    // announced separately.
    slot->postChangeNotif();
    return true;
}

// Builds a new menu on every call and hands it to the caller. The selector travels with each item
// and later tells brushWasSelected which slot to fill.
ns::Menu *GVBrushDesignerController::brushMenuForSelector(const QString &selector) {
    auto *menu = new ns::Menu;
    menu->setAutoenablesItems(false);
    for (const QVariantMap &entry : brushInfo_) {
        ns::Menu *target = menu;
        const QString category = entry.value(kCategory).toString();
        if (!category.isEmpty()) {
            // Categories are matched by exact title, so shipped and user presets of one category
            // share a submenu. The first preset of a category creates it.
            ns::MenuItem *holder = nullptr;
            for (ns::MenuItem *item : menu->items())
                if (item->hasSubmenu() && item->title() == category) holder = item;
            if (!holder) {
                holder = menu->addItemWithTitle(category);
                auto *submenu = new ns::Menu(category);
                submenu->setAutoenablesItems(false);
                holder->setSubmenu(submenu);
            }
            target = holder->submenu();
        }
        ns::MenuItem *item = target->addItemWithTitle(entry.value(kName).toString());
        item->setTarget(this);
        item->setRepresentedObject(selector);
        const QImage preview = entry.value(kWidePreview).value<QImage>();
        if (!preview.isNull()) item->setImage(QIcon(QPixmap::fromImage(preview)));
        // The guarded pointer reads as null once the item is gone, so the handler cannot follow a
        // dangling one. Using the controller as context also drops the connection when the
        // controller goes.
        QPointer<ns::MenuItem> guarded = item;
        connect(item, &QAction::triggered, this, [this, guarded] {
            if (guarded) brushWasSelected(guarded, QApplication::queryKeyboardModifiers());
        });
    }
    klSort(menu);
    for (ns::MenuItem *item : menu->items())
        item->setState(ns::MenuItem::OffState);
    return menu;
}

// A plain choice loads the preset into a slot; a choice with Alt held deletes it. The menu title
// is the lookup key, so it must still match a name in brushInfo_.
void GVBrushDesignerController::brushWasSelected(ns::MenuItem *item, Qt::KeyboardModifiers modifiers) {
    if (!item) return;
    const QString title = item->title();
    GVBrushStatePtr preset = brushWithName(title);
    if (!preset) return;
    // An installed hook answers in place of the panel, which lets the deletion path run without a
    // dialog.
    auto ask = [this](const QString &heading, const QString &message, const QString &yes, const QString &no) {
        if (confirmHook) return confirmHook(heading, message);
        // The default button answers 1; here the default is Cancel, so Delete is 0.
        return GVRunAlertPanel(heading, message, no, yes) == 0;
    };
    // Other modifiers are masked in so that only Alt by itself deletes; Alt with Shift loads the
    // preset as usual. Flags outside the four, such as the keypad's, are ignored.
    if ((modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier)) ==
        Qt::AltModifier) {
        // Built-in presets are refused before the question is asked, so no confirmation can lead
        // to their removal.
        if (!preset->settingsPath().isEmpty() && isBuiltInPath(preset->settingsPath())) {
            if (confirmHook)
                confirmHook(QStringLiteral("Unable to remove built in brushes"),
                            QStringLiteral("Sorry, but this is a built in brush and can't be removed."));
            else
                GVRunAlertPanel(QStringLiteral("Unable to remove built in brushes"),
                                QStringLiteral("Sorry, but this is a built in brush and can't be removed."));
            return;
        }
        if (!ask(QStringLiteral("Delete Brush Preset?"),
                 QStringLiteral("Would you like to delete the brush named “%1”?").arg(title),
                 QStringLiteral("Delete"), QStringLiteral("Cancel")))
            return;
        // Without a settings path there is no file to remove, so the list stays as it is and no
        // notification goes out.
        if (preset->settingsPath().isEmpty()) {
            QApplication::beep();
            qWarning("No path for brush '%s'", qPrintable(title));
            return;
        }
        if (!deleteBrushAtPath(preset->settingsPath()))
            qWarning("Sorry, couldn't delete brush at '%s'", qPrintable(preset->settingsPath()));
        ns::NotificationCenter::defaultCenter().postNotificationName(BrushDidChangeNotification, this);
        return;
    }
    const QString selector = item->representedObject().toString();
    // "brush" (the designer's own menu) loads into the shown brush's slot.
    GVBrushStatePtr slot = selector == QLatin1String("brush") ? brush_ : nullptr;
    // A selector naming a tool slot picks that tool's brush, whichever tool is selected. An
    // unknown selector leaves the slot null and nothing is loaded.
    for (const Slot &s : toolSlots())
        if (selector == QLatin1String(s.property)) slot = brushForToolTag(s.toolTag);
    if (!slot) return;
    loadPresetIntoSlot(preset, slot, brush_);
    setBrush(slot);
    // The slot is passed as the object because the controller's own observer compares that pointer
    // with its slot brushes before it starts the delayed save.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVBrushState::AttributeDidChangeNotification,
                                                                 slot.get());
}

// Reloads everything instead of dropping one entry, since copy numbers can shift: once "Ink, 12
// px" is deleted, the former "Ink, 12 px (copy 1)" takes the plain name. Entries held from before
// the call are stale afterwards.
bool GVBrushDesignerController::deleteBrushAtPath(const QString &path) {
    QFile file(path);
    if (!file.remove()) {
        qWarning("%s", qPrintable(file.errorString()));
        return false;
    }
    loadBrushes();
    return true;
}

// Returns the path of the new file, or an empty string with the reason filled in. It does not
// touch the lists; callers follow up with loadBrushAtPath.
QString GVBrushDesignerController::writeBrushToPresetFolder(const GVBrushStatePtr &brush, QString *reason) {
    const QString folder = userBrushesFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        qWarning("Could not find the brushes folder");
        if (reason) *reason = QStringLiteral("Could not find the brushes folder");
        return {};
    }
    const QString base = klFilenameFriendlyString(brush->brushName());
    QString path = QDir(folder).filePath(base + QStringLiteral(".ovbrush"));
    // Takes the first free file name, so presets with equal names sit side by side: Ink.ovbrush,
    // then Ink-2.ovbrush, then Ink-3.ovbrush.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.ovbrush").arg(base).arg(n));
    QVariantMap content = brush->dictionaryRep();
    const QByteArray preview = pngData(newWidePreviewForBrush(brush));
    if (!preview.isEmpty()) content.insert(kWidePreview, preview);
    // Marks the content as current, so updateBrushValues returns it untouched when the file is
    // loaded.
    content.insert(kVersion, QStringLiteral("3"));
    ns::Error error;
    if (!ns::PropertyList::writePropertyList(content, path, ns::PropertyList::Format::XML, &error)) {
        // A failed write answers nothing, so the caller keeps its sheet open and lists no missing file.
        QApplication::beep();
        qWarning("Could not save to %s", qPrintable(path));
        if (reason) *reason = error.localizedDescription();
        return {};
    }
    return path;
}

// Tries the full name, then the login name, then the USER variable. getpwuid returns storage that
// later calls may overwrite, which is why the fields are copied into strings at once.
QString GVBrushDesignerController::userFullName() {
    if (const passwd *entry = getpwuid(getuid())) {
        // The first field of the comment is the full name ("Ann Smith,Room 4,…").
        const QString gecos =
            QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "").section(QLatin1Char(','), 0, 0);
        if (!gecos.trimmed().isEmpty()) return gecos.trimmed();
        if (entry->pw_name && *entry->pw_name) return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

// "Ink" gives "Ink.ovbrush", and a name that already ends in the extension is kept. A missing
// brush or blank name gives a name built from the user's, such as "Ann Smith's Brush.ovbrush".
QString GVBrushDesignerController::exportFileNameForBrush(const GVBrushStatePtr &brush) {
    const QString name = brush ? brush->brushName().trimmed() : QString();
    if (name.isEmpty()) return QStringLiteral("%1's Brush.ovbrush").arg(userFullName());
    return name.endsWith(QLatin1String(".ovbrush")) ? name : name + QStringLiteral(".ovbrush");
}

// Writes the same content as a saved preset, but to exactly the path given, and adds nothing to
// the preset list. The reason is set only when the write itself fails.
bool GVBrushDesignerController::exportBrushToPath(const GVBrushStatePtr &brush, const QString &path,
                                                  QString *reason) {
    if (!brush || path.isEmpty()) return false;
    QVariantMap content = brush->dictionaryRep();
    const QByteArray preview = pngData(newWidePreviewForBrush(brush));
    if (!preview.isEmpty()) content.insert(kWidePreview, preview);
    content.insert(kVersion, QStringLiteral("3"));
    ns::Error error;
    if (!ns::PropertyList::writePropertyList(content, path, ns::PropertyList::Format::XML, &error)) {
        if (reason) *reason = error.localizedDescription();
        return false;
    }
    return true;
}

// Returns a reference to the stored function, so a caller can replace the action as well as run
// it.
std::function<void(const QString &)> &GVBrushDesignerController::revealInFileManager() {
    static std::function<void(const QString &)> reveal = [](const QString &path) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id, hence the conversion from a path and
        // the empty second argument.
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Without a file manager on the bus nothing shows; the preset is saved all the same.
        QDBusConnection::sessionBus().send(call);
    };
    return reveal;
}

// Names the shown brush, writes it and lists it. A blank name is refused before anything changes,
// and savedPath is set only on success.
bool GVBrushDesignerController::saveShownBrushAsPreset(const QString &name, const QString &category,
                                                       QString *reason, QString *savedPath) {
    if (name.trimmed().isEmpty() || !brush_) return false;
    brush_->setBrushName(name);
    const QString typed = category.trimmed();
    // A blank category leaves the brush in the one it already has.
    if (!typed.isEmpty()) {
        QString chosen = typed;
        for (const QString &listed : categories_)
            if (listed.compare(typed, Qt::CaseInsensitive) == 0) {
                // The listed spelling wins over the typed one, so "basic round" joins "Basic
                // Round" instead of opening a second category.
                chosen = listed;
                break;
            }
        brush_->setBrushCategory(chosen);
    }
    const QString path = writeBrushToPresetFolder(brush_, reason);
    if (path.isEmpty()) {
        QApplication::beep();
        qWarning("Could not save brush");
        return false;
    }
    loadBrushAtPath(path);
    if (savedPath) *savedPath = path;
    ns::NotificationCenter::defaultCenter().postNotificationName(BrushDidChangeNotification, this);
    return true;
}

// Keeps the typed letters and adds the rest of the first category that starts with them: "bas"
// becomes "basic Round". saveShownBrushAsPreset later maps that to the listed spelling.
QString GVBrushDesignerController::completedCategory(const QString &typed) const {
    if (typed.isEmpty()) return typed;
    for (const QString &category : categories_)
        if (category.toLower().startsWith(typed.toLower())) return typed + category.mid(typed.size());
    return typed;
}

cg::ImageRef GVBrushDesignerController::newWidePreviewForBrush(const GVBrushStatePtr &brush) const {
    if (!brush) return nullptr;
    // Works on a copy because the size is capared at 30 for the picture: a 300 px brush is drawn
    // at 30, a 12 px brush at 12, and the brush passed in keeps its size.
    GVBrushStatePtr copy = brush->copy();
    copy->setHaltUpdates(true);
    copy->setBrushSize(std::min(copy->brushSize(), 30.0));
    // The eraser's stroke shows as a cleared path through black.
    return copy->newWidePreviewWithScale(1.0);
}

GVBrushStatePtr GVBrushState::brushWithPSBrush(const KLPSBrush &imported) {
    GVBrushStatePtr brush = GVBrushState::brush();
    brush->setHaltUpdates(true);
    // A computed tip has no picture to convert and is described by the numeric settings below
    // alone.
    if (!imported.computed && imported.image) {
        // The grey tip becomes the coverage of white paint: grey to alpha, then the colour inverted.
        const QImage grey = imported.image->toQImage(QImage::Format_Grayscale8);
        QImage tip(grey.size(), QImage::Format_RGBA8888);
        for (int y = 0; y < grey.height(); ++y) {
            // Row pointers are fetched for each line because the grey rows may be padded, so the
            // pixels are not one unbroken run.
            const uchar *in = grey.constScanLine(y);
            uchar *out = tip.scanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                // The colour is white throughout and the grey value becomes alpha: grey 200 gives
                // 255, 255, 255, 200, and black becomes fully transparent.
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 255;
                out[4 * x + 3] = in[x];
            }
        }
        brush->setOriginalBrushImage(cg::Image::createFromQImage(tip));
    }
    brush->setBrushName(imported.name.isEmpty() ? QStringLiteral("Unknown Photoshop Brush") : imported.name);
    brush->setBrushCategory(QStringLiteral("Imported"));
    brush->setSpacing(imported.spacing);
    brush->setBrushSize(imported.diameter);
    // Hardness runs opposite to softness: hardness 100 gives softness 10, and hardness 40 gives
    // 70.
    brush->setSoftness(110 - imported.hardness);
    brush->setJitter(imported.scatterJitter);
    // Roundness is reversed as well: a fully round tip of 100 gives squish 0, and roundness 25
    // gives 75.
    brush->setBrushSquish(100 - imported.roundness);
    brush->setHaltUpdates(false);
    return brush;
}

// Posts no notification itself, so that loadABRBrushesAtPath can announce a whole set once. An
// empty result means the write failed.
QString GVBrushDesignerController::loadPhotoshopBrush(const KLPSBrush &imported, QString *reason) {
    const QString path = writeBrushToPresetFolder(GVBrushState::brushWithPSBrush(imported), reason);
    if (!path.isEmpty()) loadBrushAtPath(path);
    return path;
}

bool GVBrushDesignerController::loadABRBrushesAtPath(const QString &path, ns::Error *error) {
    ns::Error readError;
    std::unique_ptr<KLABR> set = KLABR::brushesWithContetsOfURL(path, &readError);
    if (!set) {
        return ns::fail(error, readError.isNull()
                                   ? ns::Error(QStringLiteral("8BPS"), 1,
                                               QStringLiteral("The brush set could not be read."))
                                   : readError);
    }
    // An unloaded list is filled first; otherwise the imported brushes would be its only entries.
    if (brushInfo_.isEmpty()) loadBrushes();
    for (const KLPSBrushPtr &imported : set->brushes) {
        QString reason;
        // The import stops at the first brush that cannot be saved. Those before it stay on disk
        // and in the list, so the notification goes out here as well.
        if (loadPhotoshopBrush(*imported, &reason).isEmpty()) {
            ns::NotificationCenter::defaultCenter().postNotificationName(BrushDidChangeNotification, this);
            return ns::fail(
                error,
                ns::Error(
                    QStringLiteral("8BPS"), 2,
                    QStringLiteral("The brush “%1” could not be saved: %2").arg(imported->name, reason)));
        }
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(BrushDidChangeNotification, this);
    return true;
}
