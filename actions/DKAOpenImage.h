#pragma once

#include "DKBundleAction.h"

// Opens each input image in the editor, in order. Answers its input.
class DKAOpenImage : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("ImageOpener"); }
    QStringList runWithInput(const QStringList &input, DKActionError *error) override;
};
