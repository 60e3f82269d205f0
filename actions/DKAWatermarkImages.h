#pragma once

#include "DKBundleAction.h"

class QComboBox;
class QSlider;

// Adds a watermark file to each input image as a layer at an anchor, with an optional opacity, and
// saves the image in place. One input that is a folder stands for the folder's entries. Without a
// watermark file nothing is changed. Answers its input as it came.
class DKAWatermarkImages : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("Watermarker"); }
    QStringList runWithInput(const QStringList &input, DKActionError *error) override;
    // Fills the anchor menu and selects "anchor"; stores the opacity 1.0 when none is set.
    void awakeFromNib() override;

    static const QString ScriptSource;
    static const QStringList AnchorNames;
    // The files a run handles: the entries of the folder that is the one input, else the input.
    static QStringList filesToHandle(const QStringList &input);

    QComboBox *anchorButton = nullptr;
    QSlider *opacitySlider = nullptr;

protected:
    QWidget *makeView(QWidget *parent) override;
};
