#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>

class GVDocument;
class QProcess;

// A workflow script of the Workflows menu: the file (a script, an executable, a ".desktop" launcher
// or a folder) and its name in the menu.
struct GVWorkflowAction {
    QString path;
    QString displayName;
};

// The action runner: runs an action file on an image file. Scripts and executables run with the
// image path as their only argument (never through a shell); batch workflows (".sprocketry") are
// not supported yet and say so in the log. Answers the started process (owned by the caller's
// parent, deleted when it finishes) or none.
QProcess *KLRunActionAtURLForImageURL(const QString &actionPath, const QString &imagePath);

// The document window's workflow commands: the document exported into a fresh private folder and
// handed to a script, an application or a folder, and actions run on the saved file. Main thread.
class GVWorkflowRunner {
public:
    explicit GVWorkflowRunner(std::shared_ptr<GVDocument> document) : document_(std::move(document)) {}

    // The format a script asks for: the first of "OrviaFormat=PNG", "=JPEG", "=JP2", "=TIFF" found in
    // its text, else the preference "workflowImageFormat".
    static QString formatForScriptAtPath(const QString &path);
    // The file extension and the document data type of a format; empty for an unknown one.
    static QString extensionForFormat(const QString &format);
    static QString typeForFormat(const QString &format);

    // Exports the document in the script's format and runs the workflow on it. An unknown format is
    // logged ("I don't understand the image format '%@'") with a beep. Answers the started process
    // of a script or executable (tests wait for it), else none.
    QProcess *workflowScriptAction(const GVWorkflowAction &action);
    QProcess *runWorkflowScriptAction(const GVWorkflowAction &action, const QByteArray &data,
                                      const QString &extension);

    // The environment a script gets: the application's plus the document's file facts.
    QProcessEnvironment environmentForScript(const QString &exportFolder) const;

    // Runs an action file on the document's saved file. With Alt the file manager shows the action
    // instead. With unsaved changes the user is asked first; the action runs after a successful save,
    // or at once for "Don't Save"; "Cancel" or a failed save runs nothing.
    QProcess *runAction(const QString &actionPath);

    // The per-user folder (mode 0700) that holds one fresh folder per run; run folders older than a
    // day are removed at the next run and at quit.
    static QString workflowsFolder();
    static void removeOldRunFolders();
    // The file manager shows the file (org.freedesktop.FileManager1 ShowItems); false when no file
    // manager answers.
    static bool revealFileInFileManager(const QString &path);

    // The folder the last run wrote into (tests).
    const QString &lastRunFolder() const { return lastRunFolder_; }

private:
    std::shared_ptr<GVDocument> document_;
    QString lastRunFolder_;
};
