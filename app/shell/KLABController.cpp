// The model side of the command bar: registering entries, the in-memory full-text index, the two
// search modes and running an entry. The search term never becomes SQL text: the LIKE patterns and
// the whole MATCH expression are bound parameters.
#include "shell/KLABController.h"

#include "database/KLDatabase.h"
#include "database/KLDatabaseQueue.h"
#include "database/KLResultSet.h"
#include "document/GVDocumentController.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLFuzzyMatch.h"
#include "foundation/KLSearchTerms.h"
#include "ns/UserDefaults.h"
#include "script/KJSRuntime.h"
#include "script/KJSValue.h"
#include "shell/GVAppDelegate.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSet>
#include <algorithm>

namespace {

// Kept inside a function so that it exists by its first use. It stays empty until
// sharedController() fills it, so callers go through that method or sharedPointer() instead of
// reading it directly.
std::shared_ptr<KLABController> &sharedHolder() {
    static std::shared_ptr<KLABController> holder;
    return holder;
}

// The script form of the bar's responder: a handle that names its class and object.
struct KLABResponderHandle {
    // Becomes null when the responder is destroyed. A script that keeps the handle longer then
    // gets empty strings from it, not a dangling pointer.
    QPointer<QObject> object;
};

// With no responder the script function is called with no arguments at all, not with a null one.
// Otherwise its single argument is a fresh handle around the responder.
std::vector<KJSValuePtr> scriptArgumentsForResponder(QObject *responder,
                                                     const KJSValue::RuntimePtr &runtime) {
    if (!responder || !runtime) return {};
    auto handle = std::make_shared<KLABResponderHandle>();
    handle->object = responder;
    return {KJSValue::valueWithInstance(ns::Id::fromObject(handle), runtime)};
}

// The first column of every row of the query, run inside the index queue.
QStringList uuidsOfRows(const std::shared_ptr<KLDatabaseQueue> &q, const QString &sql,
                        const QVariantList &arguments) {
    QStringList found;
    if (q)
        q->inDatabase([&](KLDatabase *db) {
            if (!db) return;
            auto results = db->executeQuery(sql, arguments);
            if (!results) return;
            // The uuids are only collected here, and callers look the entries up after the block
            // has ended. Registration holds mutex_ while it enters the queue, so taking mutex_
            // from inside the queue would reverse that order and could deadlock.
            while (results->next())
                found.append(results->stringForColumnIndex(0));
            results->close();
        });
    return found;
}

} // namespace

KLABController::Hooks &KLABController::hooks() {
    static Hooks hooks;
    return hooks;
}

KLABController *KLABController::sharedController() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A QObject belongs to the thread that creates it, so the controller is built on the main
        // thread, where its window is also used.
        KJSDispatchSyncOnMainThread([] {
            // The constructor is private, which rules out make_shared; this member function can
            // still call new itself.
            sharedHolder().reset(new KLABController);
            sharedHolder()->setupIndex();
        });
    });
    return sharedHolder().get();
}

std::shared_ptr<KLABController> KLABController::sharedPointer() {
    // Called for its effect: it makes sure the holder is filled before it is copied. The copy
    // shares ownership with the holder, which is what the script bridge is given.
    sharedController();
    return sharedHolder();
}

KLABController::KLABController() = default;

KLABController::~KLABController() {
    // window_ is a QPointer, so if the window has already been destroyed this deletes null, which
    // does nothing.
    delete window_;
}

// Empties the entry table and the full-text table together under mutex_. Entries still held
// elsewhere stay alive, but the lookups here no longer find them.
void KLABController::setupIndex() {
    std::lock_guard lock(mutex_);
    roDict_.clear();
    ordered_.clear();
    // The queue is created once and kept. Later calls reuse the same in-memory database, which is
    // why the old table has to be dropped below.
    if (!q_) q_ = KLDatabaseQueue::databaseQueueWithPath(QStringLiteral(":memory:"));
    if (!q_) return;
    // Under the entry table's lock, so that no registration lands between the new table and the new
    // full-text table.
    q_->inDatabase([](KLDatabase *db) {
        if (!db) return;
        db->setLogsErrors(true);
        db->executeUpdate(QStringLiteral("drop table if exists klabindexft5;"), QVariantList());
        // entryName holds the title spaced out for MATCH, exactName and squishName serve the LIKE
        // patterns, and uuid leads from a row back to its entry in roDict_.
        db->executeUpdate(
            QStringLiteral(
                "create virtual table klabindexft5 USING fts5(entryName, exactName, squishName, uuid)"),
            QVariantList());
    });
}

