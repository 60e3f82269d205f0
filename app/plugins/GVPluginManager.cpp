// The plug-in manager: loading, what plug-ins register, and the Filter and Process menus built from it.
// A plug-in that is refused or fails is logged and skipped, and loading goes on with the next; what a
// failing plug-in registered before it failed stays registered.

#include "plugins/GVPluginManager.h"

#include "ci/CIFilter.h"
#include "document/GVDocumentActions.h"
#include "filterstack/GVZaredaFilterBrowserViewController.h"
#include "filterstack/GVZaredaViewController.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "foundation/KLSystemInformation.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "ns/Error.h"
#include "ns/Menu.h"
#include "ns/ObjectRuntime.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"
#include "plugins/GVPlugin.h"
#include "plugins/GVPluginUtilities.h"
#include "plugins/GVVKZEnabler.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVMainMenu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Menus are found by object name because their titles are translated. The extension has no dot, as
// QFileInfo gives suffixes without one.
const QString FilterMenuName = QStringLiteral("filterMenu");
const QString ProcessMenuName = QStringLiteral("processMenu");
const QString ActionsMenuName = QStringLiteral("legacyActionsMenu");
const QString PluginExtension = QStringLiteral("ovplugin");

// Returns the first submenu with the object name, or null when there is no main menu or no match.
// installMenus relies on the null to leave out a menu that the bar does not have.
ns::Menu *submenuOf(ns::Menu *mainMenu, const QString &objectName) {
    if (!mainMenu) return nullptr;
    for (ns::MenuItem *item : mainMenu->allItems())
        if (ns::Menu *sub = item->submenu(); sub && sub->objectName() == objectName) return sub;
    return nullptr;
}

// Removes every item; an item may be the sender of the action that is running, so it goes once that
// is over.
void clearMenu(ns::Menu *menu) {
    for (ns::MenuItem *item : menu->items()) {
        menu->removeItem(item);
        item->deleteLater();
    }
}

ns::MenuItem *addItem(ns::Menu *menu, const QString &title, const char *action, const QString &key = {},
                      quint64 mask = ns::MenuItem::CommandKeyMask) {
    // The action is a selector name such as callFilter:, not a function pointer. The title is used
    // as it comes, so callers translate it first.
    ns::MenuItem *item = menu->addItemWithTitle(title, QString::fromLatin1(action), key);
    item->setKeyEquivalentModifierMask(mask);
    return item;
}

// Filter > Presets: the layer-style presets by name, refilled each time the menu opens. An item
// applies its preset to the current layer (the document window answers zaredaPresetSelected:).
class PresetsMenu : public ns::MenuDelegate {
public:
    void menuNeedsUpdate(ns::Menu *menu) override {
        // The old entries go before the names are asked for again, so presets added, renamed or
        // deleted since the last opening show up correctly.
        clearMenu(menu);
        for (const QString &name : GVZaredaViewController::orderedLayerStylePresetNames())
            menu->addItemWithTitle(name, QStringLiteral("zaredaPresetSelected:"));
    }
};

