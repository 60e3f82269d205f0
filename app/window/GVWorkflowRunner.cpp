// Workflow scripts and actions. The exported image goes into a fresh folder of its own inside a
// per-user folder of mode 0700 (never a predictable name in the shared temporary folder), keeping the
// file name "OrviaWorkflow-<seconds>.<ext>" that scripts see; old run folders are removed later.
// Scripts and programs run from an argument array, never through a shell. "OrviaOriginalFilePath"
// holds the document's full path. An action waits for a successful save.

#include "window/GVWorkflowRunner.h"

#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLAlert.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Clock.h"
#include "ns/UserDefaults.h"
#include "window/GVWindowServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>

namespace {

// Matched against the end of the path with case respected, so "resize.py" counts as a script and
// "RESIZE.PY" does not.
const QStringList kScriptSuffixes = {".py", ".pl", ".sh", ".rb", ".as", ".lua", ".applescript"};

void beep() {
    GVWindowServices::shared().systemBeep();
}

bool isScript(const QString &path) {
    for (const QString &suffix : kScriptSuffixes)
        if (path.endsWith(suffix)) return true;
    return false;
}

// A process that deletes itself when it has finished; its end is announced to the user.
QProcess *startProcess(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment, const QString &finishedTitle) {
    // The application object is the parent, so the process outlives the runner that started it,
    // which may be a temporary.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // An empty title means that no notification is sent. Deletion is deferred because the process
    // is still delivering its own signal at this point.
    QObject::connect(process, &QProcess::finished, process, [process, finishedTitle] {
        if (!finishedTitle.isEmpty()) GVSendUserNotification(finishedTitle);
        process->deleteLater();
    });
    // Connected before start() so that a failure reported during the start is not missed. A
    // process that never started does not emit finished, so it has to be deleted here; other
    // errors, such as a crash, do lead to finished and are left to the handler above.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        beep();
        GVLog(process->errorString());
        GVRunAlertPanel(KLLocalizedString("The workflow could not be started"), process->errorString(),
                        KLLocalizedString("OK"));
        process->deleteLater();
    });
    process->start();
    return process;
}

} // namespace

// ---- Formats ----

QString GVWorkflowRunner::formatForScriptAtPath(const QString &path) {
    // The user's default applies first, then PNG. A marker in the script overrides both, and a
    // file that cannot be opened keeps the default.
    QString format =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("workflowImageFormat"));
    if (format.isEmpty()) format = QStringLiteral("PNG");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Only the beginning is searched: the markers live in the script's comments.
        const QString text = QString::fromUtf8(file.read(1 << 20));
        // The order of this list decides when a script holds several markers: with both
        // "OrviaFormat=TIFF" and "OrviaFormat=PNG" the result is PNG. PDF is not searched for, so
        // it can come from the stored default alone.
        for (const char *marker : {"PNG", "JPEG", "JP2", "TIFF"})
            if (text.contains(QStringLiteral("OrviaFormat=") + QLatin1String(marker)))
                return QString::fromLatin1(marker);
    }
    return format;
}

// An unknown format gives an empty string, which workflowScriptAction() takes as the signal to
// stop. A format added here needs its type in typeForFormat() as well, since the export asks for
// both.
QString GVWorkflowRunner::extensionForFormat(const QString &format) {
    if (format == QLatin1String("PDF")) return QStringLiteral("pdf");
    if (format == QLatin1String("TIFF")) return QStringLiteral("tiff");
    if (format == QLatin1String("PNG")) return QStringLiteral("png");
    if (format == QLatin1String("JPEG")) return QStringLiteral("jpeg");
    if (format == QLatin1String("JP2")) return QStringLiteral("jp2");
    return {};
}

QString GVWorkflowRunner::typeForFormat(const QString &format) {
    if (format == QLatin1String("PDF")) return QStringLiteral("com.adobe.pdf");
    if (format == QLatin1String("TIFF")) return QStringLiteral("public.tiff");
    if (format == QLatin1String("PNG")) return QStringLiteral("public.png");
    if (format == QLatin1String("JPEG")) return QStringLiteral("public.jpeg");
    if (format == QLatin1String("JP2")) return QStringLiteral("public.jpeg-2000");
    return {};
}

// ---- Folders ----

QString GVWorkflowRunner::workflowsFolder() {
    // The runtime folder may be undefined, in which case the temporary folder is used with the
    // user's name in the folder name. The permissions are set on each call, so a folder that
    // already existed is narrowed to its owner too.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    const QString folder = QDir(base).filePath(QStringLiteral("orvia-workflows-") +
                                               qEnvironmentVariable("USER", QStringLiteral("user")));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

