/*
 * Runs a JavaScript console window that lists entries, evaluates typed lines in a connected
 * runtime and can take over the process's standard output and error. Text from the runtime, the
 * log handler and the slash commands ends in appendOnMainThread, which stores an entry and tells
 * the list model. The controller owns the entries; model and delegate read them through it, so a
 * change to entries_ has to be followed by the model's reset or appended. Callbacks that may
 * outlive the controller hold self_ weakly, and the destructor empties it. Methods call window()
 * before they use the widgets that loadWindow and awakeFromNib set up.
 */
#include "script/KJSConsoleController.h"

#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLAlert.h"
#include "foundation/KLDispatch.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"
#include "script/KJSColoredView.h"
#include "script/KJSConsoleInputField.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// User defaults key, read anew at each exception: when true, an alert follows the error entry in
// the console.
const QString alertOnExceptionsKey = QStringLiteral("KJSConsoleControllerAlertOnExceptions");
const QString plainTextType = QStringLiteral("public.utf8-plain-text");

QColor controlTextColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}
QColor controlBackgroundColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

} // namespace

// The entry list's data: one row per entry, its height the entry's calculated height.
class KJSConsoleEntryModel : public QAbstractListModel {
public:
    // The console is both the source of the rows and the QObject parent, so the model is deleted
    // along with it.
    explicit KJSConsoleEntryModel(KJSConsoleController *console)
        : QAbstractListModel(console), console_(console) {}
    // A flat list has rows only under the invalid root index; a valid parent is an entry, which
    // has no children.
    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(console_->entryViewControllers().size());
    }
    // Entries are looked up live, so an index left over from before a clear gives an empty value
    // instead of reading past the end.
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        KJSConsoleEntryViewController *entry = console_->entryViewControllers()[size_t(index.row())].get();
        switch (role) {
        case Qt::DisplayRole:
            return entry->messageString();
        case Qt::SizeHintRole:
            // The delegate's sizeHint passes this size on unchanged, which is how an entry's
            // calculated height becomes its row height.
            return QSize(100, int(entry->calculatedHeight()));
        default:
            return {};
        }
    }
    // Makes the view read all rows again, after entries were removed or after it missed some.
    // Nothing is lost by returning while not listening, because setListening(true) resets as well.
    void reset() {
        if (!listening_) return;
        beginResetModel();
        endResetModel();
    }
    // Call it once for each entry, after the entry is stored: the new row is taken to be the last,
    // so with 5 entries the insertion is announced as row 4.
    void appended() {
        if (!listening_) return;
        const int row = rowCount() - 1;
        beginInsertRows({}, row, row);
        endInsertRows();
    }
    // While the list is hidden it lays nothing out and draws nothing, and telling it of each entry
    // was most of what an entry cost (a script's every print): the list hears of the entries as a
    // whole, one reset, when it is shown again.
    void setListening(bool listening) {
        if (listening == listening_) return;
        // The flag has to change before reset is called, since reset returns at once while it is
        // false.
        listening_ = listening;
        if (listening) reset();
    }

private:
    KJSConsoleController *console_;
    bool listening_ = false;
};

