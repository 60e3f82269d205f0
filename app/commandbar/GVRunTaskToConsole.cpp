// The diagnostics of the command bar run in the background: the bar and the canvas stay responsive
// while the command runs, and its output, the console line and the mail question come back on the
// main thread.
#include "commandbar/GVABLoader.h"

#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "ns/Pasteboard.h"
#include "shell/GVAppDelegate.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringDecoder>
#include <QUrlQuery>

// Works on UTF-8 bytes, not characters, so "é" becomes "%C3%A9" and a line break "%0A". In "%%1"
// the first percent sign stays as text and "%1" takes the two hex digits.
QUrl GVConsoleOutputMailURL(const QString &supportAddress, const QString &command, const QString &output) {
    auto encoded = [](const QString &text) {
        QString result;
        for (const char byte : text.toUtf8()) {
            const auto c = static_cast<unsigned char>(byte);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                result += QLatin1Char(char(c));
            else
                result += QStringLiteral("%%1").arg(int(c), 2, 16, QLatin1Char('0')).toUpper();
        }
        return result;
    };
    const QString body = QStringLiteral("Command: %1\n\nOutput: %2").arg(command, output);
    // The texts go in through one arg call with several values, which replaces in a single pass.
    // Chained calls would take the "%20" of an encoded blank for a place marker. The address is
    // inserted unencoded.
    return QUrl(QStringLiteral("mailto:%1?subject=%2&body=%3")
                    .arg(supportAddress, encoded(QStringLiteral("Orvia Console Output")), encoded(body)),
                QUrl::StrictMode);
}

void GVRunTaskToConsole(const QString &command, bool offerMail,
                        std::function<void(std::optional<QString>)> finished) {
    // The process has no parent; whichever of the two handlers below ends the run deletes it.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Shared by the copies in both handlers, so that the run is reported and `finished` called at
    // most once.
    auto done = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, command, finished, done](QProcess::ProcessError error) {
                         // Other errors, such as a crash, are left to the finished handler; after
                         // a failed start that signal does not come, so this is the one place to
                         // report it.
                         if (error != QProcess::FailedToStart || *done) return;
                         *done = true;
                         GVLogUp(QStringLiteral("Failed to run %1").arg(command));
                         GVLogUp(process->errorString());
                         process->deleteLater();
                         if (finished) finished(std::nullopt);
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, command, offerMail, finished, done](int exitCode, QProcess::ExitStatus status) {
            if (*done) return;
            *done = true;
            const QByteArray bytes = process->readAll();
            process->deleteLater();
            // The decoder works when its result is converted to QString, so hasError is meaningful
            // only after the line that makes `text`. Empty output decodes without error and
            // reaches `finished` as an empty text, not as nothing.
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(bytes);
            const bool decoded = !decoder.hasError();
            GVLogUp(decoded ? text : QStringLiteral("(the output is not UTF-8 text)"));
            GVLogUp(status == QProcess::NormalExit ? QStringLiteral("exit status %1").arg(exitCode)
                                                   : QStringLiteral("the command crashed"));
            if (offerMail && decoded) {
                // The question blocks this handler until it is answered. 1000 stands for the first
                // button (mail) and 1002 for the third (copy); another answer leaves the output in
                // the console only.
                const int answer = KLRunModalAlertPanel(
                    QStringLiteral("Email Results"), QStringLiteral("Press enter to email Orvia support."),
                    QStringLiteral("Mail Support"), QStringLiteral("Close"),
                    QStringLiteral("Copy to Clipboard"));
                if (answer == 1002) {
                    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
                    const QString type = QStringLiteral("public.utf8-plain-text");
                    pasteboard.declareTypes({type});
                    pasteboard.setString(text, type);
                } else if (answer == 1000) {
                    const QUrl mail = GVConsoleOutputMailURL(GVDocument::supportAddress(), command, text);
                    // A hook that is set takes the place of the desktop's own opening of the link.
                    if (GVAppDelegate::commandHooks().openURL)
                        GVAppDelegate::commandHooks().openURL(mail);
                    else
                        QDesktopServices::openUrl(mail);
                }
            }
            if (finished) finished(decoded ? std::optional<QString>(text) : std::nullopt);
        });
    // Started after both connections are made, because a failed start may be signalled from within
    // start. The command is one argument after -c, so the shell does the splitting, quoting and
    // piping.
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}
