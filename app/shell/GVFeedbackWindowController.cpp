#include "shell/GVFeedbackWindowController.h"

#include "foundation/GVLog.h"
#include "foundation/KLSystemInformation.h"
#include "shell/GVShellInfo.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

QList<GVFeedbackWindowController *> &controllers() {
    static QList<GVFeedbackWindowController *> list;
    return list;
}

QString osRelease() {
    QFile file("/etc/os-release");
    if (!file.open(QIODevice::ReadOnly)) return "Linux";
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("PRETTY_NAME=")) return QString::fromUtf8(line.mid(12)).remove('"');
    return "Linux";
}

QString processorName() {
    QFile file("/proc/cpuinfo");
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    utsname name{};
    uname(&name);
    return QString::fromLocal8Bit(name.machine);
}

} // namespace

GVFeedbackWindowController::GVFeedbackWindowController() {
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    heading_ = new QLabel(tr("Feedback"), this);
    explanation_ = new QLabel(this);
    explanation_->setWordWrap(true);
    email_ = new QLineEdit(this);
    email_->setPlaceholderText(tr("Your e-mail address"));
    text_ = new QPlainTextEdit(this);
    auto *buttons = new QDialogButtonBox(this);
    send_ = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(heading_);
    layout->addWidget(explanation_);
    layout->addWidget(email_);
    layout->addWidget(text_, 1);
    layout->addWidget(buttons);
    resize(560, 480);
    connect(send_, &QPushButton::clicked, this, &GVFeedbackWindowController::send);
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { send_->setEnabled(true); });
    controllers().append(this);
    connect(this, &QObject::destroyed, [this] { controllers().removeAll(this); });
}

QList<GVFeedbackWindowController *> GVFeedbackWindowController::openControllers() {
    return controllers();
}

QString GVFeedbackWindowController::machineLine() {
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
    if (message.isEmpty()) {
        controller->text_->setPlainText(templateText() + "\n" + machineLine() + "\n");
        QTextCursor cursor = controller->text_->textCursor();
        cursor.setPosition(QStringLiteral("What I did:\n").size());
        controller->text_->setTextCursor(cursor);
        controller->send_->setEnabled(false);
    } else {
        controller->text_->setPlainText(message);
        controller->send_->setEnabled(true);
    }
    controller->show();
    controller->text_->setFocus();
    return controller;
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
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void GVFeedbackWindowController::showAlert(const QString &title, const QString &message) {
    lastAlertTitle_ = title;
    auto *box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void GVFeedbackWindowController::send() {
    if (text().trimmed().isEmpty()) {
        showAlert("Whoops", tr("Please write something before sending."));
        return;
    }
    if (requireEmail_ && email_->text().trimmed().isEmpty()) {
        showAlert("Missing Email Address", tr("Please give an e-mail address so that we can answer you."));
        return;
    }
    // No collector address is built in: the report goes out only as an e-mail draft the user sends.
    QUrl mail("mailto:");
    QUrlQuery query;
    query.addQueryItem("subject", windowTitle());
    query.addQueryItem("body", text());
    mail.setQuery(query);
    lastAlertTitle_.clear();
    QDesktopServices::openUrl(mail);
    close();
}

QVariantMap GVFeedbackWindowController::propertyListRepresentation() const {
    const QRect frame = geometry();
    return {{"title", windowTitle()},
            {"message", text()},
            {"email", email_->text()},
            {"frame", QVariantList{frame.x(), frame.y(), frame.width(), frame.height()}}};
}

GVFeedbackWindowController *GVFeedbackWindowController::fromPropertyList(const QVariantMap &plist) {
    auto *controller = showFeedbackWindowControllerWithTitle(plist.value("title").toString(),
                                                             plist.value("message").toString());
    controller->email_->setText(plist.value("email").toString());
    const QVariantList frame = plist.value("frame").toList();
    if (frame.size() == 4)
        controller->setGeometry(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
    return controller;
}
