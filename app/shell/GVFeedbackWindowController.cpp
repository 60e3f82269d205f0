/*
 * Builds a feedback window, gathers what the user typed together with machine details, and
 * delivers it either by an HTTP form post or as a mail draft. A window is created through the
 * static show function, which fills in the text, shows the window and starts the newer-version
 * check; the property-list restore goes through the same function. Sending validates the fields,
 * picks the destination and then either posts or opens the draft. Network replies arrive later on
 * the event loop, so those callbacks hold a guarded pointer to the window, which deletes itself on
 * close. The open windows are tracked in one shared list.
 */
#include "shell/GVFeedbackWindowController.h"

#include "foundation/GVLog.h"
#include "foundation/KLSystemInformation.h"
#include "shell/GVFeedChecker.h"
#include "shell/GVShellInfo.h"
#include "shell/GVURLHandler.h"

#include "ns/Error.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"
#include "shell/GVPreferenceRule.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The list is a function-local static, so it is built on first use and does not depend on the
// initialisation order of other globals.
QList<GVFeedbackWindowController *> &controllers() {
    static QList<GVFeedbackWindowController *> list;
    return list;
}

// Takes the PRETTY_NAME entry and falls back to plain "Linux" when the file can't be opened or has
// no such line. The prefix is 12 characters long, so PRETTY_NAME="Debian GNU/Linux" loses those 12
// and then its quotes, leaving Debian GNU/Linux.
QString osRelease() {
    QFile file("/etc/os-release");
    if (!file.open(QIODevice::ReadOnly)) return "Linux";
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("PRETTY_NAME=")) return QString::fromUtf8(line.mid(12)).remove('"');
    return "Linux";
}

// The first "model name" line wins, since the file repeats it for each logical processor. The name
// is whatever follows the colon, trimmed.
QString processorName() {
    QFile file("/proc/cpuinfo");
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    // Reached when the file can't be read or has no "model name" line, as on many ARM kernels. The
    // machine type, such as aarch64, then stands in for the processor name.
    utsname name{};
    uname(&name);
    return QString::fromLocal8Bit(name.machine);
}

} // namespace

GVFeedbackWindowController::GVFeedbackWindowController() {
    // The window frees itself once closed, so it must live on the heap, and a pointer kept by a
    // caller goes stale after the close. Hold it in a QPointer if it has to outlive the current
    // call.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    heading_ = new QLabel(tr("Feedback"), this);
    explanation_ = new QLabel(this);
    explanation_->setWordWrap(true);
    email_ = new QLineEdit(this);
    email_->setPlaceholderText(tr("Email (so we can respond to you)"));
    title_ = new QLineEdit(this);
    title_->setPlaceholderText(tr("Title"));
    text_ = new QPlainTextEdit(this);
    auto *buttons = new QDialogButtonBox(this);
    send_ = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(heading_);
    layout->addWidget(explanation_);
    layout->addWidget(email_);
    layout->addWidget(title_);
    layout->addWidget(text_, 1);
    includePrefs_ = new QCheckBox(tr("Include preferences"), this);
    layout->addWidget(includePrefs_);
    layout->addWidget(buttons);
    resize(560, 480);
    connect(send_, &QPushButton::clicked, this, &GVFeedbackWindowController::send);
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    // Any text change enables Send, including one made by code through setPlainText. Code that
    // wants Send disabled must therefore do so after setting the text.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { send_->setEnabled(true); });
    controllers().append(this);
    // The signal fires from the QObject destructor, when the derived part is already gone. The
    // lambda only compares the pointer value and must not touch any member.
    connect(this, &QObject::destroyed, [this] { controllers().removeAll(this); });
}

// Hands out a copy of the list, so a caller may close windows while iterating without disturbing
// its own loop.
QList<GVFeedbackWindowController *> GVFeedbackWindowController::openControllers() {
    return controllers();
}

QString GVFeedbackWindowController::machineLine() {
    // The product is formed in double, so it can't overflow a long. With 4194304 pages of 4096
    // bytes the result is 17179869184 bytes, shown as "16.0 GB".
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const double gigabytes = double(pages) * double(pageSize) / (1024.0 * 1024.0 * 1024.0);
    return QStringLiteral("%1, %2, %3 GB")
        .arg(osRelease(), processorName(), QString::number(gigabytes, 'f', 1));
}

QString GVFeedbackWindowController::templateText() {
    return QStringLiteral("What I did:\n\nWhat I expected:\n\nWhat happened:\n\n");
}

