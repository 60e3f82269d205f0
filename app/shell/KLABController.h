#pragma once

#include "ns/Animation.h"
#include "shell/KLABActionEntry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KLDatabaseQueue;
class KLABController;
class KLABTableView;
class KLABTextView;
class QLabel;

// What the command bar asks about search terms and about texts that select no entry (the menu
// harvest, help pages and prefix commands answer these). A hook that is not overridden does not
// answer: every entry is allowed, no extra entries come, no unknown text is handled.
class KLABControllerDelegate {
public:
    virtual ~KLABControllerDelegate() = default;
    // Whether an index entry may appear among the results for the term; nothing: not answered.
    virtual std::optional<bool> shouldAppendEntry(KLABController &, const KLABActionEntryPtr &,
                                                  const QString &) {
        return std::nullopt;
    }
    // Entries made for this term only, listed after the index results (not registered).
    virtual QList<KLABActionEntryPtr> actionEntriesForSearchTerm(KLABController &, const QString &) {
        return {};
    }
    // The search text (untrimmed) of a Return with an empty list; true when it was handled.
    virtual bool handleActionForUnknownTerm(KLABController &, const QString &) { return false; }
};

// The command bar: one controller for the whole process that owns every command the bar knows, its
// in-memory full-text index, the search over both (fuzzy on the titles when the preference "fuzzyAB"
// is on, the normal mode; the full-text table when it is off), the running of an entry for a
// responder, and the bar's window (KLABController+Window.cpp).
//
// Threads: entries may be registered, and the index set up again, from any thread (the installation
// at launch runs on a background thread while the harvest runs on the main thread); the entry table
// is guarded by a mutex and the full-text table is touched only inside the index queue. Searches,
// validation, actions and the window run on the main thread.
class KLABController : public QObject {
    Q_OBJECT
public:
    // The controller, made once (on the main thread, the caller waiting when asked from elsewhere).
    static KLABController *sharedController();
    static std::shared_ptr<KLABController> sharedPointer();
    ~KLABController() override;

    // An empty entry table and a new full-text table on the same in-memory database.
    void setupIndex();
    void removeAllEntriesFromIndex() { setupIndex(); }
    // Merges the full-text table's segments once the launch has registered its entries.
    void optimizeIndex();

    // Registers an entry with the title (and represented object when valid); the caller then sets its
    // blocks, texts and URL.
    KLABActionEntryPtr addActionName(const QString &title, const QVariant &representedObject = {});
    // A one-line registration for other parts of the program: the entry with its action (and
    // validation when given), the responder handed to both.
    KLABActionEntryPtr addAction(const QString &title, KLABActionEntry::ActionBlock action,
                                 KLABActionEntry::ValidateBlock validate = {});
    bool hasActionWithName(const QString &title) const;
    // The first registered entry whose title equals the text exactly, else null.
    KLABActionEntryPtr actionForTermTitleEqualTo(const QString &title) const;
    // The entry a script names: the one titled exactly so, else titled so with "..." read as "…",
    // else the first search result for the name; null when none. (The document's scripting command
    // runs it with its canvas as the responder.)
    KLABActionEntryPtr entryForCommandName(const QString &name);
    // The ordered results for the term in the current mode (read from "fuzzyAB" at every call).
    QList<KLABActionEntryPtr> actionsForTerm(const QString &term);
    QList<KLABActionEntryPtr> actionsForTermFuzzy(const QString &term);
    QList<KLABActionEntryPtr> actionsForTermFullText(const QString &term);
    bool shouldAllowEntry(const KLABActionEntryPtr &entry, const QString &term);
    // Step 1 of running: the validate block, else the script validation, else valid.
    static bool validateEntry(const KLABActionEntryPtr &entry, QObject *responder);
    // Validates and runs the entry for the responder: action block or script action, then the URL
    // (with Alt held opened as a document, falling back to the desktop; else by the desktop).
    void invokeyEntry(const KLABActionEntryPtr &entry, QObject *responder);

