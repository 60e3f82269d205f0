#pragma once

#include "filterstack/GVZaredaFilterViewController.h"
#include "ns/PopUpButton.h"
#include "window/KLPaletteNumberTextField.h"

#include <QCheckBox>
#include <QPointer>
#include <array>
#include <vector>

// The custom convolution filter's row in the filter palette: a 5 × 5 grid of whole-number weights
// (a1 … e5, rows a to e, columns 1 to 5), scale and bias fields, the include-alpha check box and a
// menu of fourteen preset kernels. Every edit writes one input through the working layer; changes
// of the four inputs from elsewhere come back through their observations. Main thread.
class GVZaredaConvolutionViewController : public GVZaredaFilterViewController {
    Q_OBJECT
    friend class GVZaredaFilterViewController;

public:
    static std::shared_ptr<GVZaredaFilterViewController>
    filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                   GVZaredaViewController *palette);
    ~GVZaredaConvolutionViewController() override;

    // The 25 weight fields in the order a1, a2, … a5, b1, … e5.
    std::vector<KLPaletteNumberTextField *> matrixFields() const;
    KLPaletteNumberTextField *scaleField() const { return scaleField_; }
    KLPaletteNumberTextField *biasField() const { return biasField_; }
    QCheckBox *includeAlphaCheckbox() const { return includeAlphaCheckbox_; }
    ns::PopUpButton *presetsPopup() const { return presetsPopup_; }
    size_t observationCount() const { return filterObserverTokens_.size(); }

    // The fields' shown texts joined by single spaces (an empty field counts as 0).
    QString vectorString() const;
    // Field i shows the i-th entry of the filter's matrix string; fields beyond the entries keep theirs.
    void loadMatrix();
    void loadPresets();
    Q_INVOKABLE void convolutionFieldDidChange(QObject *sender = nullptr);
    Q_INVOKABLE void scaleChanged(QObject *sender = nullptr);
    Q_INVOKABLE void biasChanged(QObject *sender = nullptr);
    Q_INVOKABLE void includeAlphaChanged(QObject *sender = nullptr);
    Q_INVOKABLE void loadPreset(QObject *sender = nullptr);
    void cleanup() override;

    // The presets: title, matrix string, scale, bias (include-alpha is off in every one).
    struct Preset {
        const char *title;
        const char *matrix;
        double scale;
        double bias;
    };
    static const std::array<Preset, 14> &presets();

protected:
    using GVZaredaFilterViewController::GVZaredaFilterViewController;
    void layoutRows() override;

private:
    void write(const QVariant &value, const QString &key);
    void showScaleBiasAndAlpha();
    std::array<QPointer<KLPaletteNumberTextField>, 25> matrix_;
    QPointer<KLPaletteNumberTextField> scaleField_, biasField_;
    QPointer<QCheckBox> includeAlphaCheckbox_;
    QPointer<ns::PopUpButton> presetsPopup_;
    std::vector<quint64> filterObserverTokens_;
};