void KLABController::optimizeIndex() {
    if (q_)
        q_->inDatabase([](KLDatabase *db) {
            // Naming the table as its own column is how fts5 takes a command, so this insert adds
            // no searchable row.
            if (db)
                db->executeUpdate(QStringLiteral("INSERT INTO klabindexft5(klabindexft5) VALUES('optimize')"),
                                  QVariantList());
        });
}

// Titles are not checked for duplicates. Each call makes a new uuid, so registering one title
// twice gives two entries and two rows, and the exact title lookup returns the earlier one.
KLABActionEntryPtr KLABController::addActionName(const QString &title, const QVariant &representedObject) {
    auto entry = std::make_shared<KLABActionEntry>(KLStringUUID(), title);
    if (representedObject.isValid()) entry->setRepresentedObject(representedObject);
    // "Open" becomes "O p e n ", so the full-text table sees single characters as separate words
    // and a search can match letters that are not adjacent in the title.
    QString spaced;
    for (const QString &character : KLComposedCharacters(title))
        spaced += character + QLatin1Char(' ');
    // "New File" is stored as "NewFile", so a term typed without the space can still match. Only
    // the plain space character is removed.
    QString squished = title;
    squished.remove(QLatin1Char(' '));
    // Held over both tables and the insert, so setupIndex() cannot run in between and leave a row
    // without its entry. The lock order is mutex_ first, then the index queue.
    std::lock_guard lock(mutex_);
    roDict_.insert(entry->uuid(), entry);
    ordered_.push_back(entry);
    // Without a queue the entry is still registered: the fuzzy search and the exact title lookup
    // read only the entry table.
    if (q_)
        q_->inDatabase([&](KLDatabase *db) {
            if (db)
                db->executeUpdate(
                    QStringLiteral("INSERT INTO klabindexft5(entryName, exactName, squishName, uuid) "
                                   "VALUES(?, ?, ?, ?);"),
                    QVariantList{spaced, title, squished, entry->uuid()});
        });
    return entry;
}

KLABActionEntryPtr KLABController::addAction(const QString &title, KLABActionEntry::ActionBlock action,
                                             KLABActionEntry::ValidateBlock validate) {
    KLABActionEntryPtr entry = addActionName(title);
    entry->setActionBlock(std::move(action));
    // An empty block is not stored, so validateEntry() finds none and goes on to its later cases.
    if (validate) entry->setValidateBlock(std::move(validate));
    return entry;
}

QList<KLABActionEntryPtr> KLABController::allEntries() const {
    // The result is a copy, so callers can loop over it, and call delegates that register entries,
    // without holding mutex_.
    std::lock_guard lock(mutex_);
    return QList<KLABActionEntryPtr>(ordered_.begin(), ordered_.end());
}

bool KLABController::hasActionWithName(const QString &title) const {
    return actionForTermTitleEqualTo(title) != nullptr;
}

KLABActionEntryPtr KLABController::actionForTermTitleEqualTo(const QString &title) const {
    // mutex_ is not recursive, so this must not be called by code that already holds it. The
    // comparison is case-sensitive.
    std::lock_guard lock(mutex_);
    for (const KLABActionEntryPtr &entry : ordered_)
        if (entry->title() == title) return entry;
    return nullptr;
}

KLABActionEntryPtr KLABController::entryForCommandName(const QString &name) {
    if (KLABActionEntryPtr entry = actionForTermTitleEqualTo(name)) return entry;
    // "Export..." is looked up again as "Export…". A name without three dots stays as it was and
    // simply misses a second time.
    QString ellipsis = name;
    ellipsis.replace(QStringLiteral("..."), QStringLiteral("\u2026"));
    if (KLABActionEntryPtr entry = actionForTermTitleEqualTo(ellipsis)) return entry;
    // This last resort follows the current search mode and the delegate, so it can return an entry
    // whose title only resembles the name, or one the delegate made for this term.
    const QList<KLABActionEntryPtr> found = actionsForTerm(name);
    return found.isEmpty() ? nullptr : found.first();
}

