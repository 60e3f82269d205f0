// The command bar's window: a frameless tool window with the search field on top, the selected
// entry's title and preview below it, and the result list. It searches at every edit, moves the
// selection with the arrows, runs the selection with Return for the responder it was opened for and
// closes with Escape or when another window becomes active. Heights 283 with results and 59 with the
// field alone; the top edge stays where it is when the height changes. Main thread.
#include "ns/Animation.h"
#include "ns/Window.h"
#include "shell/KLABController.h"
#include "shell/KLABTableView.h"
#include "shell/KLABTextView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {

// Shows the controller's current results as title and shortcut columns. It keeps no copy, so
// reload must follow each change of the results, or the view works with an old row count.
class KLABResultsModel : public QAbstractTableModel {
public:
    explicit KLABResultsModel(KLABController *controller)
        : QAbstractTableModel(controller), controller_(controller) {}

    int rowCount(const QModelIndex &parent = {}) const override {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : int(controller_->currentResults().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 1 ? QStringLiteral("shortcut") : QStringLiteral("title");
        return {};
    }
    QVariant data(const QModelIndex &index, int role) const override {
        const auto &results = controller_->currentResults();
        // The row is tested against the results as they are now, because they are replaced shortly
        // before the model is reset and an older index may still be asked for in between.
        if (!index.isValid() || index.row() < 0 || index.row() >= results.size()) return {};
        const KLABActionEntryPtr &entry = results.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 1 ? entry->shortcutText() : entry->title();
        case Qt::ForegroundRole: {
            const QPalette palette = QApplication::palette();
            // The entry is validated whenever the view asks for the colour and nothing is
            // remembered, so a validate handler can run often and should be quick.
            return controller_->rowIsGreyed(index.row()) ? palette.color(QPalette::Disabled, QPalette::Text)
                                                         : palette.color(QPalette::Active, QPalette::Text);
        }
        case Qt::TextAlignmentRole:
            return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    // The results have already changed when this is called. The reset makes the view drop its old
    // indexes and selection, so the caller must select a row again.
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    KLABController *controller_;
};

// The bar's window: lays its parts out at fixed places from the top, so that the shrunk height shows
// the search field alone; tells the controller when it stops being the active window.
class KLABWindow : public QWidget {
public:
    std::function<void()> didResignKey;

    KLABWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("KLABController"));
        setWindowTitle(QStringLiteral("Command Bar"));
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }

protected:
    bool event(QEvent *event) override {
        // A deactivation that arrives when the window is already hidden is ignored, so closing the
        // bar does not start a second close.
        if (event->type() == QEvent::WindowDeactivate && isVisible() && didResignKey) didResignKey();
        return QWidget::event(event);
    }
};

constexpr int margin = 8;
// 59 less a margin of 8 above and below leaves 43, so the field fills the shrunk window.
constexpr int fieldHeight = KLABController::shrunkHeight - 2 * margin;

} // namespace

bool KLABController::rowIsGreyed(int row) const {
    // A row outside the results counts as not greyed.
    if (row < 0 || row >= currentResults_.size()) return false;
    return !validateEntry(currentResults_.at(row), actionResponder_);
}

void KLABController::loadWindow() {
    // The window is built once and then only hidden and shown again, so its text and selection
    // outlast a close.
    if (window_) return;
    auto *window = new KLABWindow;
    window->didResignKey = [this] { windowDidResignKey(); };
    window_ = window;
    window->resize(barWidth, expandedHeight);

    searchTextView_ = new KLABTextView(window);
    searchTextView_->setGeometry(margin, margin, barWidth - 2 * margin, fieldHeight);
    // Return and Tab run the selected entry, and the arrows move the selection while the field
    // keeps the focus. True means the command is dealt with; false leaves it to the text view.
    searchTextView_->doCommandBySelector = [this](const QString &selector) {
        if (selector == QLatin1String("insertNewline:") || selector == QLatin1String("insertTab:") ||
            selector == QLatin1String("insertNewlineIgnoringFieldEditor:")) {
            openSelectedTerm();
            return true;
        }
        if (selector == QLatin1String("moveUp:")) {
            // A positive direction goes up, towards row 0.
            moveSelectionDirection(1);
            return true;
        }
        if (selector == QLatin1String("moveDown:")) {
            moveSelectionDirection(-1);
            return true;
        }
        if (selector == QLatin1String("cancelOperation:")) {
            cancelOperation();
            return true;
        }
        return false;
    };
    connect(searchTextView_->document(), &QTextDocument::contentsChanged, this,
            [this] { searchFieldDidChange(); });

    textLabel_ = new QLabel(window);
    textLabel_->setObjectName(QStringLiteral("textLabel"));
    // The parts below the field start past the shrunk height, so shrinking the window cuts them
    // off without hiding them one by one. With 59 the title takes 61 to 81, the preview 81 to 99,
    // and the table starts at 103; at the full height of 283 it is 283 - 103 - 8 = 172 high.
    textLabel_->setGeometry(margin + 4, shrunkHeight + 2, barWidth - 2 * margin - 8, 20);
    QFont bold = textLabel_->font();
    bold.setBold(true);
    textLabel_->setFont(bold);
    previewLabel_ = new QLabel(window);
    previewLabel_->setObjectName(QStringLiteral("previewLabel"));
    previewLabel_->setGeometry(margin + 4, shrunkHeight + 22, barWidth - 2 * margin - 8, 18);

    tableView_ = new KLABTableView(window);
    const int tableTop = shrunkHeight + 44;
    tableView_->setGeometry(margin, tableTop, barWidth - 2 * margin, expandedHeight - tableTop - margin);
    auto *model = new KLABResultsModel(this);
    tableView_->setModel(model);
    tableView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tableView_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one. When no row is selected the scrolling is skipped but
    // the labels are still brought up to date.
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (int row = tableView_->selectedRow(); row >= 0)
            tableView_->scrollTo(tableView_->model()->index(row, 0));
        matchSelectedTermToInfoLabel();
    });
    // A click (or double-click) on a row runs it.
    connect(tableView_, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // openSelectedTerm works on the selection, so the clicked row is selected first.
        tableView_->selectRow(index.row());
        openSelectedTerm();
    });
    // Losing key status: another window of the program (or another program) takes the focus. A tool
    // window without a parent counts as active whenever the program is, so its own deactivation event
    // never comes; the focus window tells.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        // The focus window is null when another program takes over, which also differs from the
        // bar's own window and closes it.
        if (window_ && window_->isVisible() && focused != window_->windowHandle()) windowDidResignKey();
    });
    searchTextView_->setFocus();
    // Built at full height so that the table could be laid out, then cut down to the field.
    shrinkToFit();
}

