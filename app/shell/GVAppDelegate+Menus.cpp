// The menus filled at launch from the user's folders: text styles, file actions, the Actions folder
// (followed while running) and the export presets.
#include "foundation/GVLog.h"
#include "foundation/KLFolderWatcher.h"
#include "foundation/KLNSMenuAdditions.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVMainMenu.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace {

// installLegacyActionScripts compares whole names, extension and case included: "Send to Mail.py"
// is left out, but "Send to Mail.sh" would still get an item.
const QStringList SkippedWorkflowScripts = {
    QStringLiteral("Add to iPhoto.sh"), QStringLiteral("Open File Actions Folder.sh"),
    QStringLiteral("Open in Preview.sh"), QStringLiteral("Send to Mail.py")};

// For these names loadExportPresets drops scaledWidth and scaledHeight. The match is on the exact
// preset name, so a renamed preset keeps both values.
const QStringList WebPresetsKeepingTheirSize = {
    QStringLiteral("JPEG Web Optimized"), QStringLiteral("PNG Web Optimized"),
    QStringLiteral("PNG Web Optimized (Indexed Colors)"), QStringLiteral("WebP Optimized")};

// Cuts at the last dot, and only when something stands before it: "a.b.sh" gives "a.b", while
// ".hidden" (dot at 0) and "README" (no dot, -1) come back whole.
QString withoutExtension(const QString &name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

// Hands out a reference to one shared object, so whoever fills it writes into what
// loadExportPresets reads. It has to be filled before that method runs, or the menu stays empty.
GVAppDelegate::ExportPresetSource &GVAppDelegate::exportPresetSource() {
    static ExportPresetSource source;
    return source;
}

void GVAppDelegate::installShareMenu() {
    // No sharing services for images exist on this desktop; the menu stays as it is (empty).
}

// Rebuilds the menu from scratch, so it can run again without doubling items. A missing folder
// lists no names and leaves the menu empty.
void GVAppDelegate::installTextStyles() {
    ns::Menu *menu = GVMainMenu::submenuNamed(QStringLiteral("textStylesMenu"));
    if (!menu) return;
    menu->removeAllItems();
    const QString folder = GVApplication::textStylesFolder();
    QStringList names = QDir(folder).entryList(QDir::Files);
    // Compares lower-cased copies, so "apple" sorts before "Banana" and capitals don't come first.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    for (const QString &name : names) {
        // The test is case-sensitive and guarantees the four characters that chopped(4) takes off:
        // "Title.rtf" becomes "Title", "Title.RTF" is skipped.
        if (!name.endsWith(QLatin1String(".rtf"))) continue;
        ns::MenuItem *item = menu->addItemWithTitle(name.chopped(4), QStringLiteral("textStyleAction:"));
        item->setRepresentedObject(QDir(folder).filePath(name));
    }
}

// Safe to repeat: the script items of an earlier run are taken out, the "callFilter:" items stay,
// and the scripts are added anew before the whole menu is sorted.
void GVAppDelegate::installLegacyActionScripts() {
    ns::Menu *menu = GVMainMenu::submenuNamed(QStringLiteral("legacyActionsMenu"));
    if (!menu) return;
    // With the preference off only the parent item is hidden and the old items stay in place. A
    // later call with it on must therefore show the parent again.
    if (!defaults_.boolForKey("showFileActions")) {
        if (ns::MenuItem *item = menu->parentItem()) item->setHidden(true);
        return;
    }
    if (ns::MenuItem *item = menu->parentItem()) item->setHidden(false);
    const auto items = menu->items();
    // The loop walks a copy of the item list, so taking items out of the menu doesn't disturb it.
    // Each item is removed from the menu before it is deleted, so the menu doesn't hold a dead
    // pointer.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->actionName() != QLatin1String("callFilter:")) {
            menu->removeItem(*it);
            delete *it;
        }
    const QDir folder(GVApplication::workflowScriptsFolder());
    // AllEntries brings in folders as well as files, so a script kept as a folder gets an item
    // too.
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name.startsWith('.') || SkippedWorkflowScripts.contains(name)) continue;
        const QString displayName = withoutExtension(name);
        ns::MenuItem *item = menu->addItemWithTitle(displayName, QStringLiteral("workflowScriptAction:"));
        // The title has lost its extension and can't lead back to the file, so the item carries
        // the full location for its action.
        item->setRepresentedObject(
            QVariantMap{{QStringLiteral("displayName"), displayName},
                        {QStringLiteral("workflowScriptURL"), QUrl::fromLocalFile(folder.filePath(name))},
                        {QStringLiteral("isPDFService"), false}});
    }
    // The printing system offers no PDF workflows here: that submenu is left out.
    klSort(menu);
}

