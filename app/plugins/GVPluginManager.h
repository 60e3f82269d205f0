#pragma once

#include "document/GVDocumentActions.h"
#include "window/GVPluginInvoker.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

class GVDocument;
class GVPlugin;
class GVPluginUtilities;
class QPluginLoader;

namespace ns {
class Error;
class Menu;
class UserDefaults;
} // namespace ns

// What a plug-in registers to read or write a file type (by type identifier).
class GVPluginIOProvider {
public:
    virtual ~GVPluginIOProvider() = default;
    // True when it filled the document from the file.
    virtual bool readImageForDocument(GVDocument &, const QString & /*path*/, const QString & /*type*/,
                                      ns::Error *) {
        return false;
    }
    virtual bool writeDocument(GVDocument &, const QString & /*path*/, const QString & /*type*/,
                               int /*saveOperation*/, ns::Error *) {
        return false;
    }
    // A type the program does not know is described by its provider: the file-name extensions (the
    // preferred first) and a name for people. Empty: what the program knows of the type.
    virtual QStringList filenameExtensionsForType(const QString & /*type*/) const { return {}; }
    virtual QString localizedNameForType(const QString & /*type*/) const { return {}; }
};

// The application's one registry of extensions. It loads the native plug-ins (shared libraries with
// the extension "ovplugin") from the "-plugin" arguments, the user's plug-in folder, the system's
// plug-in folders and the program's own, starts the script plug-in host first, and keeps what they
// register: Filter and File Actions commands, file readers and writers, bitmap tools, shape
// processors. It builds the Filter menu (the offered image filters by category, then the plug-in
// commands) and the Process menu (the shape processors in their groups) of every main menu the shell
// makes.
//
// A native plug-in is code that runs inside the program: one is only loaded when neither the file nor
// any folder above it can be changed by another user. Main thread.
class GVPluginManager {
public:
    // The shared manager; the first call makes it and loads the plug-ins once.
    static GVPluginManager &sharedPluginManager();

    // A manager of its own, nothing loaded (tests load into it).
    explicit GVPluginManager(ns::UserDefaults *defaults = nullptr);
    virtual ~GVPluginManager();
    GVPluginManager(const GVPluginManager &) = delete;
    GVPluginManager &operator=(const GVPluginManager &) = delete;

    // ---- Folders ----
    // The user's plug-in folder ("Plug-Ins" of the application-support folder), made when missing;
    // empty after a beep and the log line when it cannot be made.
    QString pluginDir() const;
    // The folders of plug-ins installed for every user ("Orvia/Plug-Ins" under each of the XDG data
    // folders) and the program's own "PlugIns" folder beside its resources, in the order they load.
    static QStringList systemPluginFolders();
    // Whether a file may be loaded as code: the file and every folder above it (links resolved)
    // belong to the user or to root and no other user can change them (a sticky folder of root's,
    // such as /tmp, lets nobody replace what another put in it). The reason in `why` otherwise.
    static bool isSafeToLoad(const QString &path, QString *why = nullptr);

    // ---- Loading ----
    // The host of the script plug-ins, then every plug-in of the arguments ("-plugin" path), of the
    // user's folder, of the system's folders and of the program's own folder; every refused or failing
    // plug-in is logged and skipped.
    void loadPlugins(const QStringList &arguments);
    // One native plug-in.
    void installPluginAtPath(const QString &path);
    // The plug-in objects kept (the script host first).
    int numberOfLoadedPlugins() const { return int(plugins_.size()); }