GVFeedbackWindowController *
GVFeedbackWindowController::showFeedbackWindowControllerWithTitle(const QString &title,
                                                                  const QString &message) {
    auto *controller = new GVFeedbackWindowController();
    controller->setWindowTitle(title);
    // An empty message means a fresh report that starts from the template; otherwise the given
    // text counts as ready to send.
    if (message.isEmpty()) {
        controller->text_->setPlainText(templateText() + "\n" + machineLine() + "\n");
        QTextCursor cursor = controller->text_->textCursor();
        cursor.setPosition(QStringLiteral("What I did:\n").size());
        controller->text_->setTextCursor(cursor);
        // Must follow setPlainText, whose textChanged signal has just enabled the button. Moving
        // the caret does not emit that signal, so Send stays off until a real edit.
        controller->send_->setEnabled(false);
    } else {
        controller->text_->setPlainText(message);
        controller->send_->setEnabled(true);
    }
    controller->show();
    controller->text_->setFocus();
    controller->checkForNewVersion();
    return controller;
}

void GVFeedbackWindowController::checkForNewVersion() {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QStringLiteral("updateCheckAutomatically"))) return;
    const QString feed = defaults.stringForKey(QStringLiteral("updateFeedURL"));
    // The fetch may finish after the user has closed the window; the guarded pointer then reads as
    // null.
    QPointer<GVFeedbackWindowController> self(this);
    GVFeedChecker::fetchFeed(feed, this, [self, feed](bool ok, const QByteArray &data) {
        // Starts from the fetch result and may be cleared by the parser, so a failed download and
        // an unreadable feed end in the same log line and raise no alert.
        bool parsed = ok;
        const auto enclosures =
            ok ? GVFeedChecker::enclosuresInFeed(data, &parsed) : std::vector<GVFeedChecker::Newest>{};
        if (!parsed) {
            GVLog(QStringLiteral("Could not parse update URL %1").arg(feed));
            return;
        }
        if (!self) return;
        for (const auto &enclosure : enclosures)
            if (GVBuildNumber() < enclosure.version)
                self->showNewerVersionSheet(enclosure.shortVersion, enclosure.version);
    });
}

