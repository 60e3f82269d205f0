/*
 * Runs a JavaScript program kept in the "source" parameter by passing it through a short
 * AppleScript handler. makeView creates the text editor, awakeFromNib fills it and then ties its
 * changes to the parameter, and runWithInput reads the parameter alone, so a run works without a
 * view.
 */
#include "DKAScriptRun.h"

#include "DKAJSTextView.h"
#include "DKAppleScript.h"

#include <QFontDatabase>
#include <QVBoxLayout>
#include <QWidget>

// The two values that runWithInput passes must keep this order: the program first, then the list
// of paths.
const QString DKAScriptRun::ScriptSource =
    QStringLiteral("on runOVMain(src, input)\n"
                   "    tell application \"Orvia\"\n"
                   "        do JavaScript src with automatorinput input\n"
                   "    end tell\n"
                   "end runOVMain\n");

const QString DKAScriptRun::SampleProgram =
    QStringLiteral("// Sample JavaScript, that runs inside Orvia like a plugin.\n"
                   "// See https://kestrelloom.com/orvia/scripting/ for documentation\n"
                   "function main(input) {\n"
                   "    if (input.length > 0) {\n"
                   "        var doc = Orvia.open(input[0]);\n"
                   "        doc.flipCanvasWithDirection(\"vertical\");\n"
                   "        Orvia.activate();\n"
                   "    }\n"
                   "}\n");

QWidget *DKAScriptRun::makeView(QWidget *parent) {
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    sourceTextView = new DKAJSTextView(view);
    layout->addWidget(sourceTextView);
    return view;
}

void DKAScriptRun::awakeFromNib() {
    // Without a view there is no editor to fill, and "source" stays as it was.
    if (sourceTextView) {
        const QVariant source = parameters().value(QStringLiteral("source"));
        // An invalid value means that the key is absent. A stored empty program is valid, so it
        // shows as an empty editor and does not bring the sample back.
        if (!source.isValid()) {
            // The sample is the new action's program until the person changes it.
            sourceTextView->autoInsertText(SampleProgram);
            // Stored by hand, because the connection that copies edits into "source" is made
            // further down.
            mutableParameters().insert(QStringLiteral("source"), SampleProgram);
        } else {
            sourceTextView->setPlainText(source.toString());
        }
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(13);
        sourceTextView->setFont(font);
        // The editor is bound to "source".
        QObject::connect(sourceTextView, &QPlainTextEdit::textChanged, sourceTextView, [this] {
            mutableParameters().insert(QStringLiteral("source"), sourceTextView->toPlainText());
        });
    }
    DKBundleAction::awakeFromNib();
}

QStringList DKAScriptRun::runWithInput(const QStringList &input, DKActionError *) {
    if (!parameters().contains(QStringLiteral("source"))) return input;
    const auto script = compiledScript(ScriptSource);
    // QVariant(input) keeps the list as one argument; the handler takes two values however many
    // paths there are.
    callHandler(*script, {parameters().value(QStringLiteral("source")).toString(), QVariant(input)});
    return input;
}