namespace {

// Draws an entry's row: the separator line above entered lines, the marker and the text in the
// type's colours.
class KJSConsoleEntryDelegate : public QStyledItemDelegate {
public:
    KJSConsoleEntryDelegate(KJSConsoleController *console, QObject *parent)
        : QStyledItemDelegate(parent), console_(console) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const auto &entries = console_->entryViewControllers();
        if (index.row() >= int(entries.size())) return;
        KJSConsoleEntryViewController *entry = entries[size_t(index.row())].get();
        // The view uses one painter for its rows, so the font and pens set here must not leak into
        // the next row.
        painter->save();
        const QRect rect = option.rect;
        if (entry->showsTopLine()) {
            QColor line = controlTextColor();
            line.setAlphaF(0.2f);
            painter->setPen(line);
            painter->drawLine(rect.topLeft(), rect.topRight());
        }
        painter->setFont(KJSConsoleEntryViewController::messageFont());
        painter->setPen(entry->markerColor());
        // The marker has a 16 pixel column starting at 2, and the text starts at 22. Taking 24 off
        // the width leaves 2 pixels free at the right: in a row 300 wide the text runs from 22 to
        // 298.
        painter->drawText(QRect(rect.left() + 2, rect.top() + 3, 16, rect.height() - 3),
                          Qt::AlignTop | Qt::AlignHCenter, entry->marker());
        painter->setPen(entry->textColor());
        painter->drawText(QRect(rect.left() + 22, rect.top() + 3, rect.width() - 24, rect.height() - 3),
                          Qt::AlignTop | Qt::AlignLeft | Qt::TextExpandTabs, entry->messageString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        return index.data(Qt::SizeHintRole).toSize();
    }

private:
    KJSConsoleController *console_;
};

} // namespace

// The shared cell holds a plain pointer to this console. A callback locks its weak pointer to the
// cell and then tests the pointer inside, so one that runs after the destructor has emptied the
// cell does nothing.
KJSConsoleController::KJSConsoleController() : self_(std::make_shared<KJSConsoleController *>(this)) {}

// The order matters. The cell is emptied first, so that callbacks find no console. Then both
// streams are restored and the write end is closed, and only then is the reader joined: its read
// reports the end of the pipe once no descriptor for the write end is left open, so joining
// earlier would wait for ever.
KJSConsoleController::~KJSConsoleController() {
    *self_ = nullptr;
    if (capturing_) {
        // Standard output and error return to where they pointed; the closed pipe ends the reader.
        fflush(stdout);
        // Both streams are flushed before dup2, so that text buffered during the capture still
        // goes to the pipe and not to the restored targets.
        fflush(stderr);
        dup2(savedStdout_, STDOUT_FILENO);
        dup2(savedStderr_, STDERR_FILENO);
        ::close(savedStdout_);
        ::close(savedStderr_);
        ::close(stdEOOutputPipe_[1]);
        capturing_ = false;
    }
    // Without a capture there is no thread, and joining a thread that is not joinable throws. The
    // read end is closed after the join because the reader uses it until it ends.
    if (reader_.joinable()) reader_.join();
    if (stdEOReadHandle_ >= 0) ::close(stdEOReadHandle_);
    // The runtime is held weakly and may be gone already; if it lives on, it is left with empty
    // handlers.
    if (auto runtime = lastRuntime_.lock()) {
        runtime->setExceptionHandler({});
        runtime->setPrintHandler({});
    }
}

KJSConsoleController *KJSConsoleController::sharedConsoleController() {
    // A static pointer rather than a static object, so no destructor runs for the shared console
    // at program exit.
    static KJSConsoleController *shared = new KJSConsoleController;
    return shared;
}

// A new console has no earlier runtime, so connecting the first one adds no notice about
// switching.
std::unique_ptr<KJSConsoleController>
KJSConsoleController::consoleControllerWithRuntime(const KJSRuntime::Ptr &runtime) {
    auto console = std::make_unique<KJSConsoleController>();
    console->window();
    console->setupHandlersForRuntime(runtime);
    return console;
}

