#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>

class GVDocument;
class KLPaletteNumberTextField;
class QHBoxLayout;
class GVToolPaletteController;

// What the sheets of this folder share: the window a document's sheets sit on (its window
// controller's window; null for a document without a window), the tool palette of that window, and
// the grouped pixel text "%ld × %ld px, %@ pixels" (the product grouped in the user's locale).
QWidget *GVWindowForSheet(GVDocument &document);
GVToolPaletteController *GVPaletteControllerForDocument(GVDocument &document);
QString GVPixelSizeText(qint64 width, qint64 height);
// The size unit to show for a stored ruler unit: 0, 1 and 2 as they are, anything else pixels.
unsigned long GVSupportedSizeUnit(qint64 storedUnit);
// Shows a sheet controller's window on the document's window (as a window of its own when the document
// has none) and keeps the controller in the open-object list. While the controller lives and `isOpen`
// answers true, the sheet ended from outside or the document closing runs `cancel`; with `closeOnQuit`
// the program's quit closes the sheet too.
void GVBeginDocumentSheet(QObject *controller, QWidget *window, GVDocument &document,
                          std::function<bool()> isOpen, std::function<void()> cancel,
                          bool closeOnQuit = true);

// A width or height field of the size sheets: fractions (three digits, from 0.01, in quarter steps)
// for lengths, whole numbers from 1 otherwise.
void GVSetSizeFieldTakesFractions(KLPaletteNumberTextField *field, bool fractions);

// The row of a sheet's buttons: the cancel button then the default button, both at the right.
QHBoxLayout *GVSheetButtonRow(QWidget *cancelButton, QWidget *defaultButton);

// The window of a sheet: Escape and the window's close run `onCancel` (when set) instead of closing
// it behind the owner's back. Return presses the default button wherever the focus is: the other
// push buttons (pop-up buttons, colour wells) never become the default by taking the focus, and a
// text field ends its editing first and then lets the key through.
class GVSheetWindow : public QDialog {
public:
    explicit GVSheetWindow(const QString &name, QWidget *parent = nullptr) : QDialog(parent) {
        setObjectName(name);
    }
    std::function<void()> onCancel;
    void reject() override {
        if (onCancel)
            onCancel();
        else
            QDialog::reject();
    }

protected:
    void showEvent(QShowEvent *event) override;
};