// Runs at launch and again after each change the watcher reports. The menu is rebuilt every time,
// the watcher is made only once.
void GVAppDelegate::loadActionItems() {
    ns::Menu *menu = GVMainMenu::submenuNamed(QStringLiteral("actionsMenu"));
    if (!menu) return;
    menu->removeAllItems();
    if (ns::MenuItem *item = menu->parentItem()) {
        item->setTarget(this);
        item->setActionName(QStringLiteral("openActionsFolder:"));
    }
    const QString folder = GVApplication::actionsFolder();
    // The first callback turns a file name into a title, with an empty string for entries to leave
    // out; the second gives the accepted items their action.
    klloadItemsAtFolderURL(
        menu, QUrl::fromLocalFile(folder),
        [](const QString &name, bool isFolder, bool *descend) -> QString {
            if (name.startsWith('.')) return {};
            const QString suffix = QFileInfo(name).suffix();
            // Must come before the folder test: an application bundle is itself a folder, and
            // would otherwise show as "Tool.app" with its contents as a submenu.
            if (suffix == QLatin1String("app")) {
                *descend = false;
                return withoutExtension(name);
            }
            // Folders keep their whole name, so "v1.2" is not cut to "v1".
            if (isFolder) return name;
            // Workflows of a batch product that does not exist on this desktop.
            if (suffix == QLatin1String("sprocketry")) return {};
            return withoutExtension(name);
        },
        [](ns::MenuItem *item) { item->setActionName(QStringLiteral("runAction:")); });
    // The separator is added only below real entries, so an empty folder gives a menu with the
    // help item alone.
    if (menu->numberOfItems() > 0) menu->addItem(ns::MenuItem::separatorItem());
    ns::MenuItem *help = menu->addItemWithTitle(tr("Actions Help…"), QStringLiteral("openActionsHelp:"));
    help->setTarget(this);

    if (!actionsWatcher_) {
        // The folder is created before it is watched, so there is something to follow even on a
        // first launch.
        QDir().mkpath(folder);
        QPointer<GVAppDelegate> self(this);
        std::shared_ptr<KLFolderWatcher> watcher =
            KLFolderWatcher::folderWatcherForURL(QUrl::fromLocalFile(folder), [self](const QUrl &, quint32) {
                // The reload is queued to the thread of qApp and runs after the watcher's callback
                // has returned. The weak pointer covers a delegate that is gone by then.
                QMetaObject::invokeMethod(
                    qApp,
                    [self] {
                        if (self) self->loadActionItems();
                    },
                    Qt::QueuedConnection);
            });
        actionsWatcher_ = watcher;
    }
}

void GVAppDelegate::loadExportPresets() {
    ns::Menu *menu = GVMainMenu::submenuNamed(QStringLiteral("exportPresetsMenu"));
    if (!menu) return;
    menu->removeAllItems();
    const ExportPresetSource &source = exportPresetSource();
    // The menu is already cleared here, so without a source of names it ends up empty rather than
    // stale.
    if (!source.orderedWebExportPresetNames) return;
    for (const QString &name : source.orderedWebExportPresetNames()) {
        ns::MenuItem *item =
            menu->addItemWithTitle(name + QStringLiteral("…"), QStringLiteral("exportWithEncoderAction:"));
        // Without a settings callback the options start empty, and the item still carries its
        // presetTitle.
        QVariantMap options =
            source.presetSettingsWithName ? source.presetSettingsWithName(name) : QVariantMap();
        if (WebPresetsKeepingTheirSize.contains(name)) {
            options.remove(QStringLiteral("scaledWidth"));
            options.remove(QStringLiteral("scaledHeight"));
        }
        // Inserted last, so the preset's own name replaces any presetTitle found in the settings.
        options.insert(QStringLiteral("presetTitle"), name);
        item->setRepresentedObject(options);
    }
}

void GVAppDelegate::openActionsFolder(QObject *) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(GVApplication::actionsFolder()));
}

void GVAppDelegate::openActionsHelp(QObject *) {
    openHelpFor(QStringLiteral("actions"));
}