bool KLABController::shouldAllowEntry(const KLABActionEntryPtr &entry, const QString &term) {
    if (!entry) return false;
    // The condition tests whether the delegate answered, not what it answered. An explicit false
    // therefore reaches the return and drops the entry, while no answer falls through to true.
    if (searchTermDelegate_)
        if (std::optional<bool> answer = searchTermDelegate_->shouldAppendEntry(*this, entry, term))
            return *answer;
    return true;
}

QList<KLABActionEntryPtr> KLABController::actionsForTerm(const QString &term) {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("fuzzyAB")))
        return actionsForTermFuzzy(term);
    return actionsForTermFullText(term);
}

// Works on a snapshot of the entry table and never touches the database.
QList<KLABActionEntryPtr> KLABController::actionsForTermFuzzy(const QString &term) {
    const QByteArray pattern = term.toUtf8();
    struct Scored {
        // The sort uses this copy because the score on the entry itself is shared and is
        // overwritten by the next search.
        int32_t score;
        KLABActionEntryPtr entry;
    };
    std::vector<Scored> collected;
    for (const KLABActionEntryPtr &entry : allEntries()) {
        int32_t score = 0;
        // Held in a local so that the pointer passed to the matcher stays valid during the call.
        const QByteArray title = entry->titleUTF8();
        if (!KLFuzzyMatchUTF8(pattern.constData(), title.constData(), &score)) continue;
        // Set before the delegate is asked, so the delegate can already read the score. An entry
        // it then refuses keeps this score too.
        entry->setLastScore(score);
        if (shouldAllowEntry(entry, term)) collected.push_back({score, entry});
    }
    // Equal scores keep the order of registration.
    std::stable_sort(collected.begin(), collected.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });
    // With A, B and C registered in that order and scoring 5, 9 and 5, the results are B, A, C.
    QList<KLABActionEntryPtr> results;
    results.reserve(qsizetype(collected.size()));
    for (Scored &scored : collected)
        results.append(std::move(scored.entry));
    // Added after sorting, so these entries have no part in the ranking. They are not passed
    // through shouldAllowEntry() or compared with the results above.
    if (searchTermDelegate_) results += searchTermDelegate_->actionEntriesForSearchTerm(*this, term);
    return results;
}

// Runs two passes for an ordinary term: LIKE matches on the title first, then ranked character
// matches. Both go through one duplicate check, so an entry found by both keeps its earlier place.
QList<KLABActionEntryPtr> KLABController::actionsForTermFullText(const QString &term) {
    QList<KLABActionEntryPtr> results;
    // Locks for one lookup at a time, so delegates are called without mutex_. Gives null when the
    // index was set up again after the uuids were read, and callers skip such rows.
    auto lookUp = [this](const QString &uuid) {
        std::lock_guard lock(mutex_);
        return roDict_.value(uuid);
    };
    // A lone asterisk lists the whole index. These entries are not put to shouldAllowEntry(), but
    // the delegate's extra entries are still appended at the end.
    if (term == QLatin1String("*")) {
        for (const QString &uuid : uuidsOfRows(q_, QStringLiteral("select uuid from klabindexft5"), {}))
            if (KLABActionEntryPtr entry = lookUp(uuid)) results.append(entry);
    } else {
        const KLLikePatterns patterns = KLLikePatternsForTerm(term);
        // The three values fill the placeholders in order: contains for exactName, initials for
        // exactName, contains again for squishName.
        const QStringList liked = uuidsOfRows(
            q_,
            QStringLiteral("select uuid from klabindexft5 where exactName like ? or exactName like ? or "
                           "squishName like ?"),
            {patterns.contains, patterns.initials, patterns.contains});
        // Holds accepted uuids only. An entry the delegate refuses in the first pass is asked
        // about again if the second pass finds it too.
        QSet<QString> listed;
        for (const QString &uuid : liked) {
            KLABActionEntryPtr entry = lookUp(uuid);
            if (!entry || listed.contains(uuid) || !shouldAllowEntry(entry, term)) continue;
            results.append(entry);
            listed.insert(uuid);
        }
        const QString near = KLNearMatchExpressionForTerm(term);
        // With an empty expression the MATCH query is skipped and the LIKE results stand alone.
        if (!near.isEmpty()) {
            // fts5 gives better matches a lower rank, so ascending order puts the best first.
            // MATCH is limited to entryName, so text in the uuid column cannot produce a hit.
            for (const QString &uuid : uuidsOfRows(
                     q_,
                     QStringLiteral("SELECT uuid FROM klabindexft5 WHERE entryName MATCH ? order by rank"),
                     {near})) {
                if (listed.contains(uuid)) continue;
                KLABActionEntryPtr entry = lookUp(uuid);
                if (!entry || !shouldAllowEntry(entry, term)) continue;
                results.append(entry);
                listed.insert(uuid);
            }
        }
    }
    if (searchTermDelegate_) results += searchTermDelegate_->actionEntriesForSearchTerm(*this, term);
    return results;
}