void GVFeedbackWindowController::showNewerVersionSheet(const QString &shortVersion, qint64 version) {
    auto *sheet = new QMessageBox(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setIcon(QMessageBox::Information);
    sheet->setText(tr("A newer version of Orvia is available."));
    sheet->setInformativeText(
        tr("You are currently running version %1 (%2) of Orvia.\nVersion %3 (%4) is available, would you "
           "like to update to it?")
            .arg(KLAppVersion())
            .arg(GVBuildNumber())
            .arg(shortVersion)
            .arg(version));
    QPushButton *update = sheet->addButton(tr("Update to Something Awesome"), QMessageBox::AcceptRole);
    sheet->addButton(tr("Keep the Crufty Version"), QMessageBox::RejectRole);
    sheet->setDefaultButton(update);
    // The defaults are read at the moment of the click, so a beta-channel setting changed while
    // the sheet is open still counts.
    connect(update, &QPushButton::clicked, this, [] {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        GVCheckForUpdates(defaults, defaults.boolForKey(QStringLiteral("updateChannelBeta")));
    });
    // open() makes the sheet modal to this window and returns at once, so the sheet has to be a
    // heap object that deletes itself on close.
    sheet->open();
}

void GVFeedbackWindowController::setExplanation(const QString &text) {
    explanation_->setText(text);
}
void GVFeedbackWindowController::setHeading(const QString &text) {
    heading_->setText(text);
}

void GVFeedbackWindowController::moveCaretToStart() {
    QTextCursor cursor = text_->textCursor();
    cursor.setPosition(0);
    text_->setTextCursor(cursor);
}

QString GVFeedbackWindowController::text() const {
    return text_->toPlainText();
}
bool GVFeedbackWindowController::sendEnabled() const {
    return send_->isEnabled();
}

void GVFeedbackWindowController::keyPressEvent(QKeyEvent *event) {
    // QDialog treats Escape as reject and would close the window, losing the typed report. The
    // other keys keep the dialog's usual handling.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void GVFeedbackWindowController::showAlert(const QString &title, const QString &message) {
    // Recorded before the box opens. The box doesn't block, so send() returns while it is still on
    // screen and a caller can read the title straight away.
    lastAlertTitle_ = title;
    auto *box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

#ifndef ORVIA_FEEDBACK_COLLECTOR_URL
#define ORVIA_FEEDBACK_COLLECTOR_URL ""
#endif

QUrl GVFeedbackWindowController::collectorURL() {
    const QUrl test(ns::UserDefaults::standardUserDefaults().stringForKey("testFeedbackURL"));
    if (test.isValid() && !test.host().isEmpty()) {
        // Only this machine: nothing may redirect a report elsewhere.
        const QHostAddress host(test.host());
        if (test.host() == "localhost" || (!host.isNull() && host.isLoopback())) {
            GVLog(QStringLiteral("Using test URL '%1'").arg(test.toString()));
            return test;
        }
        GVLog(QStringLiteral("Ignoring the test feedback address '%1': it is not on this machine")
                  .arg(test.toString()));
    }
    return QUrl(QStringLiteral(ORVIA_FEEDBACK_COLLECTOR_URL));
}

void GVFeedbackWindowController::setTitleText(const QString &text) {
    title_->setText(text);
}
void GVFeedbackWindowController::setEmailText(const QString &text) {
    email_->setText(text);
}
void GVFeedbackWindowController::setFeedbackText(const QString &text) {
    text_->setPlainText(text);
}

void GVFeedbackWindowController::setIncludePrefs(bool flag) {
    includePrefs_->setChecked(flag);
}

bool GVFeedbackWindowController::isGoodPrefsPrefix(const QString &key) {
    // These are case-sensitive prefixes, so "NSWindow Frame Main" is refused along with the bare
    // name. They are tested first and therefore win over the permission rule below.
    static const QStringList refused = {"NSWindow Frame",
                                        "NSTableView",
                                        "NSNavRecentPlaces",
                                        "NavPanel",
                                        "SGTRecentF",
                                        "com.apple.ColorSync.Devices",
                                        "NSPreferredWebServices",
                                        "NSUserDictionaryReplacementItems"};
    for (const QString &prefix : refused)
        if (key.startsWith(prefix)) return false;
    // Credentials and the other keys that may not leave the preferences window stay out of reports.
    return GVPreferenceMayBeSetFromOutside(key) || key == "enableScriptRun" || key == "traceEvents";
}

QString GVFeedbackWindowController::prefsString() {
    const QVariantMap all = ns::UserDefaults::standardUserDefaults().dictionaryRepresentation();
    QVariantMap kept;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (isGoodPrefsPrefix(it.key())) kept.insert(it.key(), it.value());
    ns::Error error;
    const QByteArray data =
        ns::PropertyList::dataWithPropertyList(kept, ns::PropertyList::Format::XML, &error);
    // Failure is reported inside the returned text, so the caller gets a readable string in either
    // case and must not assume it is XML.
    if (data.isEmpty()) return QStringLiteral("Error serializing prefs: %1").arg(error.description());
    return QString::fromUtf8(data);
}

QList<std::pair<QString, QString>> GVFeedbackWindowController::formFields() const {
    QString title = title_->text().trimmed();
    if (title.isEmpty()) title = tr("Orvia Feedback");
    // A copy of the editor's text. The hardware and renderer lines are added to the copy alone, so
    // sending again after a failure does not pile them up in the window.
    QString report = text();
    report += QStringLiteral("\nHW: %1").arg(GVHardwareModel());
    report += QStringLiteral("\nRenderer: %1 (sw/%2)")
                  .arg(KLGPUName().isEmpty() ? QStringLiteral("Unknown") : KLGPUName(),
                       ns::UserDefaults::standardUserDefaults().stringForKey("pixelBacking86"));
    if (ns::UserDefaults::standardUserDefaults().boolForKey("superComposite"))
        report += "\nSuper compositing on";
    const QString email = email_->text().trimmed();
    // The system version is written in base 16 without padding: a value of 4105 appears as 1009
    // after the dash.
    return {{"os", QStringLiteral("%1-%2").arg(KLArchitecture()).arg(GVSystemVersion(), 0, 16)},
            {"buildId", QString::number(GVBuildNumber())},
            {"version", KLAppVersion()},
            {"email", email.isEmpty() ? QStringLiteral("nobody@localhost") : email},
            {"title", title},
            {"feedback", report}};
}

void GVFeedbackWindowController::send() {
    const QString email = email_->text().trimmed();
    if (email.isEmpty() && requireEmail_) {
        email_->setFocus();
        showAlert("Missing Email Address",
                  tr("Please enter an email address so we may respond with an answer."));
        return;
    }
    // Stored before the text check, so the address is remembered even when the report is still
    // empty. A blank field leaves the stored address as it was.
    if (!email.isEmpty()) ns::UserDefaults::standardUserDefaults().setObject(email, "feedbackEmail");
    if (text().trimmed().isEmpty()) {
        showAlert("Whoops", tr("You need to enter some feedback first."));
        return;
    }
    const QUrl url = collectorURL();
    // The choice between draft and post is made at each send, so a changed test address takes
    // effect without reopening the window.
    if (url.isEmpty()) {
        offerEmailDraft();
        return;
    }
    post(url);
}

void GVFeedbackWindowController::offerEmailDraft() {
    QUrl mail("mailto:");
    QUrlQuery query;
    query.addQueryItem("subject",
                       title_->text().trimmed().isEmpty() ? tr("Orvia Feedback") : title_->text().trimmed());
    // The draft carries only the text visible in the window, not the hardware lines that
    // formFields() adds to a posted report.
    query.addQueryItem("body", text());
    mail.setQuery(query);
    // Clears the title left by an earlier attempt, so an empty value tells the caller that this
    // send ended in a draft and not an alert.
    lastAlertTitle_.clear();
    QDesktopServices::openUrl(mail);
    close();
}

void GVFeedbackWindowController::post(const QUrl &url) {
    // Prevents a second post while the first is under way. A network error turns the button back
    // on; after an answer from the server it stays off until the text is edited.
    send_->setEnabled(false);
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : formFields()) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    auto *network = new QNetworkAccessManager(this);
    QNetworkReply *reply = network->post(QNetworkRequest(url), multipart);
    // The multipart data must stay alive until the upload is over, so the reply takes ownership
    // and deletes it along with itself.
    multipart->setParent(reply);
    QPointer<GVFeedbackWindowController> self(this);
    connect(reply, &QNetworkReply::finished, this, [self, reply, network] {
        // Deletion is deferred to the event loop, which keeps the reply usable for the error and
        // body reads further down in this handler.
        reply->deleteLater();
        network->deleteLater();
        if (!self) return;
        if (reply->error() != QNetworkReply::NoError) {
            GVLog("Error connecting to the network:");
            GVLog(QStringLiteral("error: %1").arg(reply->errorString()));
            self->showAlert("Network Error",
                            tr("Sorry, but Orvia was unable to connect to submit the feedback.\n\n") +
                                reply->errorString());
            self->send_->setEnabled(true);
            return;
        }
        const QString answer = QString::fromUtf8(reply->readAll()).trimmed();
        // A completed request is not enough: the trimmed body has to be exactly this text.
        // Anything else is logged in full and shown as an error.
        if (answer == "All done") {
            self->showAlert("Thank You",
                            tr("Your message was received. Thanks for helping make Orvia better."));
            return;
        }
        GVLog(QStringLiteral("\n-------------------------\nHere's the output I’m looking for:\n%1\n"
                             "-------------------------\nThat's the end. THANK YOU!")
                  .arg(answer));
        self->showAlert("Error", tr("There seems to be an error sending the report."));
    });
}

// Empty fields are left out and restore as empty. The frame is written in the form {{100, 80},
// {560, 480}}, position first and then size.
QVariantMap GVFeedbackWindowController::propertyListRepresentation() const {
    QVariantMap plist;
    if (!email_->text().isEmpty()) plist["email"] = email_->text();
    if (!title_->text().isEmpty()) plist["title"] = title_->text();
    if (!text().isEmpty()) plist["feedback"] = text();
    const QRect frame = geometry();
    plist["windowFrame"] = QStringLiteral("{{%1, %2}, {%3, %4}}")
                               .arg(frame.x())
                               .arg(frame.y())
                               .arg(frame.width())
                               .arg(frame.height());
    return plist;
}

// A missing report text restores as the template with Send disabled, while a saved one enables
// Send. Restoring also shows the window and runs the version check, as with any new window.
GVFeedbackWindowController *GVFeedbackWindowController::fromPropertyList(const QVariantMap &plist) {
    auto *controller =
        showFeedbackWindowControllerWithTitle(tr("Orvia Feedback"), plist.value("feedback").toString());
    controller->email_->setText(plist.value("email").toString());
    controller->title_->setText(plist.value("title").toString());
    QString numbers = plist.value("windowFrame").toString();
    for (QChar c : {'{', '}', ','})
        numbers.replace(c, ' ');
    const QStringList parts = numbers.simplified().split(' ', Qt::SkipEmptyParts);
    // Turning the punctuation into spaces makes {{100, 80}, {560, 480}} into the four parts 100,
    // 80, 560 and 480. A missing or malformed frame gives another count, and the window keeps its
    // default geometry. Saving uses geometry() and this uses setGeometry(), both without the
    // window frame, so the position doesn't drift between launches.
    if (parts.size() == 4)
        controller->setGeometry(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    return controller;
}
