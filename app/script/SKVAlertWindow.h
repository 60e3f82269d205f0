#pragma once

#include "foundation/KLAlert.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <mutex>
#include <vector>

class QLineEdit;

// One view a script added to an alert: a label, a text field or a widget of its own. Scripts read and
// set a text field's text through `stringValue` / `setStringValue`; for other views they are empty.
// The widget belongs to the alert window's container (or holder) and ends with it.
class SKVAlertView {
public:
    explicit SKVAlertView(QWidget *widget) : widget_(widget) {}
    QWidget *widget() const { return widget_; }
    QLineEdit *lineEdit() const;
    QString stringValue() const;
    void setStringValue(const QString &text);

private:
    QPointer<QWidget> widget_;
};

// A modal alert that scripts build: the alert's texts and buttons, plus labels, text fields and views
// stacked in one 300-point column under the message, the first added at the top with 8 points
// between views. `runModal` answers the alert's response (1000 for the first button added, 1001 for
// the second and so on). Made by scripts through the class registry; main thread.
class SKVAlertWindow {
public:
    SKVAlertWindow();
    ~SKVAlertWindow();
    SKVAlertWindow(const SKVAlertWindow &) = delete;
    SKVAlertWindow &operator=(const SKVAlertWindow &) = delete;

    KLAlert &alert() { return alert_; }
    void setMessageText(const QString &text) { alert_.setMessageText(text); }
    QString messageText() const { return alert_.messageText(); }
    void setInformativeText(const QString &text) { alert_.setInformativeText(text); }
    QString informativeText() const { return alert_.informativeText(); }
    void setShowsSuppressionButton(bool shows) { alert_.setShowsSuppressionButton(shows); }
    bool showsSuppressionButton() const { return alert_.showsSuppressionButton(); }
    // A widget set directly; `layout` replaces it when views were added.
    void setAccessoryView(QWidget *view) { alert_.setAccessoryView(view); }
    QWidget *accessoryView() const { return alert_.accessoryView(); }
    // The title of the new button (our alert's buttons are titles); the first is the default.
    QString addButtonWithTitle(const QString &title);
    QStringList buttons() const { return alert_.buttonTitles(); }

    // Appends a view (taken over by the window).
    std::shared_ptr<SKVAlertView> addAccessoryView(QWidget *view);
    // A read-only, selectable label without frame or background, 300 × 16.
    std::shared_ptr<SKVAlertView> addTextLabelWithValue(const QString &text = {});
    // An editable text field, 300 × 24.
    std::shared_ptr<SKVAlertView> addTextFieldWithValue(const QString &text = {});
    // The view added at `index` (from 0); past the end: a beep, a log line, none.
    std::shared_ptr<SKVAlertView> viewAtIndex(qint64 index) const;
    size_t viewCount() const { return views_.size(); }

    // Stacks the added views into a new container that becomes the alert's accessory view.
    void layout();
    int runModal();

    // SKVAlertWindow and its text fields for scripts; idempotent.
    static void registerWithRuntime();

private:
    KLAlert alert_;
    std::vector<std::shared_ptr<SKVAlertView>> views_;
    // Holds views until the first layout, and the container of the last layout.
    std::unique_ptr<QWidget> holder_;
    std::unique_ptr<QWidget> container_;
};
