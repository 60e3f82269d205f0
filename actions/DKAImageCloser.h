#pragma once

#include "DKBundleAction.h"

// Closes the editor's documents of the input files, in order. Answers its input.
class DKAImageCloser : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("ImageCloser"); }
    QStringList runWithInput(const QStringList &input, DKActionError *error) override;
};
