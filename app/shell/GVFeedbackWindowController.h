#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The feedback window: a report text the user can edit and send. With no collector address (a build
// setting, empty by default) Send offers an e-mail draft, so nothing leaves the machine unless the
// user sends it. Escape does not close the window; Cancel does. Main thread.
class GVFeedbackWindowController : public QDialog {
    Q_OBJECT
public:
    // A new window, shown. Without a message the template and the machine line are shown and Send
    // stays disabled until the text changes.
    static GVFeedbackWindowController *showFeedbackWindowControllerWithTitle(const QString &title,
                                                                             const QString &message);
    static QList<GVFeedbackWindowController *> openControllers();

    void setRequireEmail(bool flag) { requireEmail_ = flag; }
    void setExplanation(const QString &text);
    void setHeading(const QString &text);
    void moveCaretToStart();

    QString text() const;
    bool sendEnabled() const;
    // Checks the fields and sends; answers the title of the alert shown ("Whoops", "Missing Email
    // Address", "Thank You", "Error"), or an empty text when the e-mail draft was offered.
    void send();
    QString lastAlertTitle() const { return lastAlertTitle_; }

    // Where reports go: "testFeedbackURL" when it names this machine (loopback), else the collector
    // address of the build (empty by default: then Send offers an e-mail draft).
    static QUrl collectorURL();
    // The six form fields of a report.
    QList<std::pair<QString, QString>> formFields() const;
    void setTitleText(const QString &text);
    void setEmailText(const QString &text);
    void setFeedbackText(const QString &text);

    // The preferences as an XML property list, without window and panel state and without entries
    // that hold credentials, addresses or paths of the outside-preference rule.
    static QString prefsString();
    static bool isGoodPrefsPrefix(const QString &key);
    void setIncludePrefs(bool flag);

    // The newer-version check, run each time the window opens: only with "updateCheckAutomatically"
    // on and a feed at "updateFeedURL" that may be read (see GVFeedChecker), every enclosure newer
    // than this build raises its own sheet "A newer version of Orvia is available." on the window;
    // "Update to Something Awesome" runs the update check of the system's packages.
    void checkForNewVersion();
    void showNewerVersionSheet(const QString &shortVersion, qint64 version);

    // The machine line: system name and version, processor, memory.
    static QString machineLine();
    static QString templateText();

    // The window's property-list form and back (windows open at quit come back at the next launch).
    QVariantMap propertyListRepresentation() const;
    static GVFeedbackWindowController *fromPropertyList(const QVariantMap &plist);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    GVFeedbackWindowController();
    void showAlert(const QString &title, const QString &message);
    void post(const QUrl &url);
    void offerEmailDraft();

    QLabel *heading_;
    QLabel *explanation_;
    QLineEdit *email_;
    QLineEdit *title_;
    QPlainTextEdit *text_;
    QPushButton *send_;
    QCheckBox *includePrefs_;
    QPushButton *cancel_;
    bool requireEmail_ = true;
    QString lastAlertTitle_;
};
