#include "shell/GVHandOver.h"

#include "ae/AppleEvent.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVDocumentScripting.h"
#include "foundation/GVLog.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVURLHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <limits>

GVCommandLine GVParseCommandLine(const QStringList &arguments) {
    static const QStringList takesValue = {"-skrivent", "-skriventa", "-javacript", "-plugin"};
    GVCommandLine result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--menu-action")) {
            if (i + 1 < arguments.size()) result.menuActions << arguments[i + 1];
            ++i;
            continue;
        }
        if (takesValue.contains(argument)) {
            if (argument != QLatin1String("-plugin") && i + 1 < arguments.size())
                result.scripts << arguments[i + 1];
            ++i;
            continue;
        }
        const QString lower = argument.toLower();
        if (lower.startsWith("x-orvia:") || lower.startsWith("x-orvia-action:")) {
            result.urls << argument;
        } else if (lower.startsWith("file://")) {
            result.files << QUrl(argument).toLocalFile();
        } else if (!argument.startsWith('-') && !argument.isEmpty()) {
            result.files << QFileInfo(argument).absoluteFilePath();
        }
    }
    return result;
}

bool GVHandOverToRunningCopy(const GVCommandLine &commandLine, int *exitStatus) {
    if (exitStatus) *exitStatus = 0;
    if (!ae::EventManager::serviceIsRunning()) return false;
    bool ok = true;
    // The files go without asking for the reply: that tells the running copy a person opens them, so a
    // file that does not open is shown there in an alert, as when opened in that copy itself.
    if (!commandLine.files.isEmpty())
        ok &= ae::EventManager::sendEvent({"aevt", "odoc", {{ae::DirectObjectKeyword, commandLine.files}}});
    for (const QString &url : commandLine.urls)
        ok &= ae::EventManager::sendEvent({"GURL", "GURL", {{ae::DirectObjectKeyword, url}}});
    for (const QString &action : commandLine.menuActions)
        ok &= ae::EventManager::sendEvent({"aevt", "OMnu", {{ae::DirectObjectKeyword, action}}});
    if (commandLine.files.isEmpty() && commandLine.urls.isEmpty() && commandLine.menuActions.isEmpty() &&
        commandLine.scripts.isEmpty())
        ok &= ae::EventManager::sendEvent({"aevt", "rapp", {}});
    // Then each script (after the files it may work on) as the do JavaScript event with its printed
    // output asked for: the reply waits as long as the script runs (and the copy asks the person for
    // the permission to run it).
    for (const QString &script : commandLine.scripts) {
        QVariantMap reply;
        ns::Error error;
        // A script the copy refused or could not run answers with its error (the reason), as does a
        // copy that gave no answer.
        if (!ae::EventManager::sendEvent(
                {"sfri", "dojs", {{ae::DirectObjectKeyword, script}, {QStringLiteral("rout"), true}}},
                ae::OrviaServiceName, &error, std::numeric_limits<int>::max(), &reply)) {
            std::fprintf(stdout, "Error: %s\n", qPrintable(error.localizedDescription()));
            if (exitStatus) *exitStatus = 1;
            continue;
        }
        std::fputs(qPrintable(reply.value(ae::DirectObjectKeyword).toString()), stdout);
    }
    std::fflush(stdout);
    return ok;
}

void GVInstallEventHandlers(GVAppDelegate &delegate, ns::UserDefaults &defaults) {
    auto &manager = ae::EventManager::sharedManager();
    manager.setEventHandler(
        "aevt", "odoc", [&delegate](const ae::AppleEvent &event, const ae::EventReplyPtr &reply) {
            QStringList paths;
            for (const QVariant &entry : event.directObject().toList()) {
                const QString path = entry.toString();
                // Only absolute paths: a relative one would depend on our own working folder.
                if (QDir::isAbsolutePath(path)) paths << path;
            }
            // Two kinds of sender. A later start of the program (a person opening from the file manager
            // or the command line) and the edit agent send without waiting for an answer: a file that
            // fails to open shows a modal alert to the person, after the handler has returned, so that
            // the sender is not left waiting on it. A program that asked for the reply (an action, a
            // script, a bus client) waits for it and sees no window: it gets the failures as the
            // reply's error and no alert is shown. The reply comes once the files are open: a reference
            // to the document of each file (by its session identifier), also of one that was open
            // already, as the sender's next commands address it; one alone or a list.
            reply->defer();
            QPointer<GVAppDelegate> target(&delegate);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target, paths, reply] {
                    auto &controller = GVDocumentController::gvshared();
                    const auto before = controller.documents();
                    QStringList failures;
                    if (target && reply->isAwaited())
                        failures = target->openFilesReportingFailures(paths);
                    else if (target)
                        target->openFiles(paths);
                    std::vector<std::shared_ptr<GVDocument>> answered;
                    for (const QString &path : paths)
                        if (auto document = controller.documentForPath(path))
                            if (std::find(answered.begin(), answered.end(), document) == answered.end())
                                answered.push_back(document);
                    for (const auto &document : controller.documents())
                        if (std::find(before.begin(), before.end(), document) == before.end() &&
                            std::find(answered.begin(), answered.end(), document) == answered.end())
                            answered.push_back(document);
                    QVariantList opened;
                    for (const auto &document : answered)
                        opened.append(GVDocumentScripting::documentReference(*document));
                    if (opened.size() == 1)
                        reply->setResult(opened.first());
                    else if (!opened.isEmpty())
                        reply->setResult(opened);
                    // The error number of a command the application could not carry out.
                    if (!failures.isEmpty()) reply->setError(-10000, failures.join(QLatin1Char('\n')));
                    reply->send();
                },
                Qt::QueuedConnection);
        });
    manager.setEventHandler("GURL", "GURL", [&defaults](const ae::AppleEvent &event) {
        // The alerts are modal: answer the sender first.
        const QString url = event.directObject().toString();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [url, &defaults] { GVHandleOpenURL(url, defaults); },
            Qt::QueuedConnection);
    });
    manager.setEventHandler("aevt", "OMnu", [&delegate](const ae::AppleEvent &event) {
        // Only the dock menu's own actions run, and only when their items validate.
        const QString action = event.directObject().toString();
        QPointer<GVAppDelegate> target(&delegate);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, action] {
                if (target) target->performDockMenuAction(action);
            },
            Qt::QueuedConnection);
    });
    manager.setEventHandler("aevt", "rapp", [&delegate](const ae::AppleEvent &) {
        delegate.applicationShouldHandleReopen(false);
    });
    // Brought to the front by another program (orviacli after it opened or compared files); unlike a
    // reopen it opens no window.
    manager.setEventHandler("misc", "actv", [](const ae::AppleEvent &) {
        if (auto *app = GVApplication::sharedApplication()) app->activateIgnoringOtherApps(true);
    });
}

void GVHandleCommandLine(GVAppDelegate &delegate, ns::UserDefaults &defaults,
                         const GVCommandLine &commandLine) {
    if (!commandLine.files.isEmpty()) delegate.openFiles(commandLine.files);
    for (const QString &url : commandLine.urls)
        GVHandleOpenURL(url, defaults);
    for (const QString &action : commandLine.menuActions)
        delegate.performDockMenuAction(action);
}