bool KLABController::validateEntry(const KLABActionEntryPtr &entry, QObject *responder) {
    if (!entry) return false;
    // A native block takes precedence: when one is set, the script function is not consulted.
    if (KLABActionEntry::ValidateBlock validate = entry->validateBlock()) return validate(responder);
    if (KJSValuePtr function = entry->kjsValidateFunction()) {
        KJSValuePtr result =
            function->callWithArguments(scriptArgumentsForResponder(responder, function->runtime()));
        // A script call that yields no result counts as not valid, so the entry does not run.
        if (!result) return false;
        bool valid = false;
        // The result is converted on the runtime's own queue. If the function's runtime is gone,
        // valid stays false and the entry is refused.
        if (KJSValue::RuntimePtr runtime = function->runtime())
            runtime->dispatchOnQueue([&] { valid = result->toBOOL(); });
        return valid;
    }
    return true;
}

void KLABController::invokeyEntry(const KLABActionEntryPtr &entry, QObject *responder) {
    // Also covers a null entry, which validateEntry() rejects, so the lines below can dereference
    // it.
    if (!validateEntry(entry, responder)) return;
    if (KLABActionEntry::ActionBlock action = entry->actionBlock())
        action(responder);
    else if (KJSValuePtr function = entry->kjsActionFunction())
        function->callWithArguments(scriptArgumentsForResponder(responder, function->runtime()));
    // Read after the action has run, so a URL set by the action is the one opened. An entry with
    // both an action and a URL does both.
    const QUrl url = entry->openURL();
    if (url.isEmpty()) return;
    auto openWithDesktop = [](const QUrl &address) {
        if (GVAppDelegate::commandHooks().openURL)
            GVAppDelegate::commandHooks().openURL(address);
        else
            QDesktopServices::openUrl(address);
    };
    // Asks for the keys held at this moment, not the state recorded with the last input event.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) {
        bool opened = false;
        // When set, the hook decides for all URLs. Without it only local files are tried as
        // documents, and other URLs leave opened false and go to the desktop.
        if (hooks().openAsDocument) {
            opened = hooks().openAsDocument(url);
        } else if (url.isLocalFile()) {
            ns::Error error;
            // A null document means it was not opened, and the URL then goes to the desktop.
            opened = GVDocumentController::gvshared().klOpenDocAtURL(url.toLocalFile(), &error) != nullptr;
        }
        if (!opened) openWithDesktop(url);
        return;
    }
    openWithDesktop(url);
}

