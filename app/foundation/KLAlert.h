#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// An application-modal alert: a message, an informative text, buttons in the order they were added
// and an optional suppression check box. runModal answers the platform's response codes: 1000 for
// the first button added, 1001 for the second, 1002 for the third.
//
// Tests (and unattended runs) install an automatic responder: every alert is then answered by it
// and no window is shown. On the offscreen platform, where nobody could answer, an alert without a
// responder is logged and answered with its "Cancel" button when it has one, else the first.
class KLAlert {
public:
    static constexpr int FirstButtonReturn = 1000;
    static constexpr int SecondButtonReturn = 1001;
    static constexpr int ThirdButtonReturn = 1002;
    // The answer when the alert closed without a button (the window was closed).
    static constexpr int AbortResponse = -1001;

    void setMessageText(QString text) { messageText_ = std::move(text); }
    const QString &messageText() const { return messageText_; }
    void setInformativeText(QString text) { informativeText_ = std::move(text); }
    const QString &informativeText() const { return informativeText_; }
    void addButtonWithTitle(const QString &title) { buttonTitles_.append(title); }
    const QStringList &buttonTitles() const { return buttonTitles_; }
    void setShowsSuppressionButton(bool shows) { showsSuppressionButton_ = shows; }
    bool showsSuppressionButton() const { return showsSuppressionButton_; }
    // A widget shown under the informative text (not owned; the caller keeps it alive while the
    // alert runs, and gets it back unparented afterwards).
    void setAccessoryView(QWidget *view) { accessoryView_ = view; }
    QWidget *accessoryView() const { return accessoryView_; }
    // Whether the suppression check box was on when the alert closed.
    bool suppressionButtonState() const { return suppressed_; }

    // Shows the alert and waits for the user. An alert without buttons gets one "OK" button. Main
    // thread only.
    int runModal();

    // What an automatic responder sees and answers.
    struct Request {
        QString messageText;
        QString informativeText;
        QStringList buttonTitles;
        bool showsSuppressionButton = false;
        // The accessory widget, so that a responder can type into its fields.
        QWidget *accessoryView = nullptr;
    };
    struct Response {
        int modalResponse = FirstButtonReturn;
        bool suppressionButtonState = false;
    };
    using Responder = std::function<Response(const Request &)>;
    // Installs the responder (an empty one restores real windows); returns the previous one.
    static Responder setAutomaticResponder(Responder responder);

private:
    QString messageText_;
    QString informativeText_;
    QStringList buttonTitles_;
    bool showsSuppressionButton_ = false;
    bool suppressed_ = false;
    QPointer<QWidget> accessoryView_;
};
