#pragma once

#include "DKBundleAction.h"

// Scales each input image in the editor and saves it in place: "scale" (read as an integer) by
// "scaleTag" (0 the longer side, 1 percent, 2 width, 3 height). A scale of 0 or less is refused
// before anything is sent, with the error message for the host. Answers its input.
class DKAImageScaler : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("ImageScaler"); }
    QStringList runWithInput(const QStringList &input, DKActionError *error) override;
    static const QString ScriptSource;
};
