#pragma once

#include "DKBundleAction.h"

class DKAJSTextView;

// Hands its JavaScript program (the parameter "source") and the whole input list to the editor,
// which runs the program and calls its function `main` with the list; answers its input. Without a
// program nothing is sent.
class DKAScriptRun : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("ScriptRun"); }

    QStringList runWithInput(const QStringList &input, DKActionError *error) override;

    // Sets the editor up: the sample program for a new action, else the parameter's program, in the
    // fixed-pitch font at 13 points; the editor's changes go into "source".
    void awakeFromNib() override;

    static const QString ScriptSource;
    static const QString SampleProgram;

    DKAJSTextView *sourceTextView = nullptr;

protected:
    QWidget *makeView(QWidget *parent) override;
};
