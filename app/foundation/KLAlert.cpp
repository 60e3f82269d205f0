/*
 * Runs an alert and turns the chosen button into a response code. runModal tries the installed
 * responder first, then the windowless offscreen answer, and only then builds a message box. All
 * three routes use the same title list, so a code is 1000 plus the button's position in it. The
 * responder is shared by all alerts.
 */
#include "foundation/KLAlert.h"

#include "foundation/KLLocalizedString.h"
#include "ns/Log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace {
KLAlert::Responder &automaticResponder() {
    static KLAlert::Responder responder;
    return responder;
}
} // namespace

KLAlert::Responder KLAlert::setAutomaticResponder(Responder responder) {
    return std::exchange(automaticResponder(), std::move(responder));
}

int KLAlert::runModal() {
    // Working on a copy keeps the substituted "OK" out of the alert's own button list.
    QStringList titles = buttonTitles_;
    if (titles.isEmpty()) titles.append(KLLocalizedString("OK"));

    if (const Responder &responder = automaticResponder()) {
        const Response response = responder(
            Request{messageText_, informativeText_, titles, showsSuppressionButton_, accessoryView_});
        // A responder's check box state counts only when the alert actually offers the check box.
        suppressed_ = showsSuppressionButton_ && response.suppressionButtonState;
        return response.modalResponse;
    }

    const QString cancel = KLLocalizedString("Cancel");
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Nobody can answer a window here (headless runs): answer Cancel when offered, else the
        // default button, rather than wait for ever.
        ns::log(QStringLiteral("Alert answered without a window (offscreen): %1").arg(messageText_));
        // With the titles "Save", "Don't Save" and "Cancel", the index is 2 and the answer 1002.
        const qsizetype cancelIndex = titles.indexOf(cancel);
        return FirstButtonReturn + int(cancelIndex >= 0 ? cancelIndex : 0);
    }

    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), messageText_,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setInformativeText(informativeText_);
    // Plain text keeps markup characters in a message from being interpreted as formatting.
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton *> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        // Position is tested before title, so the first button gets the accept role even if it is
        // titled "Cancel".
        const QMessageBox::ButtonRole role = i == 0                ? QMessageBox::AcceptRole
                                             : titles[i] == cancel ? QMessageBox::RejectRole
                                                                   : QMessageBox::ActionRole;
        QPushButton *button = box.addButton(titles[i], role);
        if (i == 0) box.setDefaultButton(button);
        if (role == QMessageBox::RejectRole) box.setEscapeButton(button);
        buttons.push_back(button);
    }
    QCheckBox *suppression = nullptr;
    if (showsSuppressionButton_) {
        suppression = new QCheckBox(KLLocalizedString("Do not show this message again"));
        // The message box takes ownership of the check box.
        box.setCheckBox(suppression);
    }
    // The QPointer becomes null if the widget has been destroyed, and the layout step is then
    // skipped.
    if (accessoryView_) {
        // Below the texts and above the buttons: the button row moves down one row.
        auto *grid = qobject_cast<QGridLayout *>(box.layout());
        auto *buttonBox = box.findChild<QDialogButtonBox *>();
        if (grid && buttonBox) {
            const int index = grid->indexOf(buttonBox);
            int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            grid->removeWidget(buttonBox);
            // The widget takes the button box's old row, starting at column 1. With the buttons in
            // row 3, it goes to row 3 and they go to row 4.
            grid->addWidget(accessoryView_, row, 1, 1, std::max(1, grid->columnCount() - 1));
            grid->addWidget(buttonBox, row + 1, column, rowSpan, columnSpan);
        }
        accessoryView_->show();
    }
    box.exec();
    if (accessoryView_) {
        accessoryView_->hide();
        // Inserting the widget made it a child of the box. Without this step, the box's destructor
        // would delete the caller's widget.
        accessoryView_->setParent(nullptr);
    }
    // The state must be read while the box, and with it the check box, still exists.
    suppressed_ = suppression && suppression->isChecked();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return FirstButtonReturn + int(i);
    return AbortResponse;
}