// Builds the widgets and the menu and stores pointers to them; awakeFromNib uses those pointers
// and so has to run afterwards. Everything is a child of the window, so Qt deletes it with the
// window.
QWidget *KJSConsoleController::loadWindow() {
    auto *window = new QWidget(nullptr, Qt::Tool);
    window->setObjectName(QStringLiteral("KJSConsoleWindow"));
    window->setWindowTitle(tr("JavaScript Console"));
    window->resize(560, 380);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *list = new QListView(window);
    list->setObjectName(QStringLiteral("outputTableView"));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Each row takes its own entry's height; with uniform sizes the view would assume one height
    // for all rows.
    list->setUniformItemSizes(false);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    column->addWidget(list, 1);

    auto *bottom = new KJSColoredView(window);
    bottom->setObjectName(QStringLiteral("consoleBottomHack"));
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(4, 4, 6, 4);
    row->setSpacing(2);
    auto *button = new QToolButton(bottom);
    button->setObjectName(QStringLiteral("consoleInputImageWidgetButton"));
    button->setAutoRaise(true);
    button->setFixedSize(28, 22);
    auto *field = new KJSConsoleInputField(bottom);
    field->setObjectName(QStringLiteral("consoleInputField"));
    field->setFont(KJSConsoleEntryViewController::messageFont());
    field->setPlaceholderString(tr("JavaScript, or /help"));
    row->addWidget(button);
    row->addWidget(field, 1);
    column->addWidget(bottom);

    // The items call the same methods as /clear, /copy, /reload and /help, so both ways behave
    // alike.
    auto *menu = new QMenu(window);
    QAction *clearItem = menu->addAction(tr("Clear Console"));
    connect(clearItem, &QAction::triggered, this, [this] { clearConsole(nullptr); });
    QAction *copyItem = menu->addAction(tr("Copy Console"));
    connect(copyItem, &QAction::triggered, this, [this] { copyConsole(nullptr); });
    menu->addSeparator();
    QAction *reloadItem = menu->addAction(tr("Reload Interpreter"));
    connect(reloadItem, &QAction::triggered, this, [this] { reloadInterpreter(nullptr); });
    QAction *helpItem = menu->addAction(tr("Help"));
    connect(helpItem, &QAction::triggered, this, [this] { showHelpAction(nullptr); });

    outputTableView_ = list;
    consoleInputField_ = field;
    consoleInputImageWidgetButton_ = button;
    consoleBottomHack_ = bottom;
    menu_ = menu;
    return window;
}

void KJSConsoleController::awakeFromNib() {
    entries_.clear();
    model_ = new KJSConsoleEntryModel(this);
    outputTableView_->setModel(model_);
    // The model starts out not listening and eventFilter switches it on Show and Hide; this line
    // covers a window that is already visible.
    model_->setListening(outputTableView_->window()->isVisible());
    outputTableView_->setItemDelegate(new KJSConsoleEntryDelegate(this, outputTableView_));
    const QSize size = consoleInputImageWidgetButton_->size();
    consoleInputImageWidgetButton_->setIconSize(size);
    consoleInputImageWidgetButton_->setIcon(QIcon(QPixmap::fromImage(widgetButtonImage(size))));
    connect(consoleInputImageWidgetButton_, &QToolButton::clicked, this,
            [this] { showConsolePopupAction(nullptr); });
    consoleInputField_->setTarget(this);
    // The action is given by name, so a rename of evaluateTextFieldAction has to be carried over
    // to this string.
    consoleInputField_->setAction(QStringLiteral("evaluateTextFieldAction:"));
    consoleBottomHack_->setBackgroundColor(controlBackgroundColor());
}

