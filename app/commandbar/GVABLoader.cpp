// The menu harvest, the help entries and the prefix commands of the command bar.
#include "commandbar/GVABLoader.h"

#include "foundation/KLDispatch.h"
#include "foundation/KLNSStringAdditions.h"
#include "ns/Control.h"
#include "ns/Menu.h"
#include "shell/GVHelpController.h"

#include <QSet>
#include <QWidget>
#include <mutex>

namespace {

// Guards the set below; each access to that set holds this lock.
std::mutex &harvestMutex() {
    static std::mutex mutex;
    return mutex;
}

// Keys of the form title-action for the items already harvested. The set lives as long as the
// process, so it spans all menus and calls.
QSet<QString> &harvestedItems() {
    static QSet<QString> items;
    return items;
}

// The chain a responder starts: the responder, its parent views up to its window, then the window's
// own chain from the window on (controller, document, application, delegate).
std::vector<ns::ResponderLink> chainFrom(QObject *start) {
    std::vector<ns::ResponderLink> chain;
    // Two links are the same if they share an object or a responder. Null parts are skipped, or
    // two links that both lack an object would count as equal.
    auto contains = [&chain](const ns::ResponderLink &link) {
        for (const ns::ResponderLink &known : chain)
            if ((link.object && known.object == link.object) ||
                (link.responder && known.responder == link.responder))
                return true;
        return false;
    };
    auto append = [&](const ns::ResponderLink &link) {
        // Drops empty links and repeats, so a link keeps its first, nearest place in the chain.
        if (link && !contains(link)) chain.push_back(link);
    };
    QWidget *window = nullptr;
    if (auto *widget = qobject_cast<QWidget *>(start)) {
        window = widget->window();
        for (QWidget *view = widget; view; view = view->parentWidget()) {
            append(ns::linkForObject(view));
            // A window can itself have a parent widget, such as a dialog's owner, so the walk must
            // stop here and not run on into another window.
            if (view == window) break;
        }
    } else {
        append(ns::linkForObject(start));
    }
    // Without a window there is nothing to skip, and the whole chain is appended. With one, links
    // are passed over until the window turns up; that link is then dropped as a repeat, since the
    // walk above has added it.
    bool pastWindow = window == nullptr;
    for (const ns::ResponderLink &link : ns::responderChain(window)) {
        if (!pastWindow) {
            pastWindow = link.object == window;
            if (!pastWindow) continue;
        }
        append(link);
    }
    return chain;
}

// Prefers the responder interface and falls back to sending the action to the plain object. The
// result is what the receiver returned.
bool performOnLink(const ns::ResponderLink &link, const QString &action, QObject *sender) {
    if (link.responder) return link.responder->performAction(action, sender);
    return ns::sendAction(action, link.object, sender);
}

} // namespace

GVABLoader &GVABLoader::shared() {
    static GVABLoader loader;
    return loader;
}

// Returns a reference so that the handler can be installed by assignment. Until then it is empty,
// and the "nb " command reports the term as not handled.
std::function<bool(const QString &)> &GVABLoader::generateImageHandler() {
    static std::function<bool(const QString &)> handler;
    return handler;
}

// Rebuilds the index from empty. The menus are read on the main thread, and the call waits for
// that, so the entries are in place when the index is optimized. Without a main menu no menu
// entries are added.
void GVABLoader::installStandardABHelpers() {
    KLABController *controller = KLABController::sharedController();
    controller->removeAllEntriesFromIndex();
    controller->setSearchTermDelegate(&shared());
    controller->setUnknownEntryDelegate(&shared());
    KJSDispatchSyncOnMainThread([] {
        if (ns::Menu *menu = ns::Menu::mainMenu()) addItemsFromMenu(menu);
    });
    controller->optimizeIndex();
}

// An item without an action counts as excluded too, as there would be nothing to run.
bool GVABLoader::menuSelectorIsExcluded(const QString &actionName) {
    static const QSet<QString> excluded = {
        QStringLiteral("toggleContinuousSpellChecking:"),
        QStringLiteral("exportWithEncoderAction:"),
        QStringLiteral("hideOtherApplications:"),
        QStringLiteral("openAwesomeBarAction:"),
        QStringLiteral("runPageLayout:"),
        QStringLiteral("shareImageAction:"),
        QStringLiteral("clearRecentDocuments:"),
        QStringLiteral("hide:"),
        QStringLiteral("closeAll:"),
        QStringLiteral("terminate:"),
        QStringLiteral("unhideAllApplications:"),
        QStringLiteral("checkSpelling:"),
        QStringLiteral("orderFrontStandardAboutPanel:"),
        QStringLiteral("checkForUpdates:"),
    };
    return actionName.isEmpty() || excluded.contains(actionName);
}

