/*
 * Shared base of the workflow actions: it keeps the parameters dictionary, makes the view on
 * demand and runs a script over files. A run compiles the source once, then calls the same handler
 * for one path after another, so a failing file does not stop those behind it. The log hook is one
 * per process, shared by all actions.
 */
#include "DKBundleAction.h"

#include "DKAppleScript.h"

#include "ns/Log.h"

#include <QWidget>
#include <cstdio>

const QString DKBundleAction::HandlerName = QStringLiteral("runOVMain");

QString DKBundleAction::editAndSaveScript(const QString &handlerParameters, const QString &commandLine) {
    // Both markers are replaced in one pass, so a "%1" inside commandLine stays as written. Both
    // texts become script source, so file names and other values should come in as handler
    // arguments.
    return QStringLiteral("on runOVMain(%1)\n"
                          "    tell application \"Orvia\"\n"
                          "        set doc to open inputFile\n"
                          "        tell doc\n"
                          "            %2\n"
                          "            save\n"
                          "        end tell\n"
                          "    end tell\n"
                          "end runOVMain\n")
        .arg(handlerParameters, commandLine);
}

namespace {

DKBundleAction::WorkflowLog &workflowLog() {
    static DKBundleAction::WorkflowLog log;
    return log;
}

} // namespace

DKBundleAction::DKBundleAction(const QVariantMap &definition, bool)
    : parameters_(definition.value(QStringLiteral("ActionParameters")).toMap()) {}

DKBundleAction::~DKBundleAction() = default;

QWidget *DKBundleAction::loadView(QWidget *parent) {
    if (view_) return view_;
    view_ = makeView(parent);
    // Woken only after view_ is set, so an override can already reach the view through view().
    awakeFromNib();
    return view_;
}

QWidget *DKBundleAction::makeView(QWidget *) {
    return nullptr;
}

void DKBundleAction::writeToDictionary(QVariantMap &dictionary) {
    dictionary.insert(QStringLiteral("ActionParameters"), parameters_);
}

void DKBundleAction::logMessageWithLevel(int level, const QString &message) const {
    if (workflowLog()) {
        workflowLog()(level, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

DKBundleAction::WorkflowLog DKBundleAction::setWorkflowLog(WorkflowLog log) {
    // A moved-from function has an unspecified value, so the next line must assign it before
    // anything logs.
    WorkflowLog previous = std::move(workflowLog());
    workflowLog() = std::move(log);
    return previous;
}

std::unique_ptr<DKAppleScript> DKBundleAction::compiledScript(const QString &source,
                                                              DKScriptError *compileError) {
    auto script = std::make_unique<DKAppleScript>(source);
    DKScriptError error;
    // A failed compile still yields a script object, never null, so callers may dereference the
    // result.
    if (!script->compileAndReturnError(&error)) ns::log(QStringLiteral("outErr: '%1'").arg(error.message));
    if (compileError) *compileError = error;
    return script;
}

bool DKBundleAction::callHandler(DKAppleScript &script, const QVariantList &arguments, DKScriptError *error) {
    // Success is judged by this local error, so the answer is right even when the caller passes no
    // error pointer.
    DKScriptError failure;
    script.executeHandler(HandlerName, arguments, &failure);
    if (error) *error = failure;
    return !failure.isSet();
}

void DKBundleAction::callHandlerForEachPath(const QString &source, const QStringList &paths,
                                            const std::function<QVariantList(const QString &)> &arguments,
                                            const std::function<void(const DKScriptError &)> &failed) {
    const auto script = compiledScript(source);
    for (const QString &path : paths) {
        DKScriptError error;
        // Calling an empty std::function throws, hence the test of failed.
        if (!callHandler(*script, arguments(path), &error) && failed) failed(error);
    }
}