QImage KJSConsoleController::widgetButtonImage(const QSize &size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(controlBackgroundColor());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = size.width(), height = size.height();
    QColor chevron = controlTextColor();
    chevron.setAlphaF(0.6f);
    QPen pen(chevron, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    path.moveTo(10, 5);
    path.lineTo(width / 2, height / 2);
    path.lineTo(10, height - 5);
    painter.drawPath(path);
    QColor dot = GVControlAccentColor();
    dot.setAlphaF(0.75f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(5, height / 2 - 1.5, 3, 3));
    return image;
}

// Makes this the runtime that typed lines go to and listens to its exceptions and prints. A null
// runtime disconnects the console: later lines are answered with "Missing runtime."
void KJSConsoleController::setupHandlersForRuntime(const KJSRuntime::Ptr &runtime) {
    if (lastRuntime_.lock()) {
        QString description = runtime ? runtime->label() : QStringLiteral("(null)");
        // A runtime without a label is named by its address in hexadecimal, so address 4096 gives
        // 0x1000. A null runtime never gets here, as its description is already "(null)".
        if (description.isEmpty())
            description = QStringLiteral("<KJSRuntime: 0x%1>").arg(quintptr(runtime.get()), 0, 16);
        appendToConsole(tr("Switching to JavaScript runtime %1.").arg(description),
                        KJSConsoleEntryViewController::Notice);
    }
    // Held weakly, so the console does not keep a runtime alive that its owner has let go.
    lastRuntime_ = runtime;
    if (!runtime) return;
    std::weak_ptr<KJSConsoleController *> weakSelf = self_;
    // Both handlers capture the weak cell instead of this, because the runtime that stores them
    // may outlive the console.
    runtime->setExceptionHandler([weakSelf](const KJSRuntime::Ptr &, const KJSNativeException &exception) {
        auto self = weakSelf.lock();
        if (!self || !*self) return;
        const QString userInfo = ns::ObjectRuntime::description(ns::Id::fromValue(exception.userInfo()));
        (*self)->appendToConsole(QStringLiteral("%1: %2").arg(exception.reason(), userInfo),
                                 KJSConsoleEntryViewController::Error);
        if (ns::UserDefaults::standardUserDefaults().boolForKey(alertOnExceptionsKey)) {
            const QString informative = exception.description();
            // The block captures only the finished text, so the alert depends on neither the
            // exception nor the console.
            KJSDispatchSyncOnMainThread([informative] {
                KLAlert alert;
                alert.setMessageText(QStringLiteral("KLJS Exception"));
                alert.setInformativeText(informative);
                alert.addButtonWithTitle(QStringLiteral("OK"));
                alert.runModal();
            });
        }
    });
    runtime->setPrintHandler([weakSelf](const KJSRuntime::Ptr &, const QString &text) {
        auto self = weakSelf.lock();
        if (self && *self) (*self)->appendToConsole(text, KJSConsoleEntryViewController::Output);
    });
}

// Strings are shown as they are, other objects by their description. A nil object adds no entry;
// it is logged instead, unless output is being captured.
void KJSConsoleController::appendObjectToConsole(const ns::Id &object, unsigned type) {
    if (object.isNil()) {
        if (!capturing_) {
            ns::log(QStringLiteral("%1 (%2:%3)")
                        .arg(QString::fromLatin1(Q_FUNC_INFO), QStringLiteral(__FILE__))
                        .arg(__LINE__));
            ns::log(QStringLiteral("Missing string for appendToConsole:"));
        }
        return;
    }
    appendToConsole(object.isString() ? object.value().toString() : ns::ObjectRuntime::description(object),
                    type);
}

// May be called off the main thread: the block carries its own copies of the text and type and
// finds the console through the weak cell. Echo is on, so the text also goes to standard output
// when that is not captured.
void KJSConsoleController::appendToConsole(const QString &text, unsigned type) {
    // The type is checked on the caller's thread, so a wrong one raises where it was passed.
    KJSConsoleEntryViewController::markerForType(type);
    std::weak_ptr<KJSConsoleController *> weakSelf = self_;
    KJSDispatchSyncOnMainThread([weakSelf, text, type] {
        auto self = weakSelf.lock();
        if (self && *self) (*self)->appendOnMainThread(text, type, true);
    });
}

// Echo is off here, unlike in appendToConsole, so the line is not written to standard output again
// by the console. The entry is added before the window pops out, so it is already there when the
// list appears.
void KJSConsoleController::appendLogLine(const QString &text, bool showWindow) {
    std::weak_ptr<KJSConsoleController *> weakSelf = self_;
    KJSDispatchSyncOnMainThread([weakSelf, text, showWindow] {
        auto self = weakSelf.lock();
        if (!self || !*self) return;
        (*self)->appendOnMainThread(text, KJSConsoleEntryViewController::Output, false);
        if (showWindow) (*self)->popOutWindow();
    });
}

// Must run on the main thread, as it changes entries_ and the widgets without a lock.
void KJSConsoleController::appendOnMainThread(const QString &text, unsigned type, bool echo) {
    // During a capture standard output is the console's own pipe, so an echo would come back
    // through the reader.
    if (echo && !capturing_) KJSWriteStandardOutput(text);
    // This has to come before push_back: awakeFromNib clears entries_ and creates model_, so an
    // entry stored before the window is set up would be lost.
    window();
    entries_.push_back(std::make_unique<KJSConsoleEntryViewController>(type, text));
    model_->appended();
    if (outputTableView_->isVisible()) scrollToBottomSoon();
    // An error brings the window to the front even if it was hidden. Only Output entries are
    // reported to the delegate; input, notices and errors are not.
    if (type == KJSConsoleEntryViewController::Error) {
        QWidget *w = window();
        w->show();
        w->raise();
        w->activateWindow();
    } else if (type == KJSConsoleEntryViewController::Output) {
        if (auto delegate = consoleDelegate_.lock()) delegate->consoleControllerDidWriteToConsole(this, text);
    }
}

void KJSConsoleController::clear() {
    KJSDispatchSyncOnMainThread([this] { clearConsole(nullptr); });
}

void KJSConsoleController::clearConsole(QObject *) {
    entries_.clear();
    // There is no model until awakeFromNib has run. With a hidden list this reset does nothing,
    // and the one at the next Show catches up.
    if (model_) model_->reset();
}

// Writes each entry as marker, space and text, so an entry of several lines has its marker on the
// first line only. The text is gathered before the notice is appended, which keeps the notice out
// of the copy.
void KJSConsoleController::copyConsole(QObject *) {
    QString text;
    for (const auto &entry : entries_)
        text += QStringLiteral("%1 %2\n").arg(entry->marker(), entry->messageString());
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    pasteboard.clearContents();
    pasteboard.setString(text, plainTextType);
    appendToConsole(tr("Copied to clipboard!"), KJSConsoleEntryViewController::Notice);
}

// Only posts the request. The console keeps its present runtime until setupHandlersForRuntime is
// given another.
void KJSConsoleController::reloadInterpreter(QObject *) {
    ns::NotificationCenter::defaultCenter().postNotificationName(
        KJSConsoleControllerIsRequestingInterpreterReloadNotification);
}

void KJSConsoleController::showHelpAction(QObject *) {
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    const QStringList lines = {
        tr("Enter '/clear' to clear the console."),
        tr("Enter '/copy' to copy the console to the clipboard."),
        tr("Enter '/reload' ask %1 to restart the JavaScript interpreter.").arg(name),
        tr("Enter '/help' to see this message."),
        tr("Enter any other JavaScript command if there's a runtime connected."),
    };
    for (const QString &line : lines)
        appendToConsole(line, KJSConsoleEntryViewController::Notice);
}

void KJSConsoleController::showConsolePopupAction(QObject *) {
    if (!menu_) return;
    menu_->popup(QCursor::pos());
}

void KJSConsoleController::evaluateTextFieldAction(QObject *) {
    window();
    const QString line = consoleInputField_->text();
    if (line.isEmpty()) return;
    if (line.startsWith(QLatin1Char('/'))) {
        // /clear, /copy and /help must match exactly, so "/clear x" is an unknown command, while
        // "/reload now" still reloads. The blank in "/defaults " is part of the match, so
        // "/defaults" alone is unknown too.
        if (line == QLatin1String("/clear")) {
            clearConsole(nullptr);
        } else if (line == QLatin1String("/copy")) {
            copyConsole(nullptr);
        } else if (line == QLatin1String("/help")) {
            showHelpAction(nullptr);
        } else if (line.startsWith(QLatin1String("/defaults "))) {
            parseAndSetDefaultsValue(line);
        } else if (line.startsWith(QLatin1String("/reload"))) {
            reloadInterpreter(nullptr);
        } else {
            appendToConsole(tr("Unknown command: “%1”").arg(line), KJSConsoleEntryViewController::Error);
        }
        consoleInputField_->setStringValue(QString());
        return;
    }
    KJSRuntime::Ptr runtime = lastRuntime_.lock();
    // The locked pointer keeps the runtime alive during the evaluation. With no runtime the method
    // returns without emptying the field, so the line can be entered again once one is connected.
    if (!runtime) {
        appendToConsole(tr("Missing runtime."), KJSConsoleEntryViewController::Error);
        return;
    }
    // Added before the evaluation, so that whatever the script prints stands below its line.
    // consoleDidKepressUp later finds the line by this type.
    appendToConsole(line, KJSConsoleEntryViewController::Input);
    KJSValuePtr result = runtime->evaluateScript(line);
    if (result) {
        ns::Id object;
        bool shown = false;
        // The value is examined and converted on the runtime's queue. The block writes to locals
        // by reference, so this relies on dispatchOnQueue returning only after the block has run.
        runtime->dispatchOnQueue([&] {
            // Null and undefined are not shown: "var a = 1" evaluates to undefined and leaves just
            // its input entry.
            if (result->isNull() || result->isUndefined()) return;
            shown = true;
            object = result->toObject();
        });
        if (shown) appendToConsole(ns::ObjectRuntime::description(object));
    }
    consoleInputField_->setStringValue(QString());
}

// Splits at each single blank, so "/defaults write k v" gives four parts, with the command in
// parts[1], the key in parts[2] and the value in parts[3]. Later parts are ignored, so a value
// cannot contain a blank. Reading needs only three parts.
void KJSConsoleController::parseAndSetDefaultsValue(const QString &line) {
    const QStringList parts = line.split(QLatin1Char(' '));
    if (parts.size() < 3) {
        appendToConsole(tr("Wrong number of entries for defaults action (I'll need at least 3)."),
                        KJSConsoleEntryViewController::Error);
        return;
    }
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const QString &command = parts[1];
    const QString &key = parts[2];
    if (command == QLatin1String("write")) {
        if (parts.size() < 4) {
            appendToConsole(tr("Wrong number of entries for defaults write (I'll need at least 4)."),
                            KJSConsoleEntryViewController::Error);
            return;
        }
        // The value is passed on as text, with no conversion to a number or a boolean here.
        defaults.setObject(parts[3], key);
        appendToConsole(tr("'%1' is now set to '%2'").arg(key, parts[3]),
                        KJSConsoleEntryViewController::Notice);
    } else if (command == QLatin1String("read")) {
        const QVariant value = defaults.objectForKey(key);
        const QString shown = value.isValid() ? ns::ObjectRuntime::description(ns::Id::fromValue(value))
                                              : QStringLiteral("(null)");
        appendToConsole(QStringLiteral("%1 = '%2'").arg(key, shown), KJSConsoleEntryViewController::Notice);
    } else {
        appendToConsole(tr("Unknown defaults command: '%1'. Use only 'write' or 'read'").arg(command),
                        KJSConsoleEntryViewController::Error);
    }
}

void KJSConsoleController::scrollToBottomSoon() {
    // Scrolling lays every row out at once: once per pass of the event loop, not once per entry (which
    // made a long output quadratic), and a hidden list only when it is shown.
    if (scrollScheduled_ || !outputTableView_) return;
    // The flag stays set until the timer fires, so a hundred entries added in one pass share a
    // single scroll.
    scrollScheduled_ = true;
    // The list is the timer's context object, so the call is dropped if the list is deleted first.
    // Visibility is tested again because the list may have been hidden in the meantime.
    QTimer::singleShot(0, outputTableView_, [this] {
        scrollScheduled_ = false;
        if (outputTableView_ && outputTableView_->isVisible()) outputTableView_->scrollToBottom();
    });
}

// Show and Hide are taken from the window that holds the list, and the events still go on to the
// base class, whose answer decides whether they are stopped.
bool KJSConsoleController::eventFilter(QObject *watched, QEvent *event) {
    if (outputTableView_ && watched == outputTableView_->window()) {
        if (event->type() == QEvent::Show) {
            // Listening comes before the scroll, so the list has received the entries it missed
            // while hidden when it moves to the end.
            if (model_) model_->setListening(true);
            scrollToBottomSoon();
        } else if (event->type() == QEvent::Hide && model_) {
            model_->setListening(false);
        }
    }
    return ns::WindowController::eventFilter(watched, event);
}

void KJSConsoleController::popOutWindow() {
    QWidget *w = window();
    // A window that is already visible is left alone, so repeated log lines do not keep taking the
    // focus.
    if (w->isVisible()) return;
    w->show();
    w->raise();
    w->activateWindow();
    consoleInputField_->setFocus();
}

// Searches back from the newest entry for the last evaluated line. The search starts at the end
// each time, so a second key press finds the same line. Slash commands are not recalled, since
// evaluateTextFieldAction adds no Input entry for them; with nothing found the field keeps its
// text.
void KJSConsoleController::consoleDidKepressUp(KJSConsoleInputField *field) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if ((*it)->messageType() != KJSConsoleEntryViewController::Input) continue;
        field->setStringValue((*it)->messageString());
        field->setCursorPosition(int(field->text().size()));
        return;
    }
}