// Checks and records in one step under the lock, so asking has an effect: "Copy" with copy: is
// stored as "Copy-copy:" and gives false the first time, true from then on. The same title with
// another action is a different key.
bool GVABLoader::menuItemIsExcluded(ns::MenuItem *item) {
    const QString action = item->actionName().isEmpty() ? QStringLiteral("noaction") : item->actionName();
    const QString key = QStringLiteral("%1-%2").arg(item->title(), action);
    std::lock_guard lock(harvestMutex());
    if (harvestedItems().contains(key)) return true;
    harvestedItems().insert(key);
    return false;
}

void GVABLoader::resetHarvestedItemsForTesting() {
    std::lock_guard lock(harvestMutex());
    harvestedItems().clear();
}

// No value means that the item's own key equivalent applies; a string replaces it.
std::optional<QString> GVABLoader::shortcutForMenuItem(ns::MenuItem *item) {
    if (item && item->actionName() == QLatin1String("showColorPaletteForActiveWell:"))
        return QStringLiteral("Ctrl+Shift+C");
    return std::nullopt;
}

// The replacement wins over the item's own key. The item must not be null here, although the
// lookup above accepts null.
QString GVABLoader::shortcutTextForMenuItem(ns::MenuItem *item) {
    if (std::optional<QString> replaced = shortcutForMenuItem(item)) return *replaced;
    if (item->keyEquivalent().isEmpty()) return {};
    return item->keySequence().toString(QKeySequence::NativeText);
}

// Makes titles clear outside their menu: "Top" becomes "Top (Layers)" for an action starting with
// alignLayer, and "Select Top" for constrainSelection:.
void GVABLoader::mukWithEntry(const KLABActionEntryPtr &entry, ns::MenuItem *item) {
    const QString action = item->actionName();
    if (action.startsWith(QLatin1String("alignLayer")))
        entry->setTitle(QStringLiteral("%1 (Layers)").arg(entry->title()));
    else if (action == QLatin1String("constrainSelection:"))
        entry->setTitle(QStringLiteral("Select %1").arg(entry->title()));
}

// Walks the chain from the starting object and returns the first link that answers the action, or
// an empty link. The link holds raw pointers, so the callers here use it at once and do not keep
// it.
ns::ResponderLink GVABLoader::objectRespondingTo(const QString &actionName, QObject *startingWith) {
    if (!startingWith || actionName.isEmpty()) return {};
    for (const ns::ResponderLink &link : chainFrom(startingWith)) {
        if (ns::linkRespondsToAction(link, actionName)) return link;
        // A window controller that does not answer hands over to its document.
        if (auto *window = qobject_cast<QWidget *>(startingWith)
                               ? qobject_cast<QWidget *>(startingWith)->window()
                               : nullptr;
            window && link.object && link.object == ns::windowController(window))
            if (auto document = ns::windowDocument(window);
                document && document->respondsToAction(actionName))
                return {dynamic_cast<QObject *>(document.get()), document.get()};
    }
    return {};
}

// Walks the menu tree and adds one entry for each item that can be run. An item with a submenu
// gives no entry itself, just those of its children.
void GVABLoader::addItemsFromMenu(ns::Menu *menu, const QString &topName) {
    if (!menu) return;
    Q_UNUSED(topName);
    KLABController *controller = KLABController::sharedController();
    for (ns::MenuItem *item : menu->items()) {
        if (item->isSeparatorItem()) continue;
        // An item with an image and no title offers no text to search for. The test comes before
        // the one for submenus, so a submenu under such an item is left out too.
        if (!item->image().isNull() && item->title().isEmpty()) continue;
        if (item->hasSubmenu()) {
            addItemsFromMenu(item->submenu(), item->title());
            continue;
        }
        // The selector test comes first, so items it excludes are not recorded as harvested.
        if (menuSelectorIsExcluded(item->actionName()) || menuItemIsExcluded(item)) continue;
        const QString shortcut = shortcutTextForMenuItem(item);
        // Entries can outlive the menu, so the blocks hold the item weakly and do nothing once it
        // is gone.
        QPointer<ns::MenuItem> weakItem(item);
        KLABActionEntryPtr entry =
            controller->addActionName(item->title(), QVariant::fromValue(static_cast<QObject *>(item)));
        entry->setShortcutText(shortcut);
        const QString action = item->actionName();
        // A fixed target is called directly, whatever has the focus. These entries get no validate
        // block here and keep the menu's title, because the loop moves on before both steps.
        if (QPointer<QObject> target = item->target()) {
            entry->setActionBlock([weakItem, target, action](QObject *) {
                if (weakItem && target) ns::sendAction(action, target, weakItem);
            });
            continue;
        }
        // Without a target the receiver is looked up when the entry is run, starting from the
        // responder passed in, so it follows the focus of that moment.
        entry->setActionBlock([weakItem, action](QObject *responder) {
            if (!weakItem) return;
            if (ns::ResponderLink receiver = objectRespondingTo(action, responder))
                performOnLink(receiver, action, weakItem);
        });
        // Uses the same lookup as the action block, so an entry is valid only if something would
        // receive it. A receiver that is a plain object cannot be asked and counts as valid.
        entry->setValidateBlock([weakItem, action](QObject *responder) {
            if (!weakItem) return false;
            const ns::ResponderLink receiver = objectRespondingTo(action, responder);
            if (!receiver) return false;
            return receiver.responder ? receiver.responder->validateMenuItem(weakItem) : true;
        });
        mukWithEntry(entry, item);
    }
}

