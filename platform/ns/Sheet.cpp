/*
 * Queues window-modal sheets per parent window and keeps chosen windows on top while the
 * application is active. beginSheet appends to the parent's queue in a table shared by the whole
 * process, and showFront puts the front entry on screen. endSheet and the watcher's event filter
 * both go through finish, which removes the entry, runs its handler and brings up the next sheet.
 * The floating part keeps its state on the window itself: a property, and a child object that owns
 * the connection to the application's state signal.
 */
#include "ns/Sheet.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <deque>

namespace ns {

namespace {

struct SheetEntry {
    QPointer<QWidget> sheet;
    SheetCompletionHandler handler;
};

struct ParentSheets {
    // The table's key is the raw pointer and serves for lookup; the window itself is reached
    // through this guarded pointer, which turns null when the window is deleted.
    QPointer<QWidget> parent;
    std::deque<SheetEntry> entries; // front: on screen
};

// Watches the sheet windows: a sheet closed by its own close button or deleted ends with Abort.
class SheetWatcher : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

QHash<const QWidget *, ParentSheets> &sheetsByParent() {
    static QHash<const QWidget *, ParentSheets> table;
    return table;
}

SheetWatcher *watcher() {
    // Created on first use and kept for the life of the process, since it is both the event filter
    // of the sheets and the context of the destroyed connections.
    static SheetWatcher *object = new SheetWatcher;
    return object;
}

const QWidget *parentKeyOf(const QWidget *sheet) {
    // Searches every queue, waiting entries included, so a sheet is found without knowing its
    // window.
    for (auto it = sheetsByParent().cbegin(); it != sheetsByParent().cend(); ++it)
        for (const SheetEntry &entry : it->entries)
            if (entry.sheet == sheet) return it.key();
    return nullptr;
}

void placeSheet(QWidget *parent, QWidget *sheet) {
    sheet->adjustSize();
    const QRect frame = parent->frameGeometry();
    const QRect content = parent->geometry();
    const QSize size = sheet->size();
    // Centred on the frame, with the top at the content area below the title bar. A frame at x
    // 100, 800 wide, puts a sheet 300 wide at 100 + 250 = 350. The size must be settled by
    // adjustSize before this.
    const int x = frame.x() + (frame.width() - size.width()) / 2;
    sheet->move(x, content.y());
}

void showFront(const QWidget *parentKey) {
    auto it = sheetsByParent().find(parentKey);
    if (it == sheetsByParent().end()) return;
    // Drops entries whose sheet has been deleted, so that the front is either a live widget or
    // absent.
    while (!it->entries.empty() && !it->entries.front().sheet)
        it->entries.pop_front();
    if (it->entries.empty() || !it->parent) {
        if (it->entries.empty()) sheetsByParent().erase(it);
        return;
    }
    QWidget *sheet = it->entries.front().sheet;
    QWidget *parent = it->parent;
    // When a further sheet joins the queue the front one is already up, and it must not be
    // reparented or moved again.
    if (sheet->isVisible()) return;
    // Setting the parent with window flags hides the widget, and modality takes effect only when a
    // window is shown, so both come before show.
    sheet->setParent(parent, Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    placeSheet(parent, sheet);
    sheet->installEventFilter(watcher());
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

// Takes the sheet out of its queue and runs its handler; the next waiting sheet comes up.
void finish(QWidget *sheet, int code, bool hide) {
    const QWidget *key = parentKeyOf(sheet);
    if (!key) return;
    auto it = sheetsByParent().find(key);
    SheetCompletionHandler handler;
    bool wasFront = false;
    for (auto entry = it->entries.begin(); entry != it->entries.end(); ++entry) {
        if (entry->sheet != sheet) continue;
        wasFront = entry == it->entries.begin();
        // The handler is moved out before its entry is erased, as it runs only after the queue has
        // been updated.
        handler = std::move(entry->handler);
        it->entries.erase(entry);
        break;
    }
    // The filter comes off before hiding; otherwise the hide event would reach the watcher while
    // this end is still being handled.
    sheet->removeEventFilter(watcher());
    if (hide && sheet->isVisible()) sheet->hide();
    // The table is brought up to date before the handler runs, because the handler may begin
    // another sheet on the same window. If that call has already shown the front sheet, the
    // showFront below returns at once.
    if (it->entries.empty()) sheetsByParent().erase(it);
    if (handler) handler(code);
    if (wasFront) showFront(key);
}

bool SheetWatcher::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close || event->type() == QEvent::Hide) {
        // Only the sheet on screen is ended here; events of a waiting sheet leave its entry alone.
        // The sheet is not hidden by finish, since the event being filtered already does that.
        if (auto *sheet = qobject_cast<QWidget *>(watched);
            sheet && parentKeyOf(sheet) && attachedSheet(sheetParent(sheet)) == sheet)
            finish(sheet, ModalResponseAbort, false);
    }
    return false;
}

} // namespace

void beginSheet(QWidget *parent, QWidget *sheet, SheetCompletionHandler handler) {
    if (!parent || !sheet) return;
    // Callers may pass any widget inside the window; queues belong to top-level windows.
    parent = parent->window();
    if (parentKeyOf(sheet)) return; // already shown or waiting
    ParentSheets &sheets = sheetsByParent()[parent];
    sheets.parent = parent;
    sheets.entries.push_back({sheet, std::move(handler)});
    // A sheet deleted while attached or waiting ends with Abort.
    QObject::connect(sheet, &QObject::destroyed, watcher(), [sheet] {
        const QWidget *key = parentKeyOf(sheet);
        if (!key) return;
        auto it = sheetsByParent().find(key);
        SheetCompletionHandler handler;
        bool wasFront = false;
        for (auto entry = it->entries.begin(); entry != it->entries.end(); ++entry) {
            if (entry->sheet.data() != nullptr && entry->sheet.data() != sheet) continue;
            wasFront = entry == it->entries.begin();
            handler = std::move(entry->handler);
            it->entries.erase(entry);
            break;
        }
        if (it->entries.empty()) sheetsByParent().erase(it);
        if (handler) handler(ModalResponseAbort);
        if (wasFront) showFront(key);
    });
    QObject::connect(parent, &QObject::destroyed, watcher(), [parent] { sheetsByParent().remove(parent); });
    showFront(parent);
}

void endSheet(QWidget *sheet, int returnCode) {
    if (!sheet) return;
    finish(sheet, returnCode, true);
}

QWidget *attachedSheet(const QWidget *parent) {
    if (!parent) return nullptr;
    auto it = sheetsByParent().constFind(parent->window());
    if (it == sheetsByParent().cend() || it->entries.empty()) return nullptr;
    QWidget *sheet = it->entries.front().sheet;
    return sheet && sheet->isVisible() ? sheet : nullptr;
}

QWidget *sheetParent(const QWidget *sheet) {
    const QWidget *key = parentKeyOf(sheet);
    return key ? sheetsByParent().value(key).parent.data() : nullptr;
}

// ---- Window level ----------------------------------------------------------------------------------

namespace {

const char *const FloatsProperty = "ns_floatsWhileActive";

void applyLevel(QWidget *window, bool floating) {
    // Returns early when the flag already has the wanted value, as setting it would hide and show
    // the window for nothing.
    if (bool(window->windowFlags() & Qt::WindowStaysOnTopHint) == floating) return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    // Changing the flags hides the window; it comes back where it was.
    if (visible) window->show();
}

} // namespace

void setFloatsWhileApplicationActive(QWidget *window, bool flag) {
    // Returning when nothing changes also keeps a window from getting a second connection object.
    if (!window || floatsWhileApplicationActive(window) == flag) return;
    window->setProperty(FloatsProperty, flag);
    auto *connection =
        window->findChild<QObject *>(QStringLiteral("ns_levelConnection"), Qt::FindDirectChildrenOnly);
    if (!flag) {
        // The object is the context of the state connection, so deleting it disconnects the
        // lambda.
        delete connection;
        applyLevel(window, false);
        return;
    }
    auto *holder = new QObject(window);
    holder->setObjectName(QStringLiteral("ns_levelConnection"));
    QPointer<QWidget> guarded(window);
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, holder,
                     [guarded](Qt::ApplicationState state) {
                         if (guarded) applyLevel(guarded, state == Qt::ApplicationActive);
                     });
    // The signal reports only later changes, so the present state is applied by hand.
    applyLevel(window, QGuiApplication::applicationState() == Qt::ApplicationActive);
}

bool floatsWhileApplicationActive(const QWidget *window) {
    return window && window->property(FloatsProperty).toBool();
}

bool isAtFloatingLevel(const QWidget *window) {
    // Reads the actual window flag, not the stored wish: a floating window gives false here while
    // the application is inactive.
    return window && (window->windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace ns
