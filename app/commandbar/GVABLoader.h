#pragma once

#include "ns/Responder.h"
#include "shell/KLABController.h"

#include <QString>
#include <functional>
#include <optional>

namespace ns {
class Menu;
class MenuItem;
} // namespace ns

// What makes the command bar reach beyond its own entries: the harvest of the main menu (every
// command with the shortcut its menu shows), the help pages added to every search, and the prefix
// commands of texts that match nothing ("dia …" diagnostics of the desktop integration into the
// script console, "nb …" an image from the generative image service). It is the bar's search-term
// and unknown-entry delegate. Main thread, except installStandardABHelpers.
class GVABLoader : public KLABControllerDelegate {
public:
    static GVABLoader &shared();

    // The launch's installation: empties the index, makes this the bar's delegate, harvests the main
    // menu on the main thread (the caller waits) and optimises the index. Any thread; the launch runs
    // it on a background thread.
    static void installStandardABHelpers();

    // Harvests the menu and its submenus in menu order (the top name is handed down and plays no
    // other role).
    static void addItemsFromMenu(ns::Menu *menu, const QString &topName = {});
    // True for no action and for the commands the bar leaves out (quit, hide, the bar itself …).
    static bool menuSelectorIsExcluded(const QString &actionName);
    // True when an item with the same title and action was harvested before in this process;
    // otherwise records the item.
    static bool menuItemIsExcluded(ns::MenuItem *item);
    // Forgets the harvested items (tests harvest more than once).
    static void resetHarvestedItemsForTesting();
    // A shortcut text that replaces the computed one, or nothing.
    static std::optional<QString> shortcutForMenuItem(ns::MenuItem *item);
    // The shortcut as the item's own menu shows it ("Ctrl+Shift+K"), empty without a key.
    static QString shortcutTextForMenuItem(ns::MenuItem *item);
    // Adjusts the title of a first-responder entry: "Center" of an alignLayer… item becomes
    // "Center (Layers)", the item of constrainSelection: "Select …".
    static void mukWithEntry(const KLABActionEntryPtr &entry, ns::MenuItem *item);
    // The object that should receive the action, walking from the responder along its responder
    // chain; a window controller that does not answer is passed over for its document when that
    // answers. Empty when nothing does or the start is null.
    static ns::ResponderLink objectRespondingTo(const QString &actionName, QObject *startingWith);

    // The fixed shell command of a "dia …" text, or nothing when the text names none.
    static std::optional<QString> diagnosticCommandForText(const QString &text);

    // ---- Delegate hooks ----
    std::optional<bool> shouldAppendEntry(KLABController &, const KLABActionEntryPtr &,
                                          const QString &term) override;
    QList<KLABActionEntryPtr> actionEntriesForSearchTerm(KLABController &, const QString &term) override;
    bool handleActionForUnknownTerm(KLABController &, const QString &text) override;

    // The "nb" command, installed by the generative image client; false when it is not there.
    static std::function<bool(const QString &prompt)> &generateImageHandler();
};

// Runs the fixed command text with /bin/sh -c without blocking: its output (standard output and
// standard error together) and exit status go to the script console on the main thread, the console
// is brought up, and with `offerMail` the user is asked whether to mail the output to support, copy it
// or close. `finished` gets the output (nothing when the command could not be started or its output
// is not UTF-8). Main thread.
void GVRunTaskToConsole(const QString &command, bool offerMail,
                        std::function<void(std::optional<QString>)> finished = {});

// The mail link of the console output: to the support address, subject and body percent-encoded
// with only letters and digits left as they are.
QUrl GVConsoleOutputMailURL(const QString &supportAddress, const QString &command, const QString &output);