// The responder is stored first, because the search below fills rows whose greying is validated
// against it. The text of the last use stays, selected, so typing replaces it and Return can
// repeat it.
void KLABController::openWithResponder(QObject *responder, QWidget *forWindow, bool aboveAllElse) {
    actionResponder_ = responder;
    actionResponderWindow_ = forWindow;
    loadWindow();
    QPalette palette = searchTextView_->palette();
    palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::WindowText));
    searchTextView_->setPalette(palette);
    searchTextView_->selectAll();
    // Called by hand, since the text has not changed and no edit signal comes. It has to run
    // before the placing below: it may change the window's height, which the position is worked
    // out from.
    searchFieldDidChange();

    // Centred across the reference rectangle, high up: a sixth of the free height above the bar (the
    // lower gap is the free height over 1.2).
    const QRectF reference = forWindow ? ns::windowFrame(forWindow)
                                       : (QGuiApplication::primaryScreen()
                                              ? QRectF(QGuiApplication::primaryScreen()->availableGeometry())
                                              : QRectF());
    // On a 1920 x 1080 area at the origin, a bar 283 high leaves 797 free; the lower gap is
    // floor(797 / 1.2) = 664, so y = 1080 - 664 - 283 = 133, about a sixth of 797. With the field
    // alone, 59 high, the gap is 850 and y is 171.
    const double w = window_->width();
    const double h = window_->height();
    const double x = std::floor((reference.width() - w) * 0.5) + reference.x();
    const double lowerGap = std::floor((reference.height() - h) / 1.2);
    const double y = reference.y() + reference.height() - lowerGap - h;
    // Changing a window flag hides a widget, so this comes before show and is skipped when the
    // flag is already set. The flag then stays for later openings.
    if (aboveAllElse && !(window_->windowFlags() & Qt::WindowStaysOnTopHint))
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window_->move(int(x), int(y));
    window_->show();
    window_->raise();
    window_->activateWindow();
    searchTextView_->setFocus();
}

void KLABController::windowDidResignKey() {
    cancelOperation();
}

// Only hides the bar: the results, the selection and the responder stay, which
// openSelectedTermRevealing relies on. The animation is stopped first, so it does not go on
// resizing a hidden window.
void KLABController::cancelOperation() {
    if (growAnimation_) growAnimation_->stopAnimation();
    if (window_) window_->hide();
}

KLABActionEntryPtr KLABController::selectedEntry() const {
    if (!tableView_) return nullptr;
    const int row = tableView_->selectedRow();
    // The selected row may belong to earlier results while a new search is being put in place, so
    // it is tested against the present ones.
    if (row < 0 || row >= currentResults_.size()) return nullptr;
    return currentResults_.at(row);
}

void KLABController::searchFieldDidChange() {
    if (searchTextView_) showActionsForTerm(searchTextView_->toPlainText());
}