void KJSConsoleController::redirectSTDERRAndSTDOUTToConsole() {
    if (capturing_) return;
    if (pipe(stdEOOutputPipe_) != 0) {
        ns::log(QStringLiteral("Could not make the pipe for the console: %1")
                    .arg(QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    stdEOReadHandle_ = stdEOOutputPipe_[0];
    // What is buffered so far belongs to the old targets and has to be written before dup2
    // switches the descriptors.
    fflush(stdout);
    fflush(stderr);
    // The duplicates keep the old targets open, so that the destructor can put them back.
    savedStdout_ = dup(STDOUT_FILENO);
    savedStderr_ = dup(STDERR_FILENO);
    dup2(stdEOOutputPipe_[1], STDOUT_FILENO);
    dup2(stdEOOutputPipe_[1], STDERR_FILENO);
    capturing_ = true;
    std::weak_ptr<KJSConsoleController *> weakSelf = self_;
    const int readEnd = stdEOReadHandle_;
    // The thread uses only its copies of the read end and the weak cell, and touches no member of
    // the console.
    reader_ = std::thread([weakSelf, readEnd] {
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(readEnd, buffer, sizeof buffer);
            // A read interrupted by a signal is tried again. A count of 0 means the write end is
            // closed everywhere; that or another error ends the thread.
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            QString text = QString::fromUtf8(buffer, qsizetype(count));
            // One read can hold several lines. Only the breaks at both ends are removed, so
            // "\na\nb\n" becomes "a\nb".
            while (text.startsWith(QLatin1Char('\n')) || text.startsWith(QLatin1Char('\r')))
                text.remove(0, 1);
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            // Posted without waiting: if the reader waited for the main thread while the
            // destructor was joining it there, neither could go on.
            ns::dispatchAsyncMain([weakSelf, text] {
                auto self = weakSelf.lock();
                if (self && *self) (*self)->print(text);
            });
        }
    });
}

void kjsShowConsole() {
    KJSConsoleController *console = KJSConsoleController::sharedConsoleController();
    console->showWindow();
    if (console->consoleInputField()) console->consoleInputField()->setFocus();
}

void KJSInstallConsoleAsLogHandler() {
    // The shared console is looked up inside the handler, so installing the handler does not
    // create it; the first log line does, if nothing else has.
    GVSetLogConsoleHandler([](const QString &text, bool showWindow) {
        KJSConsoleController::sharedConsoleController()->appendLogLine(text, showWindow);
    });
}
