#include "dialogs/GVDialogSupport.h"

#include "document/GVDocument.h"
#include "foundation/GVOpenObjects.h"
#include "ns/NotificationCenter.h"
#include "ns/Sheet.h"
#include "window/GVWindowController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

QWidget *GVWindowForSheet(GVDocument &document) {
    auto controller = std::dynamic_pointer_cast<ns::WindowController>(document.windowController());
    return controller ? controller->window() : nullptr;
}

GVToolPaletteController *GVPaletteControllerForDocument(GVDocument &document) {
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document.windowController());
    return controller ? controller->paletteController() : nullptr;
}

QString GVPixelSizeText(qint64 width, qint64 height) {
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("%1 × %2 px, %3 pixels")
        .arg(width)
        .arg(height)
        .arg(locale.toString(width * height));
}

unsigned long GVSupportedSizeUnit(qint64 storedUnit) {
    return storedUnit >= 0 && storedUnit <= 2 ? static_cast<unsigned long>(storedUnit) : 0;
}

void GVBeginDocumentSheet(QObject *controller, QWidget *window, GVDocument &document,
                          std::function<bool()> isOpen, std::function<void()> cancel, bool closeOnQuit) {
    GVAddOpenObject(controller);
    QPointer<QObject> guarded(controller);
    auto cancelIfOpen = [guarded, isOpen = std::move(isOpen), cancel = std::move(cancel)] {
        if (guarded && isOpen()) cancel();
    };
    if (QWidget *parent = GVWindowForSheet(document)) {
        ns::beginSheet(parent, window, [cancelIfOpen](int code) {
            // Ended from outside (the document went): the sheet ends as cancelled.
            if (code == ns::ModalResponseAbort) cancelIfOpen();
        });
    } else {
        window->show();
    }
    if (closeOnQuit) document.addAutoCloseSheetOnQuit(window);
    ns::NotificationCenter::defaultCenter().addObserver(
        controller, GVDocumentWillCloseNotification, &document,
        [cancelIfOpen](const ns::Notification &) { cancelIfOpen(); });
}

QHBoxLayout *GVSheetButtonRow(QWidget *cancelButton, QWidget *defaultButton) {
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(defaultButton);
    return buttons;
}

void GVSetSizeFieldTakesFractions(KLPaletteNumberTextField *field, bool fractions) {
    auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(field->formatter());
    formatter->setAllowsFloats(fractions);
    formatter->setMaximumFractionDigits(fractions ? 3 : 0);
    formatter->setMinimum(fractions ? 0.01 : 1.0);
    field->stepSizeMultiplier = fractions ? 0.25 : 1;
    field->minFloat = fractions ? 0.01 : 1;
}

void GVSheetWindow::showEvent(QShowEvent *event) {
    for (QPushButton *button : findChildren<QPushButton *>())
        if (!button->isDefault()) button->setAutoDefault(false);
    QDialog::showEvent(event);
}