void GVWorkflowRunner::removeOldRunFolders() {
    // A run folder goes once its modification time is more than a day old: one last changed 25
    // hours ago is removed, one from 23 hours ago stays. This happens at the start of a workflow
    // script run, so a script still at work has at least a day with its file.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    QDir folder(workflowsFolder());
    for (const QFileInfo &run : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (run.lastModified() < dayAgo) QDir(run.absoluteFilePath()).removeRecursively();
}

bool GVWorkflowRunner::revealFileInFileManager(const QString &path) {
    // The second argument of ShowItems is a startup id, left empty here. The call blocks for at
    // most 5000 ms, and an error reply or a timeout gives false.
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// ---- Workflow scripts ----

QProcessEnvironment GVWorkflowRunner::environmentForScript(const QString &exportFolder) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An untitled document has no path, so the script gets the plain system environment with none
    // of the Orvia variables.
    const QString path = document_ ? document_->filePath() : QString();
    if (path.isEmpty()) return environment;
    const QFileInfo info(path);
    // The extra 1 removes the dot: "/a/photo.tar.gz" has the suffix "gz", so 3 characters go and
    // "/a/photo.tar" remains. The complete base name set below is cut the same way, at the last
    // dot.
    const QString withoutExtension =
        info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
    environment.insert(QStringLiteral("OrviaOriginalFilePath"), info.absoluteFilePath());
    // This is the folder of the exported image, not the folder the document was opened from.
    environment.insert(QStringLiteral("OrviaFileDirectory"), exportFolder);
    environment.insert(QStringLiteral("OrviaOriginalFileName"), info.fileName());
    environment.insert(QStringLiteral("OrviaOriginalFileNameWithoutExtension"), info.completeBaseName());
    environment.insert(QStringLiteral("OrviaOriginalFilePathWithoutExtension"), withoutExtension);
    return environment;
}

QProcess *GVWorkflowRunner::workflowScriptAction(const GVWorkflowAction &action) {
    if (!document_ || action.path.isEmpty()) return nullptr;
    const QString format = formatForScriptAtPath(action.path);
    const QString extension = extensionForFormat(format);
    if (extension.isEmpty()) {
        GVLog(QStringLiteral("I don't understand the image format '%1'").arg(format));
        beep();
        return nullptr;
    }
    // The extension check above has already rejected formats that have no type, so the type is not
    // empty here.
    const QByteArray data = document_->dataOfType(typeForFormat(format));
    return runWorkflowScriptAction(action, data, extension);
}

QProcess *GVWorkflowRunner::runWorkflowScriptAction(const GVWorkflowAction &action, const QByteArray &data,
                                                    const QString &extension) {
    // Clearing comes before the new folder is made. The image is then written in full before the
    // target is looked at, and the kind of target decides whether something is started or the
    // image is just copied.
    removeOldRunFolders();
    const QString name = QStringLiteral("OrviaWorkflow-%1").arg(qint64(std::floor(ns::absoluteTime())));
    const QString file = name + QLatin1Char('.') + extension;
    // A fresh folder per run: two runs in one second never share a file.
    QTemporaryDir run(QDir(workflowsFolder()).filePath(QStringLiteral("run-XXXXXX")));
    // By default the folder would be deleted when this function returns, while the started program
    // may still be reading the image.
    run.setAutoRemove(false);
    const QString temp = run.isValid() ? run.filePath(file) : QString();
    QFile out(temp);
    // A failed folder leaves temp empty and the later tests are not reached. Comparing the byte
    // count also catches a partial write, for instance on a full disk.
    if (temp.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) {
        GVLog(QStringLiteral("Could not write to: %1").arg(temp));
        beep();
        return nullptr;
    }
    // Closing flushes the buffered bytes, so the program started below finds the whole image.
    out.close();
    lastRunFolder_ = run.path();

    const QFileInfo link(action.path);
    // The kind of action is judged by what the link points to: a link named "Resize" that leads to
    // "resize.py" is handled as a script.
    const QString target = link.isSymLink() ? link.symLinkTarget() : action.path;
    const QFileInfo info(target);
    if (!info.exists()) return nullptr;
    const QString finished =
        KLLocalizedString("Finished %@ Action").replace(QLatin1String("%@"), action.displayName);
    // Scripts come first, since they alone get the Orvia variables and a notification at the end.
    // The launch of a desktop entry and a plain executable get the image path and the system
    // environment.
    if (isScript(target)) return startProcess(target, {temp}, environmentForScript(run.path()), finished);
    if (target.endsWith(QLatin1String(".desktop")))
        return startProcess(QStringLiteral("gio"), {QStringLiteral("launch"), target, temp},
                            QProcessEnvironment::systemEnvironment(), QString());
    // The isFile() test is needed because folders usually carry the execute permission too; they
    // have to get past this line to be treated as a destination.
    if (info.isFile() && info.isExecutable())
        return startProcess(target, {temp}, QProcessEnvironment::systemEnvironment(), QString());
    if (!info.isDir()) return nullptr;
    QString dest = QDir(target).filePath(file);
    // The plain name is tried first, then numbers from 2: "OrviaWorkflow-700.png",
    // "OrviaWorkflow-700.2.png", "OrviaWorkflow-700.3.png". The search gives up when the copy
    // numbered 3998 is taken as well.
    for (int n = 2; QFileInfo::exists(dest); ++n) {
        if (n > 3998) {
            GVLog(QStringLiteral("Too many copies in destination.  returning."));
            beep();
            return nullptr;
        }
        dest = QDir(target).filePath(QStringLiteral("%1.%2.%3").arg(name).arg(n).arg(extension));
    }
    if (!QFile::copy(temp, dest)) {
        GVLog(QStringLiteral("could not copy '%1' to '%2'").arg(temp, dest));
        beep();
    }
    // A successful copy also returns null, because no process was started; callers cannot read
    // null as failure.
    return nullptr;
}

// ---- Actions ----

QProcess *KLRunActionAtURLForImageURL(const QString &actionPath, const QString &imagePath) {
    if (actionPath.endsWith(QLatin1String(".sprocketry"))) {
        GVLog(QStringLiteral("Batch workflows are not supported yet: %1").arg(actionPath));
        return nullptr;
    }
    const QFileInfo link(actionPath);
    const QString target = link.isSymLink() ? link.symLinkTarget() : actionPath;
    const QFileInfo info(target);
    if (!info.exists()) return nullptr;
    // With no image path the action starts without an image argument instead of with an empty one.
    const QStringList arguments = imagePath.isEmpty() ? QStringList{} : QStringList{imagePath};
    if (target.endsWith(QLatin1String(".desktop")))
        return startProcess(QStringLiteral("gio"), QStringList{QStringLiteral("launch"), target} + arguments,
                            QProcessEnvironment::systemEnvironment(), QString());
    // A script suffix is enough to try a start even without execute permission; if the system
    // refuses, startProcess() shows the alert.
    if (info.isFile() && (info.isExecutable() || isScript(target)))
        return startProcess(target, arguments, QProcessEnvironment::systemEnvironment(), QString());
    return nullptr;
}

QProcess *GVWorkflowRunner::runAction(const QString &actionPath) {
    if (!document_ || actionPath.isEmpty()) return nullptr;
    // Holding Option shows the action in the file manager instead of running it, before any
    // question about saving.
    if (KLEventAdditions::optionKeyDown()) {
        revealFileInFileManager(actionPath);
        return nullptr;
    }
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    if (document_->isDocumentEdited() &&
        !defaults.boolForKey(QStringLiteral("hideSaveDocumentOnActionRun"))) {
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("Save Image First?"));
        alert.setInformativeText(
            KLLocalizedString("Would you like to Save your image first before running the Action?"));
        alert.addButtonWithTitle(KLLocalizedString("Save"));
        alert.addButtonWithTitle(KLLocalizedString("Don't Save"));
        alert.addButtonWithTitle(KLLocalizedString("Cancel"));
        alert.setShowsSuppressionButton(true);
        const int answer = alert.runModal();
        // The tick is stored before the answer is looked at, so it counts for all three buttons.
        // From then on an edited document is run without asking, on the file as it was last saved.
        if (alert.suppressionButtonState())
            defaults.setBool(true, QStringLiteral("hideSaveDocumentOnActionRun"));
        // Closing the alert without a button counts as Cancel. "Don't Save" passes both tests and
        // goes on to run the action with the file on disk.
        if (answer == KLAlert::ThirdButtonReturn || answer == KLAlert::AbortResponse) return nullptr;
        if (answer == KLAlert::FirstButtonReturn) {
            // The action runs only on what the save wrote: an untitled document goes through Save As,
            // and a cancelled or failed save runs nothing.
            bool saved = false;
            if (!document_->filePath().isEmpty()) {
                saved = document_->saveDocument();
            } else if (GVWindowServices::shared().saveDocumentAs) {
                GVWindowServices::shared().saveDocumentAs(document_.get());
                // The Save As hook returns nothing, so its success is read from the document: it
                // must now have a path and no unsaved changes.
                saved = !document_->filePath().isEmpty() && !document_->isDocumentEdited();
            }
            if (!saved) return nullptr;
        }
    }
    // A document that was never saved has an empty path here, and the action then runs without an
    // image.
    return KLRunActionAtURLForImageURL(actionPath, document_->filePath());
}
