#pragma once

#include "DKBundleAction.h"

class QSpinBox;

// Crops each input image in the editor to the rectangle (x, y, width, height) and saves it in place.
// The rectangle is the view's fields when the view is loaded, else the parameters "x", "y", "width"
// and "height". Answers its input.
class DKAImageCropper : public DKBundleAction {
public:
    using DKBundleAction::DKBundleAction;
    QString bundleName() const override { return QStringLiteral("ImageCropper"); }
    QStringList runWithInput(const QStringList &input, DKActionError *error) override;
    // The fields take whole numbers up to 999999999; width and height at least 1, x and y any.
    void awakeFromNib() override;
    static const QString ScriptSource;

    QSpinBox *xField = nullptr;
    QSpinBox *yField = nullptr;
    QSpinBox *widthField = nullptr;
    QSpinBox *heightField = nullptr;

protected:
    QWidget *makeView(QWidget *parent) override;
};
