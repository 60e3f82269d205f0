#include "shell/KLABTextView.h"

#include <QKeyEvent>

KLABTextView::KLABTextView(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("KLABTextView"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    setFrameShape(QFrame::NoFrame);
    QFont font = this->font();
    font.setBold(true);
    font.setPointSize(24);
    setFont(font);
}

QString KLABTextView::selectorForKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt+Return is the newline that ignores the field editor: it runs the selection too.
        return modifiers & Qt::AltModifier ? QStringLiteral("insertNewlineIgnoringFieldEditor:")
                                           : QStringLiteral("insertNewline:");
    case Qt::Key_Tab:
        return QStringLiteral("insertTab:");
    case Qt::Key_Up:
        return QStringLiteral("moveUp:");
    case Qt::Key_Down:
        return QStringLiteral("moveDown:");
    case Qt::Key_Escape:
        return QStringLiteral("cancelOperation:");
    default:
        return {};
    }
}

void KLABTextView::keyPressEvent(QKeyEvent *event) {
    const QString selector = selectorForKey(event->key(), event->modifiers());
    if (!selector.isEmpty() && doCommandBySelector && doCommandBySelector(selector)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
