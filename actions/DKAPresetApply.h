#pragma once

#include "DKBundleAction.h"

// Applies the filter preset named "presetName" to the current layer of each input image and saves
// it in place; without a name nothing is sent. Answers its input.
class DKAPresetApply : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("PresetApply"); }
    QStringList runWithInput(const QStringList &input, DKActionError *error) override;
    static const QString ScriptSource;
};
