#pragma once

#include "dialogs/GVMeasurementChange.h"
#include "document/GVDocument.h"
#include "ns/PopUpButton.h"
#include "ns/WindowController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

// The Image Size sheet: a new width and height in pixels, percent, inches or centimetres, a
// resolution per inch or per centimetre, resampling on or off, kept proportions and the resampling
// algorithm (super resolution up to four times when a model is installed), and the rulers' unit. The
// values live in a GVMeasurementChange; the sheet changes nothing itself: when it closes it hands its
// result to the document's imageSizeControllerDidFinish. Kept in the open-object list while shown.
// Main thread.
class GVImageSizeController : public ns::WindowController {
    Q_OBJECT
public:
    enum Algorithm { SimpleAffine = 1, Lanczos = 2, NearestNeighbor = 3, Bicubic = 4, SuperResolution = 5 };

    static GVImageSizeController *showSizeControllerWithDocument(GVDocument &document);

    Q_INVOKABLE void ok(QObject *sender = nullptr);
    Q_INVOKABLE void cancel(QObject *sender = nullptr);
    void close();

    bool returnCode() const { return returnCode_; }
    bool ignoreResample() const { return ignoreResample_; }
    // The preference "resizeAlgorithm", 0 when above 5.
    int resizeAlgorithm() const;
    std::uint64_t pixelWidth() const { return mc_.pixelDimensions().width; }
    std::uint64_t pixelHeight() const { return mc_.pixelDimensions().height; }
    double dpi() const { return mc_.dpi(); }
    GVDocument::ImageSizeResult result() const;
    GVMeasurementChange &mc() { return mc_; }
    const GVMeasurementChange &mc() const { return mc_; }
    std::shared_ptr<GVDocument> document() const { return document_.lock(); }

    // Every commit of a field, and every keystroke (only text its formatter accepts reaches the model).
    void fieldDidChange(KLPaletteNumberTextField *field);
    void controlTextDidChange(KLPaletteNumberTextField *field);
    void changeDPIUnitAction();
    void resizeUnitButtonDidChange();
    void keepAspectRatioAction();
    void resampleButtonDidChange();
    void scaleAlgorithmDidChange();
    void syncValues();
    void updateFormatters();
    void updatePixelCount();
    void updateMaxPixelDimensions();
    void updateAspectRatioButtonAvailablity();
    void updateSuperResolutionAvailability();
    void askForSuperResDownload();

    KLPaletteNumberTextField *widthField() const { return widthField_; }
    KLPaletteNumberTextField *heightField() const { return heightField_; }
    KLPaletteNumberTextField *dpiField() const { return dpiField_; }
    QLabel *pixelsField() const { return pixelsField_; }
    ns::PopUpButton *dpiUnitPopup() const { return dpiUnitPopup_; }
    ns::PopUpButton *unitPopup() const { return unitPopup_; }
    ns::PopUpButton *scalingAlgoPopup() const { return scalingAlgoPopup_; }
    QCheckBox *resampleImageButton() const { return resampleImageButton_; }
    QCheckBox *keepAspectRationButton() const { return keepAspectRationButton_; }
    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    ns::PopUpButton *rulerUnitPopup() const { return rulerUnitPopup_; }

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    explicit GVImageSizeController(GVDocument &document);
    QSizeF canvasSize() const;
    int selectedAlgorithm() const;
    KLPaletteNumberTextField *makeField(QWidget *parent);

    std::weak_ptr<GVDocument> document_;
    QSizeF canvasSize_;
    GVMeasurementChange mc_;
    bool returnCode_ = false;
    bool ignoreResample_ = false;
    bool closed_ = false;
    std::shared_ptr<void> downloadObserver_;
    std::shared_ptr<void> closeObserver_;

    QPointer<KLPaletteNumberTextField> widthField_, heightField_, dpiField_;
    QPointer<QLabel> pixelsField_;
    QPointer<ns::PopUpButton> dpiUnitPopup_, unitPopup_, scalingAlgoPopup_, rulerUnitPopup_;
    QPointer<QCheckBox> resampleImageButton_, keepAspectRationButton_;
    QPointer<QPushButton> okButton_, cancelButton_;
};
