/*
 * Keeps one QFontDialog behind a singleton; the QPointer to it turns null if the dialog is
 * destroyed elsewhere, so showing, hiding and reading the font check it first.
 */
#include "ns/FontPanel.h"

#include <QFontDialog>

namespace ns {

namespace {
FontPanel *sharedPanel = nullptr;
}

FontPanel *FontPanel::sharedFontPanel() {
    if (!sharedPanel) sharedPanel = new FontPanel;
    return sharedPanel;
}

// Answers without building anything, so a caller need not create a dialog just to learn that none
// is showing.
bool FontPanel::sharedFontPanelExists() {
    return sharedPanel != nullptr;
}

FontPanel::FontPanel() {
    dialog_ = new QFontDialog;
    dialog_->setOption(QFontDialog::NoButtons, true);
    dialog_->setModal(false);
}

FontPanel::~FontPanel() {
    delete dialog_;
}

bool FontPanel::isVisible() const {
    return dialog_ && dialog_->isVisible();
}

void FontPanel::orderFront() {
    if (!dialog_) return;
    dialog_->show();
    dialog_->raise();
}

void FontPanel::orderOut() {
    if (dialog_) dialog_->hide();
}

QFont FontPanel::panelFont() const {
    return dialog_ ? dialog_->currentFont() : QFont();
}

QWidget *FontPanel::window() const {
    return dialog_;
}

} // namespace ns
