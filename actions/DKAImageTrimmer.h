#pragma once

#include "DKBundleAction.h"

// Trims each input image in the editor ("trimOptIndex" 0: to the layers' opaque area; otherwise by
// the edge colour with "tolerance") and saves it in place. Answers its input.
class DKAImageTrimmer : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("ImageTrimmer"); }
    QStringList runWithInput(const QStringList &input, DKActionError *error) override;
    static const QString ScriptSource;
};
