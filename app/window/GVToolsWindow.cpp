/*
 * Builds the floating tool palette window, a translucent panel with a drawn background and a small
 * title, and takes in the tool buttons through setToolButtons, with focus refused throughout so
 * that the palette does not take the keyboard from the canvas.
 */
#include "window/GVToolsWindow.h"

#include "window/GVToolsWindowBackground.h"

#include <QLabel>

GVToolsWindow::GVToolsWindow(const QRect &contentRect, QWidget *parent) : GVFloatingPanel(parent) {
    setObjectName(QStringLiteral("GVToolsWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(contentRect);
    auto *background = new GVToolsWindowBackground(this);
    background->setObjectName(QStringLiteral("toolsWindowBackground"));
    background->setDrawButtonSeparators(true);
    background->setGeometry(rect());
    background->setFollowsParentSize(true);
    ibTextTitleField_ = new QLabel(this);
    ibTextTitleField_->setObjectName(QStringLiteral("ibTextTitleField"));
    ibTextTitleField_->setAlignment(Qt::AlignCenter);
    QFont font = ibTextTitleField_->font();
    font.setPointSizeF(11);
    ibTextTitleField_->setFont(font);
    ibTextTitleField_->setGeometry(0, 3, contentRect.width(), 14);
}

void GVToolsWindow::setToolButtons(QWidget *buttons) {
    toolButtons_ = buttons;
    // Passing null clears only the pointer; buttons set earlier stay in the window.
    if (!buttons) return;
    buttons->setParent(this);
    buttons->move(2, 20);
    buttons->setFocusPolicy(Qt::NoFocus);
    // Only the children present now are changed, so buttons must be complete before they are
    // handed over.
    for (QWidget *child : buttons->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    buttons->show();
}
