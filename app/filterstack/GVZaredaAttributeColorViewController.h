#pragma once

#include "filterstack/GVZaredaAttributeViewController.h"
#include "filterstack/GVZaredaColorWell.h"

#include <QCheckBox>
#include <QPointer>
#include <QToolButton>

class QMouseEvent;

// The colour row: a colour well showing the input's colour and, on the row that is paired with
// another colour input of the same filter, a button that exchanges the two colours. A click on the
// well opens the program's colour picker, Ctrl-click the shared colour panel (the other way round with
// "useSystemColorPicker"); each colour committed is one change through the layer. Main thread.
class GVZaredaAttributeColorViewController : public GVZaredaAttributeViewController,
                                             public GVZaredaColorWellDelegate {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    ~GVZaredaAttributeColorViewController() override;
    QString className() const override { return QStringLiteral("GVZaredaAttributeColorViewController"); }
    void loadView() override;
    void cleanup() override;

    GVZaredaColorWell *colorWell() const { return colorWell_; }
    QToolButton *swapColorsButton() const { return swapColorsButton_; }
    GVZaredaAttributeColorViewController *swapBuddy() const { return swapBuddy_; }

    // Writes the well's colour, in the document's colour space when it has an RGB one.
    Q_INVOKABLE void colorDidChange(QObject *sender = nullptr);
    // Shows the swap button when there is another colour row to exchange with (none hides it).
    void setupSwapBuddy(GVZaredaAttributeColorViewController *buddy);
    // Exchanges the colours of the two wells and writes both (two changes).
    Q_INVOKABLE void swapColorsWithBuddy(QObject *sender = nullptr);

    // ---- GVZaredaColorWellDelegate ----
    bool zaredaColorWell(GVZaredaColorWell *well, QMouseEvent *event) override;

    // Whether a press with these modifiers uses the shared colour panel rather than the picker.
    static bool pressUsesColorPanel(Qt::KeyboardModifiers modifiers);

private:
    void show(const QVariant &value);

    QPointer<GVZaredaColorWell> colorWell_;
    QPointer<QToolButton> swapColorsButton_;
    QPointer<GVZaredaAttributeColorViewController> swapBuddy_;
};

// The switch row of a boolean input: a check box titled with the input's name; it writes 1 or 0.
class GVZaredaAttributeBooleanViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override { return QStringLiteral("GVZaredaAttributeBooleanViewController"); }
    void loadView() override;
    QCheckBox *checkbox() const { return checkbox_; }
    Q_INVOKABLE void checkboxDidChange(QObject *sender = nullptr);

private:
    QPointer<QCheckBox> checkbox_;
};

// Registers the colour and switch rows by class name.
void GVRegisterZaredaColorAndSwitchClasses();