// For terms that start with "h " the indexed entries are kept out, which leaves the help results
// from the method below.
std::optional<bool> GVABLoader::shouldAppendEntry(KLABController &, const KLABActionEntryPtr &,
                                                  const QString &term) {
    return !term.startsWith(QLatin1String("h "));
}

// Turns help matches into entries. "h blur" searches for "blur"; a term without the prefix is
// searched whole, so help shows up in ordinary searches too.
QList<KLABActionEntryPtr> GVABLoader::actionEntriesForSearchTerm(KLABController &, const QString &term) {
    const QString text = term.startsWith(QLatin1String("h ")) ? term.mid(2) : term;
    // The search handler fills this local by reference, so the search must have run its handler
    // before this method goes on.
    QList<QVariantMap> matches;
    GVHelpController *help = GVHelpController::setupHelpIndex();
    // The handler runs on the index's queue: the entries are made here, after it.
    help->searchForItemsWithSearchString(text, 1000,
                                         [&matches](const QList<QVariantMap> &items) { matches = items; });
    QList<KLABActionEntryPtr> entries;
    for (const QVariantMap &match : matches) {
        const QString subject = match.value(QStringLiteral("subject")).toString();
        // Percent escapes are decoded first and &amp; after that: "Shapes%20&amp;%20Paths" becomes
        // "Shapes & Paths". A subject that cannot be decoded is used as it is.
        QString title = klStringByReplacingPercentEscapes(subject).value_or(subject);
        title.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        auto entry = std::make_shared<KLABActionEntry>(QString(), QStringLiteral("Docs: %1").arg(title));
        entry->setRepresentedObject(QStringLiteral("help"));
        // The match is copied into the block, since the list it comes from ends with this method.
        entry->setActionBlock([help, match](QObject *) { help->performActionForItem(match); });
        entries.append(entry);
    }
    return entries;
}

// The typed text merely selects one of three fixed shell lines and is not put into any of them;
// keep it so when adding a command. Only the start is compared, so "dia quick" counts as "dia q".
std::optional<QString> GVABLoader::diagnosticCommandForText(const QString &text) {
    if (text.startsWith(QLatin1String("dia pq")))
        return QStringLiteral("xdg-mime query default application/x-orvia; command -v orvia-preview");
    // Shell words for the user's data folder and then the system ones, which tr splits at the
    // colons; the usual XDG defaults stand in for unset variables.
    const QString folders = QStringLiteral("\"${XDG_DATA_HOME:-$HOME/.local/share}\" $(printf '%s' "
                                           "\"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}\" "
                                           "| tr ':' ' ')");
    if (text.startsWith(QLatin1String("dia tq")))
        return QStringLiteral("for d in %1; do f=\"$d/thumbnailers/orvia.thumbnailer\"; "
                              "if [ -f \"$f\" ]; then echo \"== $f\"; cat \"$f\"; fi; done; true")
            .arg(folders);
    // grep fails where nothing matches, so the closing true keeps the exit status at zero.
    if (text.startsWith(QLatin1String("dia q")))
        return QStringLiteral(
                   "for d in %1; do grep -il orvia \"$d\"/thumbnailers/*.thumbnailer 2>/dev/null; done; true")
            .arg(folders);
    return std::nullopt;
}

// Returns whether the term was taken. An unknown "dia " command is refused here, while a known one
// counts as handled however the shell command ends.
bool GVABLoader::handleActionForUnknownTerm(KLABController &, const QString &text) {
    if (text.startsWith(QLatin1String("dia "))) {
        const std::optional<QString> command = diagnosticCommandForText(text);
        if (!command) return false;
        GVRunTaskToConsole(*command, true);
        return true;
    }
    if (text.startsWith(QLatin1String("nb "))) {
        const auto &handler = generateImageHandler();
        // "nb " alone sends an empty prompt, not a missing one.
        const QString prompt(text.constData() + 3, text.size() - 3);
        // False if no handler is installed; otherwise the handler decides whether the prompt was
        // taken.
        return handler && handler(prompt);
    }
    return false;
}