void KLABController::registerScriptClasses() {
    // Repeated calls do nothing, so the classes are registered once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        using RuntimePtr = KJSValue::RuntimePtr;
        using EntryPtr = KLABActionEntryPtr;
        auto &registry = ns::ObjectRuntime::shared();
        registry.registerClass<KLABResponderHandle>(QStringLiteral("KLABResponder"))
            .method("className",
                    [](const std::shared_ptr<KLABResponderHandle> &self) -> QString {
                        // Tests both the handle and its object, because the responder may have
                        // been destroyed since the script received the handle.
                        return self && self->object
                                   ? QString::fromLatin1(self->object->metaObject()->className())
                                   : QString();
                    })
            .method("objectName", [](const std::shared_ptr<KLABResponderHandle> &self) -> QString {
                return self && self->object ? self->object->objectName() : QString();
            });
        registry.registerClass<KLABActionEntry>(QStringLiteral("KLABActionEntry"))
            .method("uuid", [](const EntryPtr &self) { return self ? self->uuid() : QString(); })
            .method("title", [](const EntryPtr &self) { return self ? self->title() : QString(); })
            .method("setTitle:",
                    [](const EntryPtr &self, const QString &title) {
                        if (self) self->setTitle(title);
                    })
            .method("shortcutText",
                    [](const EntryPtr &self) { return self ? self->shortcutText() : QString(); })
            .method("setShortcutText:",
                    [](const EntryPtr &self, const QString &text) {
                        if (self) self->setShortcutText(text);
                    })
            .method("previewText",
                    [](const EntryPtr &self) { return self ? self->previewText() : QString(); })
            .method("setPreviewText:",
                    [](const EntryPtr &self, const QString &text) {
                        if (self) self->setPreviewText(text);
                    })
            .method("openURL", [](const EntryPtr &self) { return self ? self->openURL() : QUrl(); })
            .method("setOpenURL:",
                    [](const EntryPtr &self, const ns::Id &url) {
                        if (!self) return;
                        // Accepts a URL object or plain text. A value with no text gives an empty
                        // URL, which invokeyEntry() treats as nothing to open.
                        const QVariant value = url.value();
                        self->setOpenURL(value.metaType() == QMetaType::fromType<QUrl>()
                                             ? value.toUrl()
                                             : QUrl(value.toString()));
                    })
            .method("lastScore", [](const EntryPtr &self) { return self ? int(self->lastScore()) : 0; })
            .method("setActionHandler:inKJSRuntime:",
                    [](const EntryPtr &self, const KJSValuePtr &function, const RuntimePtr &runtime) {
                        if (self) self->setActionHandler(function, runtime);
                    })
            .method("setValidateHandler:inKJSRuntime:",
                    [](const EntryPtr &self, const KJSValuePtr &function, const RuntimePtr &runtime) {
                        if (self) self->setValidateHandler(function, runtime);
                    });
        registry.registerClass<KLABController>(QStringLiteral("KLABController"))
            .classMethod("sharedController", [] { return KLABController::sharedPointer(); })
            .method("addActionWithName:usingHandler:inKJSRuntime:",
                    [](const std::shared_ptr<KLABController> &self, const ns::Id &name,
                       const KJSValuePtr &function, const RuntimePtr &runtime) -> EntryPtr {
                        if (!self) return nullptr;
                        QString title;
                        // The name may arrive as a script value, which has to be converted on the
                        // runtime's queue, or as an already converted object. A script value
                        // without a runtime leaves the title empty.
                        if (auto value = name.as<KJSValue>()) {
                            ns::Id object;
                            if (runtime) runtime->dispatchOnQueue([&] { object = value->toObject(); });
                            title = object.value().toString();
                        } else {
                            title = name.value().toString();
                        }
                        EntryPtr entry = self->addActionName(title);
                        // The entry is already registered at this point. It is returned so that
                        // the script can go on to set its validation, texts and URL.
                        entry->setActionHandler(function, runtime);
                        return entry;
                    })
            .method("hasActionWithName:",
                    [](const std::shared_ptr<KLABController> &self, const QString &title) {
                        return self && self->hasActionWithName(title);
                    })
            .method("actionForTermTitleEqualTo:",
                    [](const std::shared_ptr<KLABController> &self, const QString &title) -> EntryPtr {
                        return self ? self->actionForTermTitleEqualTo(title) : nullptr;
                    })
            .method("actionsForTerm:",
                    [](const std::shared_ptr<KLABController> &self, const QString &term) {
                        QVariantList list;
                        if (self)
                            for (const EntryPtr &entry : self->actionsForTerm(term))
                                list.append(ns::Id::fromObject(entry).toVariant());
                        return list;
                    })
            .method("invokeyEntry:withResponder:", [](const std::shared_ptr<KLABController> &self,
                                                      const EntryPtr &entry, const ns::Id &responder) {
                if (!self || !entry) return;
                // An argument that is not a responder handle, or one whose object is gone, becomes
                // a null responder. The entry still runs, and its script functions are then called
                // without arguments.
                auto handle = responder.as<KLABResponderHandle>();
                self->invokeyEntry(entry, handle ? handle->object.data() : nullptr);
            });
    });
}