    // ---- What plug-ins register ----
    // Virtual: a native plug-in calls them through the manager's table of functions, so it needs no
    // symbol of the program (which exports none).
    // A Filter menu command, or a File Actions command (a file action): the title, the submenu's title
    // (empty for none), the invoker (its target, action and calls), the key equivalent and modifier
    // mask, and the user object handed to the calls. True.
    virtual bool addFilterMenuTitle(const QString &title, const QString &superMenuTitle,
                                    std::shared_ptr<GVPluginInvoker> invoker, const QString &keyEquivalent,
                                    quint64 modifierMask, const QVariant &userObject);
    virtual bool addActionMenuTitle(const QString &title, const QString &superMenuTitle,
                                    std::shared_ptr<GVPluginInvoker> invoker, const QString &keyEquivalent,
                                    quint64 modifierMask, const QVariant &userObject);
    // False (and the log line) when the tool is already in the list.
    virtual bool addBitmapTool(const std::shared_ptr<QObject> &tool);
    const std::vector<std::shared_ptr<QObject>> &bitmapTools() const { return bitmapTools_; }
    // The later registration for a type wins.
    virtual void registerIOProviderForReading(const std::shared_ptr<GVPluginIOProvider> &provider,
                                              const QString &uti);
    virtual void registerIOProviderForWriting(const std::shared_ptr<GVPluginIOProvider> &provider,
                                              const QString &uti);
    std::shared_ptr<GVPluginIOProvider> readIOProviderForUTI(const QString &uti) const;
    std::shared_ptr<GVPluginIOProvider> writeIOProviderForUTI(const QString &uti) const;
    // The types read (false) or written (true), in identifier order, with their names and extensions.
    QList<GVPluginFileType> fileTypes(bool writing) const;
    // Reads or writes through the provider of the type. A provider that fails without saying why, or
    // throws, gets an error naming the file; false when no provider has the type.
    bool readDocument(GVDocument &document, const QString &path, const QString &type, ns::Error *error);
    bool writeDocument(GVDocument &document, const QString &path, const QString &type, int saveOperation,
                       ns::Error *error);
    // Documents open and save the types of this manager's providers, until another manager's are
    // installed or they are removed (tests install their own manager's).
    void installDocumentHooks();
    static void removeDocumentHooks();
    // A shape processor under a name (its class name in the processor registry); entries are
    // {"filterName", "filterClass", "displayName"} maps, or "-" for a separator. Processors registered
    // by plug-ins are listed here but not offered in the Process menu.
    virtual void registerProcessorName(const QString &name, const QString &processorClass);
    const QVariantList &processPlugins() const { return processPlugins_; }
    // Image filters are registered with the filter registry now; this only says so in the log.
    virtual void registerFilterName(const QString &name);
    // The program's helpers for plug-ins.
    virtual GVPluginUtilities &sharedPluginUtilities();

    // ---- Menus ----
    // The offered image filters by category in menu order: category title → (filter name, menu title
    // ending in "…") in title order. The filter browser offers the same table.
    static QList<QPair<QString, QList<QPair<QString, QString>>>> filterCategoryTable();
    // The table of the Filter menu as last filled.
    const QList<QPair<QString, QList<QPair<QString, QString>>>> &loadedCIFilters() const {
        return loadedCIFilters_;
    }
    // Fills the Filter and Process menus (and the plug-in file actions) of the main menu: head items
    // "Last Filter" (Ctrl+F) and "Show Layer Filters" (Ctrl+Shift+F), the categories and the plug-in
    // commands sorted, and the processors in their groups with "Show Shape Processors" and "Flatten
    // Shape Processors" after them. Both menus refill as they open, so that filters and processors
    // registered later appear.
    void installMenus(ns::Menu *mainMenu);
    // Makes every registered image filter, sets its defaults and reads the attributes of each input
    // key: the names of the filters that could not be made (a check of the registrations; empty when
    // all is well).
    static QStringList testAllAttributes();
    void fillFilterMenu(ns::Menu *filter);
    void fillProcessMenu(ns::Menu *process);

private:
    struct Command {
        QString title;
        QString superMenuTitle;
        std::shared_ptr<GVPluginInvoker> invoker;
        QString keyEquivalent;
        quint64 modifierMask = 0;
        bool isAction = false;
    };
    bool addPluginsMenuTitle(Command command, const QVariant &userObject);
    void addCommandToMenu(const Command &command, ns::Menu *menu) const;
    void loadProcessFilters();
    void installPluginsIn(const QString &folder);
    ns::UserDefaults &defaults() const;

    ns::UserDefaults *defaults_;
    std::vector<std::unique_ptr<GVPlugin>> ownedPlugins_;
    std::vector<GVPlugin *> plugins_;
    std::vector<std::unique_ptr<QPluginLoader>> loaders_;
    QStringList principalClassNames_;
    std::vector<Command> commands_;
    std::vector<std::shared_ptr<QObject>> bitmapTools_;
    QMap<QString, std::shared_ptr<GVPluginIOProvider>> readIOPlugins_, writeIOPlugins_;
    QVariantList processPlugins_;
    qsizetype ownProcessEntries_ = 0;
    QList<QPair<QString, QList<QPair<QString, QString>>>> loadedCIFilters_;
};

// The program's registrations of the plug-in manager: it builds the Filter and Process menus of every
// main menu, loads the plug-ins during launch, offers its filters to the filter browser and answers
// which types a plug-in writes.
void GVRegisterPluginManager();