    KLABControllerDelegate *searchTermDelegate() const { return searchTermDelegate_; }
    void setSearchTermDelegate(KLABControllerDelegate *delegate) { searchTermDelegate_ = delegate; }
    KLABControllerDelegate *unknownEntryDelegate() const { return unknownEntryDelegate_; }
    void setUnknownEntryDelegate(KLABControllerDelegate *delegate) { unknownEntryDelegate_ = delegate; }

    // The index's queue (one in-memory database for the life of the controller).
    std::shared_ptr<KLDatabaseQueue> q() const { return q_; }
    // Every entry, in registration order.
    QList<KLABActionEntryPtr> allEntries() const;

    // Registers the controller and its entries with the script bridge's class registry, so that
    // scripts add and run commands. Idempotent.
    static void registerScriptClasses();

    // ---- The window (KLABController+Window.cpp) ----
    static constexpr int expandedHeight = 283;
    static constexpr int shrunkHeight = 59;
    static constexpr int barWidth = 600;

    // Opens the bar for the responder above the window (the primary screen's visible area when there
    // is none): the previous term selected and searched again.
    void openWithResponder(QObject *responder, QWidget *forWindow, bool aboveAllElse);
    QWidget *window() const { return window_; }
    bool isWindowLoaded() const { return window_ != nullptr; }
    KLABTextView *searchTextView() const { return searchTextView_; }
    QLabel *textLabel() const { return textLabel_; }
    QLabel *previewLabel() const { return previewLabel_; }
    KLABTableView *tableView() const { return tableView_; }
    QObject *actionResponder() const { return actionResponder_; }
    QWidget *actionResponderWindow() const { return actionResponderWindow_; }
    const QList<KLABActionEntryPtr> &currentResults() const { return currentResults_; }

    void cancelOperation();
    void okAction() { openSelectedTerm(); }
    void revealSelectedItemInFinder() { openSelectedTermRevealing(true); }
    void openSelectedTerm() { openSelectedTermRevealing(false); }
    void openSelectedTermRevealing(bool reveal);
    KLABActionEntryPtr selectedEntry() const;
    void showActionsForTerm(const QString &text);
    void searchFieldDidChange();
    void matchSelectedTermToInfoLabel();
    // Positive moves up, zero or negative down.
    void moveSelectionDirection(int direction);
    void shrinkIfEmpty();
    void shrinkToFit();
    void growToFit(bool animate);
    // Whether the entry's row is drawn greyed (does not validate for the bar's responder).
    bool rowIsGreyed(int row) const;

    // How a file is shown in the file manager and opened as a document; tests replace them.
    struct Hooks {
        std::function<void(const QUrl &)> revealInFileManager;
        std::function<bool(const QUrl &)> openAsDocument;
    };
    static Hooks &hooks();

private:
    KLABController();
    void loadWindow();
    void windowDidResignKey();
    void setWindowHeight(int height);

    // Entry table.
    mutable std::mutex mutex_;
    QHash<QString, KLABActionEntryPtr> roDict_;
    std::vector<KLABActionEntryPtr> ordered_;
    std::shared_ptr<KLDatabaseQueue> q_;
    KLABControllerDelegate *searchTermDelegate_ = nullptr;
    KLABControllerDelegate *unknownEntryDelegate_ = nullptr;

    // Window.
    QPointer<QObject> actionResponder_;
    QPointer<QWidget> actionResponderWindow_;
    QPointer<QWidget> window_;
    KLABTextView *searchTextView_ = nullptr;
    QLabel *textLabel_ = nullptr;
    QLabel *previewLabel_ = nullptr;
    KLABTableView *tableView_ = nullptr;
    std::unique_ptr<ns::Animation> growAnimation_;
    QList<KLABActionEntryPtr> currentResults_;
};
