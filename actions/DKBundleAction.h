#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class DKAppleScript;
struct DKScriptError;
class QWidget;

// What a run reports to the workflow host: an error object (domain, code, description; the newer
// form) or the script error message ("OSAScriptErrorMessage"; the older form). Empty: success.
struct DKActionError {
    QString domain;
    int code = 0;
    QString description;
    QString scriptErrorMessage;
    bool isSet() const { return code != 0 || !description.isEmpty() || !scriptErrorMessage.isEmpty(); }
};

// A workflow action: one step of a workflow that does one thing with the list of files the previous
// step hands it, and hands a list on. Its settings are its parameters dictionary, which the host
// keeps in the workflow under "ActionParameters"; its view (made on demand, for the host to show)
// edits them.
class DKBundleAction {
public:
    // The definition is the action's entry of a workflow; its "ActionParameters" become the
    // parameters. `fromArchive`: the entry comes from a saved workflow.
    explicit DKBundleAction(const QVariantMap &definition = {}, bool fromArchive = false);
    virtual ~DKBundleAction();
    DKBundleAction(const DKBundleAction &) = delete;
    DKBundleAction &operator=(const DKBundleAction &) = delete;

    // The bundle's name ("FormatSwitch", …), by which the host names the action.
    virtual QString bundleName() const = 0;

    const QVariantMap &parameters() const { return parameters_; }
    QVariantMap &mutableParameters() { return parameters_; }
    void setParameters(const QVariantMap &parameters) { parameters_ = parameters; }

    // Runs the action on the input list and answers the output list.
    virtual QStringList runWithInput(const QStringList &input, DKActionError *error) = 0;

    // The view, made once (with its outlets) and then woken (awakeFromNib); none for an action
    // without settings. The caller owns it when it gives no parent.
    QWidget *loadView(QWidget *parent = nullptr);
    QWidget *view() const { return view_; }

    // The host's hooks: the view was loaded; pull the view's values into the parameters; the
    // parameters changed; the action's entry is being saved (the parameters go under
    // "ActionParameters").
    virtual void awakeFromNib() { awakeFromBundle(); }
    virtual void awakeFromBundle() {}
    virtual void updateParameters() {}
    virtual void parametersUpdated() {}
    virtual void writeToDictionary(QVariantMap &dictionary);

    // The workflow's log (level 3 is the error level); the host shows it. Lines go to standard error
    // unless a host installs its own log.
    void logMessageWithLevel(int level, const QString &message) const;
    using WorkflowLog = std::function<void(int level, const QString &message)>;
    static WorkflowLog setWorkflowLog(WorkflowLog log);

    // The handler every script of the actions defines.
    static const QString HandlerName;
    // The script of the actions that change each image and save it in place: a handler with the
    // parameters that opens the file, applies the command line to the document and saves it.
    static QString editAndSaveScript(const QString &handlerParameters, const QString &commandLine);

protected:
    // Makes the view and sets the outlets; the default has none.
    virtual QWidget *makeView(QWidget *parent);

    // The script of the action, compiled: a compile error is logged ("outErr: '…'") and the calls are
    // made all the same (each then fails with that error).
    static std::unique_ptr<DKAppleScript> compiledScript(const QString &source,
                                                         DKScriptError *compileError = nullptr);
    // One call of the handler with the arguments, answered when the editor has answered its last
    // command. False with the error.
    static bool callHandler(DKAppleScript &script, const QVariantList &arguments,
                            DKScriptError *error = nullptr);
    // The pattern's run: one call per input path with the arguments the function makes, in order;
    // a failed call is reported to `failed` (when given) and the next path follows.
    static void callHandlerForEachPath(const QString &source, const QStringList &paths,
                                       const std::function<QVariantList(const QString &path)> &arguments,
                                       const std::function<void(const DKScriptError &)> &failed = {});

private:
    QVariantMap parameters_;
    QWidget *view_ = nullptr;
};