void KLABController::showActionsForTerm(const QString &text) {
    const QString term = text.trimmed();
    auto *model = tableView_ ? static_cast<KLABResultsModel *>(tableView_->model()) : nullptr;
    if (!term.isEmpty()) {
        // Grown in one step, not animated, so the list has its full height before rows are
        // selected and scrolled to.
        growToFit(false);
        currentResults_ = actionsForTerm(term);
        // Must come after the new results are stored and before the first row is selected, because
        // the reset clears the selection.
        if (model) model->reload();
        // The list allows no empty selection: the first row is selected after every search.
        if (tableView_ && !currentResults_.isEmpty()) tableView_->selectRow(0);
        // Fills the labels even if there is no table to report a new selection. When nothing
        // matches, the title label repeats the trimmed term.
        if (!currentResults_.isEmpty())
            matchSelectedTermToInfoLabel();
        else if (textLabel_)
            textLabel_->setText(term);
    } else {
        matchSelectedTermToInfoLabel();
        // With no results selectedEntry gives null, so Return on an empty field goes to the
        // unknown-entry delegate.
        currentResults_.clear();
        if (model) model->reload();
    }
}

// Besides filling the labels from the selection, or emptying them without one, this shrinks the
// bar when the field is empty.
void KLABController::matchSelectedTermToInfoLabel() {
    KLABActionEntryPtr entry = selectedEntry();
    if (textLabel_) textLabel_->setText(entry ? entry->title() : QString());
    if (previewLabel_) previewLabel_->setText(entry ? entry->previewText() : QString());
    shrinkIfEmpty();
}

void KLABController::moveSelectionDirection(int direction) {
    if (!tableView_) return;
    const int row = tableView_->selectedRow();
    // Stops at both ends and does not wrap: with five results, down on row 4 does nothing, nor
    // does up on row 0. When no row is selected the row is -1, so down selects row 0.
    if (direction > 0) {
        if (row > 0) tableView_->selectRow(row - 1);
    } else if (row + 1 < currentResults_.size()) {
        tableView_->selectRow(row + 1);
    }
}

void KLABController::shrinkIfEmpty() {
    // Looks at the untrimmed text, so a field holding only blanks keeps its height.
    if (searchTextView_ && searchTextView_->toPlainText().isEmpty()) shrinkToFit();
}

void KLABController::setWindowHeight(int height) {
    if (!window_) return;
    // The top edge stays: only the height changes.
    window_->resize(window_->width(), height);
}

void KLABController::shrinkToFit() {
    if (!window_ || window_->height() <= shrunkHeight) return;
    // Stopped before the resize, or the next animation step would make the window grow again.
    if (growAnimation_) growAnimation_->stopAnimation();
    setWindowHeight(shrunkHeight);
}

void KLABController::growToFit(bool animate) {
    if (!window_ || window_->height() >= expandedHeight) return;
    if (!animate) {
        setWindowHeight(expandedHeight);
        return;
    }
    const int from = window_->height();
    // Kept in a member so that it lives on after this method returns and so that closing or
    // shrinking can stop it.
    growAnimation_ = std::make_unique<ns::Animation>(0.15, ns::Animation::Curve::EaseOut);
    growAnimation_->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    // The starting height is captured by value, so steps do not add up: from 59 to 283, progress
    // 0.5 gives 59 + 112 = 171 and progress 1 gives exactly 283.
    growAnimation_->progressHandler = [this, from](float progress) {
        setWindowHeight(from + int(std::lround((expandedHeight - from) * progress)));
    };
    growAnimation_->startAnimation();
}

// Runs the selected entry, or offers the typed text to the delegate when there is none. The bar is
// hidden before the action, so windows the action opens do not compete with it; the shared pointer
// keeps the entry alive even if the action changes the results.
void KLABController::openSelectedTermRevealing(bool reveal) {
    if (KLABActionEntryPtr entry = selectedEntry()) {
        cancelOperation();
        QObject *responder = actionResponder_;
        const QUrl url = entry->openURL();
        // Without a URL there is nothing to reveal, so the entry then runs in the ordinary way.
        if (!reveal || url.isEmpty()) {
            invokeyEntry(entry, responder);
            return;
        }
        // The bar is already closed here, so an entry that fails validation just ends without an
        // effect.
        if (!validateEntry(entry, responder)) return;
        // Revealing: the action, then the file shown in the file manager instead of opened.
        if (KLABActionEntry::ActionBlock action = entry->actionBlock()) action(responder);
        // A hook, when set, takes the place of the D-Bus request.
        if (hooks().revealInFileManager) {
            hooks().revealInFileManager(url);
            return;
        }
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems expects URIs, not file paths, hence the URL's text.
        message << QStringList{url.toString()} << QString();
        // Asynchronous, so a slow file manager does not hold up the main thread. An answer missing
        // after 3000 ms counts as an error.
        auto *watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 3000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [url](QDBusPendingCallWatcher *call) {
            // When the file manager service is absent or fails, the containing folder is opened
            // instead: for "/a/b/c.png" that is "/a/b".
            if (call->isError())
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
            call->deleteLater();
        });
        return;
    }
    // The delegate gets the text as typed, not trimmed. The bar closes only if the delegate
    // handled it, otherwise it stays open for further typing.
    const QString text = searchTextView_ ? searchTextView_->toPlainText() : QString();
    if (unknownEntryDelegate_ && unknownEntryDelegate_->handleActionForUnknownTerm(*this, text))
        cancelOperation();
}
