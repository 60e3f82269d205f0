/*
 * Builds a palette window from a title label, a stretching content area and a size grip, and
 * answers Escape and Ctrl-Delete for the widgets inside it. Key presses aimed at child widgets
 * arrive through an application-wide event filter, those aimed at the window itself through
 * event(); both go to one handler, whose true result ends the delivery. Deleting layers and
 * refreshing the cursors are left to callbacks, and one that is not set is skipped.
 */
#include "window/GVInspectorWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSizeGrip>
#include <QTextEdit>
#include <QVBoxLayout>

GVInspectorWindow::GVInspectorWindow(QWidget *parent) : GVFloatingPanel(parent) {
    setObjectName(QStringLiteral("GVInspectorWindow"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    ibTextTitleField_ = new QLabel(this);
    ibTextTitleField_->setObjectName(QStringLiteral("ibTextTitleField"));
    ibTextTitleField_->setAlignment(Qt::AlignCenter);
    QFont font = ibTextTitleField_->font();
    font.setPointSizeF(11);
    font.setBold(true);
    ibTextTitleField_->setFont(font);
    layout->addWidget(ibTextTitleField_);
    contentView_ = new QWidget(this);
    contentView_->setObjectName(QStringLiteral("inspectorContentView"));
    auto *contentLayout = new QVBoxLayout(contentView_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentView_, 1);
    grip_ = new QSizeGrip(this);
    layout->addWidget(grip_, 0, Qt::AlignBottom | Qt::AlignRight);
    // Keys of the children pass here first.
    qApp->installEventFilter(this);
}

// Escape: a text being edited ends its editing; otherwise nothing (the window stays).
void GVInspectorWindow::cancelOperation() {
    QWidget *focus = QApplication::focusWidget();
    // The focus may be in another window, whose text edit must keep it.
    if (!focus || focus->window() != this) return;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus))
        focus->clearFocus();
}

bool GVInspectorWindow::handleKey(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelOperation();
        return true;
    }
    // Delete on the numeric keypad carries the keypad modifier, which is masked off so that it
    // matches like the main key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier &&
        (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        QWidget *focus = QApplication::focusWidget();
        // The parent is tested too, because the focus may be on a direct child of an item view. A
        // focused text field elsewhere fails the test and keeps its own Ctrl-Delete.
        if (!focus || focus == this || qobject_cast<QAbstractItemView *>(focus) ||
            qobject_cast<QAbstractItemView *>(focus->parentWidget())) {
            if (removeSelectedLayers) removeSelectedLayers();
            return true;
        }
    }
    return false;
}

bool GVInspectorWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The window's own keys are left to event(), or an unhandled one would pass through the
        // handler twice.
        if (widget && widget != this && widget->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // Taken keys are not shortcuts elsewhere.
                return false;
            }
            return handleKey(key);
        }
    }
    return false;
}

bool GVInspectorWindow::event(QEvent *event) {
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event))) return true;
    if (event->type() == QEvent::MouseMove && updateCanvasCursors) {
        if (QApplication::overrideCursor() || cursor().shape() != Qt::ArrowCursor) updateCanvasCursors();
    }
    return GVFloatingPanel::event(event);
}