// Whether the file status says that only its owner (the user or root) can change it; a sticky folder
// of root's lets nobody replace another's entries, so it counts as safe.
bool ownedSafely(const struct stat &status, QString *why, const QString &path) {
    // Files of the current user and of root pass the owner test. The reason pointer may be null
    // when the caller only wants the answer.
    const uid_t user = getuid();
    if (status.st_uid != user && status.st_uid != 0) {
        if (why) *why = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // Mode 0755 passes. Mode 0775 fails because of the group's write bit, even when the group has
    // no other member.
    if (status.st_mode & (S_IWGRP | S_IWOTH)) {
        // A folder such as /tmp, mode 1777 and owned by root, gets through. The same mode on a
        // plain file, or on a folder that belongs to the user, does not.
        const bool stickyOfRoot = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) && status.st_uid == 0;
        if (!stickyOfRoot) {
            if (why) *why = QStringLiteral("other users can change %1").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace

// ---- The shared manager ----

GVPluginManager &GVPluginManager::sharedPluginManager() {
    // Kept for the process's life: plug-in code may be running until the very end.
    static GVPluginManager *shared = [] {
        // The static is set only after loading has ended. A plug-in must therefore use the manager
        // handed to it in willRegister: calling sharedPluginManager from there would enter this
        // initialisation a second time, which C++ leaves undefined.
        auto *manager = new GVPluginManager;
        // Qt's argument list needs an application object. Without one the manager still loads from
        // the folders, just with no -plugin arguments.
        manager->loadPlugins(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList());
        return manager;
    }();
    return *shared;
}

// Fills in the program's own processors but loads no plug-ins, so a manager with its own defaults
// can be made on its own. The defaults must be set first, because loadProcessFilters reads them,
// and null stands for the standard ones.
GVPluginManager::GVPluginManager(ns::UserDefaults *defaults) : defaults_(defaults) {
    loadProcessFilters();
}

GVPluginManager::~GVPluginManager() = default;

ns::UserDefaults &GVPluginManager::defaults() const {
    return defaults_ ? *defaults_ : ns::UserDefaults::standardUserDefaults();
}

// ---- Folders ----

QString GVPluginManager::pluginDir() const {
    // An empty result tells loadPlugins that there is no user folder. The failure is already
    // announced here by a beep and a log line, so callers need not report it again.
    const QString folder = GVApplication::orviaPluginsFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        QApplication::beep();
        GVLog(QStringLiteral("Could not create the plugin directory '%1'").arg(folder));
        return {};
    }
    return folder;
}

// Gives the shared folders in search order: those from XDG_DATA_DIRS first, then the one next to
// the program. The order matters, because the first plug-in with a given principal class wins.
QStringList GVPluginManager::systemPluginFolders() {
    QStringList folders;
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // Relative entries are dropped, since they would depend on the folder the program was started
    // from.
    for (const QString &dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) folders << QDir::cleanPath(dir + QStringLiteral("/Orvia/Plug-Ins"));
    // For a program in /usr/bin this cleans up to /usr/lib/orvia/PlugIns.
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/../lib/orvia/PlugIns"));
    // XDG_DATA_DIRS may name a folder twice. Without this each plug-in in it would be tried again
    // and logged as already existing.
    folders.removeDuplicates();
    return folders;
}

bool GVPluginManager::isSafeToLoad(const QString &path, QString *why) {
    // Links are resolved first, so that the owner and mode tests look at the real file and its
    // real folders. The result is empty for a missing file and for a link that leads nowhere.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        if (why) *why = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    struct stat status {};
    // Only a regular file goes on from here, so a folder with the plug-in extension is turned
    // down.
    if (::stat(QFile::encodeName(canonical).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (why) *why = QStringLiteral("%1 is not a file").arg(canonical);
        return false;
    }
    if (!ownedSafely(status, why, canonical)) return false;
    // Climbs from the file's folder to the root. For /home/u/p/x.ovplugin it tests /home/u/p,
    // /home/u, /home and /, because whoever can change one of these could put another file in the
    // plug-in's place.
    for (QString folder = QFileInfo(canonical).path();; folder = QFileInfo(folder).path()) {
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
            if (why) *why = QStringLiteral("%1 cannot be examined").arg(folder);
            return false;
        }
        if (!ownedSafely(status, why, folder)) return false;
        // The only way to a positive answer, reached after the root folder itself has passed. The
        // canonical path is absolute, so the climb is sure to arrive here.
        if (folder == QLatin1String("/")) return true;
    }
}

// ---- Loading ----

void GVPluginManager::loadPlugins(const QStringList &arguments) {
    bitmapTools_.clear();
    const QString folder = GVApplication::orviaPluginsFolder();
    // The built-in host is registered before anything is searched for, so it is there even when
    // the plug-in folder is not.
    auto host = std::make_unique<GVVKZEnabler>(folder);
    host->willRegister(*this);
    // The list of plug-ins holds plain pointers and does not own them. The pointer has to be taken
    // before the next line moves the host into the list that does.
    plugins_.push_back(host.get());
    ownedPlugins_.push_back(std::move(host));
    // Puts the host's class name on record, so a plug-in file claiming the same principal class is
    // skipped.
    principalClassNames_ << QStringLiteral("GVVKZEnabler");

    const QString user = pluginDir();
    // Without a user folder loading ends here, before the -plugin arguments and the system folders
    // are looked at.
    if (user.isEmpty()) return;
    // Starts at 1 because argument 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("-plugin")) continue;
        if (i + 1 >= arguments.size()) {
            GVLog(QStringLiteral("-plugin needs an argument"));
            break;
        }
        // Steps over the path, so it is not read as a switch. For -plugin a.ovplugin -plugin
        // b.ovplugin the switches are met at 1 and 3 and the paths taken from 2 and 4.
        const QString path = arguments.at(++i);
        GVLog(QStringLiteral("Loading plugin at: [%1]").arg(path));
        installPluginAtPath(path);
    }
    // The order sets who wins when two files have the same principal class: a path from the
    // command line beats the user's folder, and that beats the system folders.
    installPluginsIn(user);
    for (const QString &system : systemPluginFolders())
        installPluginsIn(system);
}

void GVPluginManager::installPluginsIn(const QString &folder) {
    const QDir dir(folder);
    if (!dir.exists()) return;
    // Sorting by name keeps the loading order the same from run to run. Folders and hidden entries
    // are listed too and left for installPluginAtPath to sort out.
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        installPluginAtPath(QStringLiteral("%1/%2").arg(folder, name));
}

// Goes from the cheap tests to the ones that cannot be undone: name, owner and mode, then
// metadata, which Qt reads without running the library. Code of the plug-in first runs at
// instance(), so each reason to refuse it that can be known earlier is tested before that.
void GVPluginManager::installPluginAtPath(const QString &path) {
    const QFileInfo file(path);
    const QString baseName = file.completeBaseName();
    // The key uses the file name without its last suffix: my.tool.ovplugin is skipped by setting
    // pluginskip-my.tool.
    if (defaults().boolForKey(QStringLiteral("pluginskip-%1").arg(baseName))) {
        GVLog(QStringLiteral("Skipping install of %1 as requested in defaults").arg(file.fileName()));
        return;
    }
    if (file.suffix() != PluginExtension) return;
    QString why;
    if (!isSafeToLoad(path, &why)) {
        GVLog(QStringLiteral("Refusing to load the plugin %1: %2").arg(path, why));
        return;
    }
    auto loader = std::make_unique<QPluginLoader>(file.absoluteFilePath());
    // Keeps the library mapped for good. The manager's lists hold pointers to objects whose code
    // lives in it, and unloading would leave them pointing at nothing.
    loader->setLoadHints(QLibrary::PreventUnloadHint);
    const QJsonObject metaData = loader->metaData();
    // The identifier ends in a version number, so a plug-in built for another version of the
    // interface stops here. A file that is no Qt plug-in has no metadata and fails the same
    // comparison.
    if (metaData.value(QStringLiteral("IID")).toString() != QLatin1String(GVPluginPrincipal_iid)) {
        GVLog(QStringLiteral("Could not make a bundle out of the plugin: %1").arg(path));
        return;
    }
    // This is the JSON that the plug-in's author attached to it, nested inside the metadata that
    // Qt adds itself.
    const QJsonObject info = metaData.value(QStringLiteral("MetaData")).toObject();
    const QString minimum = info.value(QStringLiteral("OrviaMinimumOSVersion")).toString();
    // Both versions are turned into numbers before they are compared, as text would put 10.9 after
    // 10.10. A plug-in that names no minimum passes.
    if (!minimum.isEmpty() && GVSystemVersionToHex(minimum) > GVSystemVersion()) {
        GVLog(QStringLiteral("Could not install the plugin '%1' because it requires a newer OS (%2).")
                  .arg(path, minimum));
        return;
    }
    QString principal = info.value(QStringLiteral("NSPrincipalClass")).toString();
    // A plug-in that does not name its principal class is known by the C++ class name Qt recorded
    // for its root object.
    if (principal.isEmpty()) principal = metaData.value(QStringLiteral("className")).toString();
    // This also catches the same plug-in installed in two folders: the copy met first is loaded
    // and the second is skipped.
    if (principalClassNames_.contains(principal) || ns::ObjectRuntime::shared().classNamed(principal)) {
        GVLog(QStringLiteral(
                  "Skipping the install of %1 since a class named '%2' already exists in the runtime.")
                  .arg(path, principal));
        return;
    }
    // Loads the library and creates its root object. The result is null on failure, and casting
    // null gives null again, so one test below covers both a failed load and a root object of the
    // wrong kind.
    QObject *root = loader->instance();
    auto *principalObject = qobject_cast<GVPluginPrincipal *>(root);
    if (!principalObject) {
        GVLog(QStringLiteral("Could not make a bundle out of the plugin: %1 (%2)")
                  .arg(path, loader->errorString()));
        return;
    }
    // Recorded before the plug-in is asked for, so a plug-in that fails from here on still blocks
    // later files with the same class name.
    principalClassNames_ << principal;
    GVPlugin *plugin = nullptr;
    try {
        plugin = principalObject->plugin();
        if (!plugin) {
            GVLog(QStringLiteral("Call to plugin failed"));
            // The library is already loaded and its root object exists, so the loader is kept even
            // though there is no plug-in to use.
            loaders_.push_back(std::move(loader));
            return;
        }
        // Kept from here on: what it registers refers to it.
        plugins_.push_back(plugin);
        loaders_.push_back(std::move(loader));
        // Both lists are filled before this call. If it throws, the commands and providers already
        // registered still belong to a plug-in the manager holds.
        plugin->willRegister(*this);
        plugin->didRegister();
    } catch (const std::exception &exception) {
        GVLog(QStringLiteral("Failed loading plugin: %1").arg(path));
        GVLog(QStringLiteral("EXCEPTION: %1: %2")
                  .arg(QString::fromLatin1(typeid(exception).name()), QString::fromUtf8(exception.what())));
        // Null when the exception came from willRegister or didRegister, since the loader had been
        // moved into the list by then. It is still here when plugin() itself threw.
        if (loader) loaders_.push_back(std::move(loader));
    } catch (...) {
        GVLog(QStringLiteral("Failed loading plugin: %1").arg(path));
        if (loader) loaders_.push_back(std::move(loader));
    }
}

// ---- What plug-ins register ----

bool GVPluginManager::addFilterMenuTitle(const QString &title, const QString &superMenuTitle,
                                         std::shared_ptr<GVPluginInvoker> invoker,
                                         const QString &keyEquivalent, quint64 modifierMask,
                                         const QVariant &userObject) {
    // The last value, false, marks a command of the Filter menu. addActionMenuTitle passes true,
    // and the command then goes to the actions menu.
    return addPluginsMenuTitle(
        {title, superMenuTitle, std::move(invoker), keyEquivalent, modifierMask, false}, userObject);
}

bool GVPluginManager::addActionMenuTitle(const QString &title, const QString &superMenuTitle,
                                         std::shared_ptr<GVPluginInvoker> invoker,
                                         const QString &keyEquivalent, quint64 modifierMask,
                                         const QVariant &userObject) {
    return addPluginsMenuTitle({title, superMenuTitle, std::move(invoker), keyEquivalent, modifierMask, true},
                               userObject);
}

bool GVPluginManager::addPluginsMenuTitle(Command command, const QVariant &userObject) {
    // A command without an invoker gets an empty one, so each command has an object to carry its
    // data and each menu item one to point at.
    if (!command.invoker) command.invoker = std::make_shared<GVPluginInvoker>();
    // The invoker is shared, not copied. Registering the same object for two commands leaves both
    // with the second one's user object and kind.
    command.invoker->userObject = userObject;
    command.invoker->isFileAction = command.isAction;
    commands_.push_back(std::move(command));
    return true;
}

void GVPluginManager::addCommandToMenu(const Command &command, ns::Menu *menu) const {
    ns::Menu *target = menu;
    if (!command.superMenuTitle.isEmpty()) {
        const QString title = KLLocalizedString(command.superMenuTitle);
        // The holder is looked up by its translated title, so commands with the same parent title
        // share one submenu. A command whose parent is Blur also joins the Blur category, which is
        // already in the menu at that point.
        ns::MenuItem *holder = menu->itemWithTitle(title);
        // An item that has the right title but no submenu cannot hold commands, so a new holder is
        // added beside it.
        if (!holder || !holder->submenu()) {
            holder = menu->addItemWithTitle(title);
            holder->setSubmenu(new ns::Menu(title));
        }
        target = holder->submenu();
    }
    // A command with a parent title but no title of its own just makes sure that the submenu
    // exists.
    if (command.title.isEmpty()) return;
    ns::MenuItem *item = addItem(target, KLLocalizedString(command.title),
                                 "callFilter:", command.keyEquivalent, command.modifierMask);
    // All these items share one action, and the invoker stored here is what tells them apart when
    // it runs.
    item->setRepresentedObject(QVariant::fromValue(command.invoker));
}

bool GVPluginManager::addBitmapTool(const std::shared_ptr<QObject> &tool) {
    // Tools are compared by pointer, so two separate objects with the same name are both accepted.
    if (std::find(bitmapTools_.begin(), bitmapTools_.end(), tool) != bitmapTools_.end()) {
        GVLog(QStringLiteral("Tool %1 is already in the list").arg(tool ? tool->objectName() : QString()));
        return false;
    }
    bitmapTools_.push_back(tool);
    return true;
}

void GVPluginManager::registerIOProviderForReading(const std::shared_ptr<GVPluginIOProvider> &provider,
                                                   const QString &uti) {
    // A later provider for the same type takes over from the earlier one, so the loading order
    // decides which is used.
    readIOPlugins_.insert(uti, provider);
}

void GVPluginManager::registerIOProviderForWriting(const std::shared_ptr<GVPluginIOProvider> &provider,
                                                   const QString &uti) {
    writeIOPlugins_.insert(uti, provider);
}

std::shared_ptr<GVPluginIOProvider> GVPluginManager::readIOProviderForUTI(const QString &uti) const {
    // An unknown type gives a null pointer, which the callers take to mean that no plug-in handles
    // it.
    return readIOPlugins_.value(uti);
}

std::shared_ptr<GVPluginIOProvider> GVPluginManager::writeIOProviderForUTI(const QString &uti) const {
    return writeIOPlugins_.value(uti);
}

// Lists one entry for each registered type. A provider's own name and extensions come first, and
// the system's knowledge of the type fills in what it leaves empty.
QList<GVPluginFileType> GVPluginManager::fileTypes(bool writing) const {
    QList<GVPluginFileType> types;
    const auto &providers = writing ? writeIOPlugins_ : readIOPlugins_;
    for (auto it = providers.begin(); it != providers.end(); ++it) {
        if (!it.value()) continue;
        GVPluginFileType entry{it.key(), it.value()->localizedNameForType(it.key()),
                               it.value()->filenameExtensionsForType(it.key())};
        if (entry.extensions.isEmpty()) entry.extensions = ns::TypeIdentifier::filenameExtensions(entry.type);
        if (entry.name.isEmpty()) entry.name = ns::TypeIdentifier::localizedDescription(entry.type);
        // As a last resort the type identifier itself is shown, so that a file dialog does not get
        // an entry without a name.
        if (entry.name.isEmpty()) entry.name = entry.type;
        types << entry;
    }
    return types;
}

namespace {

// Runs a provider's reading or writing: a provider that throws or fails without a reason still
// leaves one in the error.
bool runProvider(const std::function<bool()> &call, const QString &path, bool writing, ns::Error *error) {
    // The messages name only the file, not its folder, since they are meant for the user. The log
    // line below has the full path.
    const QString name = QFileInfo(path).fileName();
    const QString fallback =
        writing ? KLLocalizedString("The plug-in could not write the file \u201c%1\u201d.").arg(name)
                : KLLocalizedString("The plug-in could not read the file \u201c%1\u201d.").arg(name);
    bool ok = false;
    try {
        ok = call();
    } catch (const std::exception &exception) {
        GVLog(QStringLiteral("Plug-in %1 %2 failed: %3")
                  .arg(writing ? QStringLiteral("writer") : QStringLiteral("reader"), path,
                       QString::fromLocal8Bit(exception.what())));
        // The new error replaces whatever the provider had written before it threw, as that may be
        // half finished.
        if (error) *error = ns::Error(QStringLiteral("Orvia"), 8, fallback);
        return false;
    } catch (...) {
        if (error) *error = ns::Error(QStringLiteral("Orvia"), 8, fallback);
        return false;
    }
    // A provider's own reason is kept when it has any text, and blanks alone do not count. When
    // the call succeeds the error is left as it is.
    if (!ok && error && error->description().trimmed().isEmpty())
        *error = ns::Error(QStringLiteral("Orvia"), 8, fallback);
    return ok;
}

} // namespace

bool GVPluginManager::readDocument(GVDocument &document, const QString &path, const QString &type,
                                   ns::Error *error) {
    // The local copy of the shared pointer keeps the provider alive during the call, even if
    // another one is registered for the type meanwhile.
    const auto provider = readIOProviderForUTI(type);
    // With no provider the error stays untouched, whereas a provider that fails leaves a reason in
    // it.
    if (!provider) return false;
    // Capturing by reference is enough, because runProvider makes the call before it returns and
    // does not keep it.
    return runProvider([&] { return provider->readImageForDocument(document, path, type, error); }, path,
                       false, error);
}

bool GVPluginManager::writeDocument(GVDocument &document, const QString &path, const QString &type,
                                    int saveOperation, ns::Error *error) {
    const auto provider = writeIOProviderForUTI(type);
    if (!provider) return false;
    return runProvider([&] { return provider->writeDocument(document, path, type, saveOperation, error); },
                       path, true, error);
}

namespace {

// Takes a function that finds the manager instead of the manager itself. The hooks can then be
// installed at start-up without creating the shared manager, which would load the plug-ins too
// early.
void installDocumentHooksFor(std::function<GVPluginManager &()> manager) {
    auto &hooks = GVDocumentActionHooks::shared();
    // The hooks outlive this call, so each one copies the function rather than referring to it.
    hooks.hasPluginWriterForType = [manager](const QString &type) {
        return bool(manager().writeIOProviderForUTI(type));
    };
    hooks.pluginFileTypes = [manager](bool writing) { return manager().fileTypes(writing); };
    hooks.readWithPlugin = [manager](GVDocument &document, const QString &path, const QString &type,
                                     ns::Error *error) {
        return manager().readDocument(document, path, type, error);
    };
    hooks.writeWithPlugin = [manager](GVDocument &document, const QString &path, const QString &type,
                                      int operation, ns::Error *error) {
        return manager().writeDocument(document, path, type, operation, error);
    };
}

} // namespace

void GVPluginManager::installDocumentHooks() {
    // The hooks hold a bare pointer to this manager, so removeDocumentHooks must be called before
    // it is destroyed.
    installDocumentHooksFor([this]() -> GVPluginManager & { return *this; });
}

// Clears the hooks whoever installed them, those of the shared manager included.
void GVPluginManager::removeDocumentHooks() {
    auto &hooks = GVDocumentActionHooks::shared();
    hooks.hasPluginWriterForType = nullptr;
    hooks.pluginFileTypes = nullptr;
    hooks.readWithPlugin = nullptr;
    hooks.writeWithPlugin = nullptr;
}

void GVPluginManager::registerProcessorName(const QString &name, const QString &processorClass) {
    const GVShapeProcessorRegistry &registry = GVShapeProcessorRegistry::shared();
    // A class that is not registered yet has no translated name, and the plain name is stored for
    // display instead.
    const QString localized =
        registry.hasClass(processorClass) ? registry.localizedNameForFilterName(name) : QString();
    // Entries of the list are maps and group separators are plain strings. fillProcessMenu tells
    // the two apart by their type.
    processPlugins_.append(
        QVariantMap{{QStringLiteral("filterName"), name},
                    {QStringLiteral("filterClass"), processorClass},
                    {QStringLiteral("displayName"), localized.isEmpty() ? name : localized}});
}

void GVPluginManager::registerFilterName(const QString &name) {
    GVLog(QStringLiteral("registerFilterName was removed: the filter '%1' is not registered this way; "
                         "register it with the image filters instead")
              .arg(name));
}

GVPluginUtilities &GVPluginManager::sharedPluginUtilities() {
    return GVPluginUtilities::sharedPluginUtilities();
}

// ---- The Process menu ----

void GVPluginManager::loadProcessFilters() {
    // Read once, when the manager is made, so a changed setting takes effect with the next manager
    // only.
    const bool beta = defaults().boolForKey(QStringLiteral("showBetaShapeProcessors"));
    // The groups become blocks of the menu in this order. A beta processor that is switched off
    // leaves a null in its group, which the loop below passes over.
    const std::vector<std::vector<const char *>> groups{
        {"GVShapeCreatorProcessor", "GVShapeDuplicatorProcessor"},
        {"GVShapeArrangeProcessor", "GVShapePushProcessor", "GVShapePullProcessor",
         "GVShapeRandomLocationProcessor", "GVShapeScatterProcessor", "GVShapeCircleArranger",
         "GVShapeOrderProcessor", "GVShapeOrderFlipProcessor", "GVShapeSpiralProcessor",
         beta ? "GVShapeGridProcessor" : nullptr},
        {"GVShapeSmoothTweakProcessor", "GVShapeRandomizeAnchorsProcessor", "GVShapeAddAnchorsProcessor",
         "GVShapeTranslateProcessor", "GVShapeScaleProcessor"},
        {"GVShapeRandomColorProcessor", "GVShapeColorCycleProcessor", "GVShapeColorShiftProcessor",
         beta ? "GVShapeColorChangeBrightnessProcessor" : nullptr},
        {"GVShapeTextSplitterProcessor", "GVShapeFontScalerProcessor"},
        {"GVShapeAttributeProcessor", "GVShapeBlendModeProcessor", "GVShapeFillProcessor",
         "GVShapeStrokeWidthProcessor", "GVShapeFlipProcessor", "GVShapeHorizontileDistributeProcessor",
         "GVShapeVerticalDistributeProcessor"},
    };
    for (const auto &group : groups) {
        // A separator goes in front of each group but the first, for which the list is still
        // empty.
        if (!processPlugins_.isEmpty()) processPlugins_.append(QStringLiteral("-"));
        for (const char *className : group)
            if (className)
                registerProcessorName(QString::fromLatin1(className), QString::fromLatin1(className));
    }
    // Marks where the program's own entries end, separators included: without the beta ones that
    // is 28 processors and 5 separators, so 33. What plug-ins append later lies beyond this mark.
    ownProcessEntries_ = processPlugins_.size();
}

// The processors in their groups (those this program has registered at the time the menu opens), then
// "Show Shape Processors" and "Flatten Shape Processors". Each processor item adds its processor (the
// class name is the item's represented object) to the current shape layer through the canvas.
void GVPluginManager::fillProcessMenu(ns::Menu *process) {
    clearMenu(process);
    const GVShapeProcessorRegistry &registry = GVShapeProcessorRegistry::shared();
    // Only the program's own processors: those registered later are kept in the list, not offered.
    bool separatorDue = false;
    for (qsizetype i = 0; i < std::min(ownProcessEntries_, processPlugins_.size()); ++i) {
        const QVariant &entry = processPlugins_.at(i);
        if (entry.typeId() == QMetaType::QString) {
            // The separator is only noted here and added when another item follows. A group with
            // no registered class therefore leaves neither two lines in a row nor one at the top.
            separatorDue = process->numberOfItems() > 0;
            continue;
        }
        const QVariantMap processor = entry.toMap();
        const QString name = processor.value(QStringLiteral("filterClass")).toString();
        if (!registry.hasClass(name)) continue;
        if (separatorDue) process->addItem(ns::MenuItem::separatorItem());
        separatorDue = false;
        const QString localized = registry.localizedNameForFilterName(name);
        ns::MenuItem *item = process->addItemWithTitle(
            KLLocalizedString(localized.isEmpty() ? name : localized), QStringLiteral("callProcessFilter:"));
        // Stores the class name, not the title, since the title changes with the language.
        item->setRepresentedObject(name);
    }
    // The line is needed only when there are processors above it. Without any, the menu starts
    // directly with the two commands.
    if (process->numberOfItems() > 0) process->addItem(ns::MenuItem::separatorItem());
    addItem(process, KLLocalizedString("Show Shape Processors"), "toggleShapeProcessorPalette:");
    addItem(process, KLLocalizedString("Flatten Shape Processors"), "flattenShapeProcessorAction:");
}

// ---- The Filter menu ----

QList<QPair<QString, QList<QPair<QString, QString>>>> GVPluginManager::filterCategoryTable() {
    struct Category {
        const char *title;
        const char *name;
        // When set, only these filters of the category are offered (the others serve the program
        // itself: moving layers, recompositing, snapshots).
        QStringList only = {};
    };
    static const Category categories[] = {
        {"Blur", "CICategoryBlur"},
        {"Color Adjustment", "CICategoryColorAdjustment"},
        {"Color Effect", "CICategoryColorEffect"},
        {"Distortion", "CICategoryDistortionEffect"},
        {"Generator", "CICategoryGenerator"},
        {"Gradient", "CICategoryGradient"},
        {"Sharpen", "CICategorySharpen"},
        {"Stylize", "CICategoryStylize"},
        {"Tile Effect", "CICategoryTileEffect"},
        {"Misc", "Misc", {QStringLiteral("GVConvolutionFilter"), QStringLiteral("GVHistogramZaredaFilter")}},
    };
    // Platform filters that one of the program's own filters stands in for, under the same title and
    // with more choices: the platform's is left out where the stand-in is offered (it stays available
    // by name to saved filter chains and scripts).
    static const std::pair<const char *, const char *> standIns[] = {
        {"CIGaussianBlur", "GVGaussianBlurClampFilter"},
        {"CITemperatureAndTint", "GVTemperatureAndTintFilter"},
    };
    QList<QPair<QString, QList<QPair<QString, QString>>>> table;
    for (const Category &category : categories) {
        QStringList names = ci::CIFilter::filterNamesInCategory(QString::fromLatin1(category.name));
        // An empty list means no restriction, so the categories that give none keep all their
        // filters.
        if (!category.only.isEmpty())
            names.removeIf([&](const QString &name) { return !category.only.contains(name); });
        for (const auto &[platform, own] : standIns)
            if (names.contains(QLatin1String(own))) names.removeAll(QLatin1String(platform));
        // The program's drawing helpers are never filters to choose: the marching ants are the
        // selection's outline, the canvas grid the canvas's grid overlay (it describes no inputs).
        names.removeAll(QStringLiteral("GVMarchingAntsFilter"));
        names.removeAll(QStringLiteral("GVCanvasGridGenerator"));
        // Tested after the removals above, so a category they have emptied does not show up as an
        // empty submenu.
        if (names.isEmpty()) continue;
        QList<std::pair<QString, QString>> entries;
        for (const QString &name : names) {
            const QString display = ci::CIFilter::localizedNameForFilterName(name);
            entries.append({display.isEmpty() ? name : display, name});
        }
        // Sorted by the displayed name in the order of the user's language, because an order by
        // class name would look random in the menu.
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
        QList<QPair<QString, QString>> items;
        // The pair is turned round here: sorting needed the display name first, while the table
        // gives the filter name first and the menu title second.
        for (const auto &[display, name] : entries)
            items.append({name, display + QStringLiteral("…")});
        // The title stays untranslated in the table, and fillFilterMenu translates it when it
        // builds the submenu.
        table.append({QString::fromUtf8(category.title), items});
    }
    return table;
}

// The registered image filters by category, each item adding its filter (named by the item's
// represented object) to the current layer's filters, and the plug-in commands; sorted, under "Last
// Filter", "Show Layer Filters" and "Presets". Those stay when the menu refills as it opens, so that
// the item highlighted on opening is still there for the next key.
void GVPluginManager::fillFilterMenu(ns::Menu *filter) {
    // The fixed head is Last Filter, Show Layer Filters, Presets and a separator. The number must
    // change along with the items added below.
    constexpr int headItems = 4;
    // The count is tested first, so that asking for item 0 is valid. The action of that item then
    // tells a head built here from items that merely came with the menu.
    const bool hasHead = filter->numberOfItems() >= headItems &&
                         filter->itemAtIndex(0)->actionName() == QLatin1String("callLastFilter:");
    if (!hasHead) {
        clearMenu(filter);
        filter->addItem(new ns::MenuItem(KLLocalizedString("Last Filter"), QStringLiteral("callLastFilter:"),
                                         QStringLiteral("f")));
        filter->addItem(new ns::MenuItem(KLLocalizedString("Show Layer Filters"),
                                         QStringLiteral("showLayerFiltersAction:"), QStringLiteral("F")));
        // The delegate has no state, so one object serves each menu, and being static it outlives
        // them.
        static PresetsMenu presets;
        auto *presetsMenu = new ns::Menu(KLLocalizedString("Presets"));
        presetsMenu->setObjectName(QStringLiteral("filterPresetsMenu"));
        presetsMenu->setDelegate(&presets);
        filter->addItemWithTitle(KLLocalizedString("Presets"))->setSubmenu(presetsMenu);
        filter->addItem(ns::MenuItem::separatorItem());
    }
    // Everything after the head is thrown away and built anew, so filters and commands registered
    // since the last opening appear.
    for (ns::MenuItem *item : filter->items().mid(headItems)) {
        filter->removeItem(item);
        item->deleteLater();
    }
    // A separate menu collects the items, so the sorting below cannot move the fixed head.
    ns::Menu body;
    loadedCIFilters_ = filterCategoryTable();
    for (const auto &[title, entries] : loadedCIFilters_) {
        auto *sub = new ns::Menu(KLLocalizedString(title));
        for (const auto &[name, menuTitle] : entries)
            sub->addItemWithTitle(menuTitle, QStringLiteral("zaredaFilterSelected:"))
                ->setRepresentedObject(name);
        body.addItemWithTitle(KLLocalizedString(title))->setSubmenu(sub);
    }
    // Commands come after the categories, so one that names a category as its parent finds that
    // submenu and joins it.
    for (const Command &command : commands_)
        if (!command.isAction) addCommandToMenu(command, &body);
    klSort(&body);
    for (ns::MenuItem *item : body.items()) {
        // Each item has to leave the temporary menu before it joins the real one, because the
        // temporary one is destroyed at the end of this method.
        body.removeItem(item);
        filter->addItem(item);
    }
}

// Returns the names of filters that cannot be created. For the others it sets the defaults and
// reads the attributes of each input, which exercises that code but does not judge the values.
QStringList GVPluginManager::testAllAttributes() {
    QStringList failing;
    for (const QString &name : ci::CIFilter::filterNamesInCategory(QString())) {
        const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
        if (!filter) {
            failing << name;
            continue;
        }
        filter->setDefaults();
        for (const QString &key : filter->inputKeys())
            (void)filter->attributes().value(key).toMap();
    }
    return failing;
}

// The Filter and Process menus are filled at once, so their shortcuts exist before the first
// opening, and again each time they are about to show. A menu that the bar lacks is passed over.
void GVPluginManager::installMenus(ns::Menu *mainMenu) {
    if (ns::Menu *filter = submenuOf(mainMenu, FilterMenuName)) {
        fillFilterMenu(filter);
        // The menu is also the context object, so the connection ends with it. The manager is
        // captured as a plain pointer and has to outlive the menu.
        QObject::connect(filter, &QMenu::aboutToShow, filter, [this, filter] { fillFilterMenu(filter); });
    }
    if (ns::Menu *process = submenuOf(mainMenu, ProcessMenuName)) {
        fillProcessMenu(process);
        QObject::connect(process, &QMenu::aboutToShow, process,
                         [this, process] { fillProcessMenu(process); });
    }
    // Filled this one time only, so an action registered after the menus were installed does not
    // appear. Calling this twice on the same bar would add the actions twice.
    if (ns::Menu *actions = submenuOf(mainMenu, ActionsMenuName))
        for (const Command &command : commands_)
            if (command.isAction) addCommandToMenu(command, actions);
}

// ---- The program's registrations ----

void GVRegisterPluginManager() {
    GVVKZEnabler::registerImageClasses();
    // The builder runs when a main menu is built. If nobody has asked for the shared manager
    // before, that is the moment it is created and the plug-ins are loaded.
    GVMainMenu::setPluginMenusBuilder(
        [](ns::Menu *mainMenu) { GVPluginManager::sharedPluginManager().installMenus(mainMenu); });
    // Asking for the manager is all it takes, since its first use loads the plug-ins and later
    // calls do nothing more.
    GVAppDelegate::hooks().loadPlugins = [] { GVPluginManager::sharedPluginManager(); };
    // The table comes from a static method, so the filter browser can ask for it without creating
    // the manager.
    GVZaredaFilterBrowserViewController::setOfferedFilterTableProvider(&GVPluginManager::filterCategoryTable);
    // The hooks look the manager up on each call, so installing them here does not load any
    // plug-ins.
    installDocumentHooksFor([]() -> GVPluginManager & { return GVPluginManager::sharedPluginManager(); });
}
