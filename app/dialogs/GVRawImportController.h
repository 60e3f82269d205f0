#pragma once

#include "canvas/KLCICanvas.h"
#include "ci/CIImage.h"
#include "ci/CIRAWFilter.h"
#include "filters/GVHistogramView.h"
#include "foundation/GVProfile.h"
#include "foundation/KLDoubleActionSlider.h"
#include "ns/Button.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/TextField.h"
#include "ns/WindowController.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QTimer>
#include <QVariantMap>
#include <memory>

class GVDocument;

// The camera RAW import window: the file developed through the RAW filter with a live preview (a
// zoomable canvas of the target size with its zoom slider, buttons and label) and its histogram, one row per
// adjustment (a label that resets it, a slider and a field: exposure, shadow bias, boost and shadow boost,
// luminance and colour noise reduction, temperature and tint, baseline exposure, contrast, sharpness; detail,
// local tone map and moiré reduction shown disabled), the lens correction (disabled) and gamut mapping
// switches, the output size (kept to the file's side ratio), the bit depth, named presets and the previous
// import's settings, and Open and Cancel. Open makes a new untitled document of the developed image at the
// target size and closes the window; with Ctrl held the window stays for a further import. The open-object
// list keeps the controller alive while the window is open. Main thread only.
class GVRawImportController : public ns::WindowController, public KLCICanvasDelegate {
    Q_OBJECT
public:
    // Opens the window for the file; when the decoder cannot read it, an alert says so and no window
    // opens (none is returned).
    static GVRawImportController *showRawImportControllerForFileAtURL(const QString &path);
    ~GVRawImportController() override;

    Q_INVOKABLE void ok(QObject *sender = nullptr);
    Q_INVOKABLE void cancel(QObject *sender = nullptr);
    Q_INVOKABLE void sizeDidChange(QObject *sender = nullptr);
    // Resets the property named by the sender's "propertyName" (a row's label) to its opening value.
    Q_INVOKABLE void resetLabelAction(QObject *sender = nullptr);
    // Sets one property back to its value in the opening settings; nothing when it has none.
    void resetFilterKey(const QString &property);
    // Back to the opening settings and the full size.
    Q_INVOKABLE void reset(QObject *sender = nullptr);

    // The settings dictionary: "rawFilterSettings" (property name to number), "width", "height",
    // "colorDepth".
    QVariantMap currentSettingsAsPropertyList() const;
    // Applies a settings dictionary (older input keys read as property names). A size of another
    // side ratio than the file's becomes the largest size of the file's ratio inside it.
    void resetSettingsTo(const QVariantMap &settings);
    static QString keyNameToPropertyName(const QString &key);
    QVariantMap defaultOpeningSettings() const { return defaultOpeningSettings_; }

    // Presets: the pull-down lists "Use Previous Import Settings" (when there are any), the presets of
    // "rawImportPresets" by name (each with its Alt-alternate "Remove “…”") and "Save Preset…".
    ns::PopUpButton *presetsPopUp() const { return presetsPopUp_; }
    void rebuildPresetsMenu();
    void presetChosen(const QString &name);
    void deletePreset(const QString &name);
    // Opens the preset-name sheet; `closePresetSheetAction` with tag 0 cancels, another tag saves the
    // name typed (an empty or duplicate name shows its alert and keeps the sheet).
    Q_INVOKABLE void saveDocument(QObject *sender = nullptr);
    void closePresetSheetAction(int tag);
    QDialog *presetSheet() const { return presetSheet_; }
    QLineEdit *presetNameField() const { return presetNameField_; }
    // Makes the document as the open button does, the window staying open when `keepWindow`; none when
    // the image could not be made.
    std::shared_ptr<GVDocument> openDocument(bool keepWindow);
    void updateImage();
    void loadBitDepth();
    // Fills the colour pop-up: every installed profile fit for documents (each with its Alt-alternate
    // showing the file's path), the one named `name` selected; when none is, a separator and an item
    // of that name (or "Unknown Color Profile") without a profile, selected. With
    // "rawImportUseNewImageColorSpace" the default RGB profile is selected when listed.
    void loadColorProfilesWithDefaultName(const QString &name);
    ns::PopUpButton *colorPopUp() const { return colorPopUp_; }
    // The decoder-version pop-up; shown only with the preference "showRAWVersion".
    ns::PopUpButton *versionPopUp() const { return versionPopUp_; }
    // The profile of the selected colour item; none for the item without one.
    GVProfile::Ref selectedProfile() const;
    void closeDown();

    ci::CIRAWFilter *rawFilter() const { return filter_.get(); }
    QSize targetSize() const { return targetSize_; }
    bool isClosed() const { return closed_; }
    QImage previewImage() const { return preview_; }

    // The preview canvas and its zoom controls; the actions below are forwarded to the canvas.
    KLCICanvas *previewView() const { return previewView_; }
    GVDoubleActionSlider *zoomSlider() const { return zoomSlider_; }
    QLabel *zoomLabel() const { return zoomLabel_; }
    ns::Button *zoomInButton() const { return zoomInButton_; }
    ns::Button *zoomOutButton() const { return zoomOutButton_; }
    QPushButton *helpButton() const { return helpButton_; }
    Q_INVOKABLE void scaleToActualSize(QObject *sender = nullptr);
    Q_INVOKABLE void zoomToFit(QObject *sender = nullptr);
    Q_INVOKABLE void zoomIn(QObject *sender = nullptr);
    Q_INVOKABLE void zoomOut(QObject *sender = nullptr);
    // Scales the preview by the sender's tag (a control's or a menu item's).
    Q_INVOKABLE void scaleToTag(QObject *sender = nullptr);
    // Opens the help page about camera RAW files.
    Q_INVOKABLE void openRAWHelp(QObject *sender = nullptr);
    // The canvas's questions: the image is the target size; the depth mode of the selected depth (0
    // for 8 bits, 2 for 32, 1 otherwise).
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *canvas) override;
    // Zoomed out to under half, the preview is sampled from reduced copies of the shown picture, so
    // that fine detail blurs instead of aliasing.
    ci::CIImagePtr scaleImage(const ci::CIImagePtr &image, double scale, KLCICanvas *canvas) override;
    int bitDepthForCICanvas(KLCICanvas *canvas) const;
    QLabel *cameraLabel() const { return cameraLabel_; }
    ns::Slider *exposureSlider() const { return sliderForProperty(QStringLiteral("exposure")); }
    ns::TextField *exposureField() const { return fieldForProperty(QStringLiteral("exposure")); }
    // The controls of an adjustment by its property name; none for an unknown name.
    ns::Slider *sliderForProperty(const QString &property) const;
    ns::TextField *fieldForProperty(const QString &property) const;
    QWidget *labelForProperty(const QString &property) const;
    QCheckBox *gamutMappingCheckbox() const { return gamutMappingCheckbox_; }
    GVHistogramView *histogramView() const { return histogramView_; }
    ns::TextField *widthField() const { return widthField_; }
    ns::TextField *heightField() const { return heightField_; }
    ns::PopUpButton *depthPopUp() const { return depthPopUp_; }
    // The rows of what the decoder does not do, by their labels ("Detail", "Local Tone Map", "Moiré
    // Reduction", "Lens Correction").
    QList<QWidget *> unsupportedControls() const { return unsupported_; }
    QPushButton *openButton() const { return openButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

protected:
    QWidget *loadWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void awakeFromNib() override;

private:
    explicit GVRawImportController(std::shared_ptr<ci::CIRAWFilter> filter);
    struct Row {
        QString property, legacyKey;
        QPointer<QPushButton> label;
        QPointer<ns::Slider> slider;
        QPointer<ns::TextField> field;
        bool supported = true;
    };
    void addRow(QGridLayout *grid, int &row, const QString &title, const QString &property,
                const QString &legacyKey, bool supported);
    void bindCIKey(Row &row);
    void setValue(const QString &property, double value, QObject *from);
    void refreshControls();
    void applyTargetSize(QSize size);
    // The width the preview is developed at: the target width at the canvas's zoom (on the screen's
    // pixels), at most the target width, at least 16.
    int wantedPreviewWidth() const;
    // After a resize or zoom: a preview that followed the fit is fitted again, and one whose
    // resolution no longer matches the zoom is developed again.
    void previewGeometryChanged();
    void colorChosen(ns::MenuItem *item);
    // The full-size image reduced to the target size with Lanczos resampling, in its own colour space.
    cg::ImageRef scaledForTarget(const cg::ImageRef &image, double scale, int depth) const;
    // The image in the selected profile's space (8 and 16 bits as integers, 32 as float); the image as
    // it is without a profile, or when the profile gives no colour space (logged).
    cg::ImageRef inSelectedSpace(const cg::ImageRef &image, int depth, bool forPreview) const;

    std::shared_ptr<ci::CIRAWFilter> filter_;
    QSize targetSize_;
    QImage preview_;
    bool closed_ = false;
    bool refreshing_ = false;

    QVariantMap defaultOpeningSettings_;
    ci::CIImagePtr pendingHistogram_;
    // The picture last drawn zoomed out, and the same picture keeping its reduced copies.
    ci::CIImagePtr reducedFor_, reducedCopies_;
    bool histogramQueued_ = false;
    std::vector<Row> rows_;
    QPointer<KLScrollView> previewScrollView_;
    QPointer<KLCICanvas> previewView_;
    QPointer<GVDoubleActionSlider> zoomSlider_;
    QPointer<QLabel> zoomLabel_, cameraLabel_;
    QPointer<ns::Button> zoomInButton_, zoomOutButton_;
    QPointer<QPushButton> helpButton_;
    // The fit scale last applied (the preview follows the window while it stays there), and the width
    // the preview shown was developed for.
    double fitScale_ = 0;
    int developedWidth_ = 0;
    QPointer<ns::TextField> widthField_, heightField_;
    QPointer<ns::PopUpButton> depthPopUp_, presetsPopUp_, colorPopUp_, versionPopUp_;
    GVProfile::List profiles_;
    QPointer<QCheckBox> lensCheckbox_, gamutMappingCheckbox_;
    QPointer<GVHistogramView> histogramView_;
    QPointer<QDialog> presetSheet_;
    QPointer<QTimer> resizeTimer_;
    QPointer<QLineEdit> presetNameField_;
    QList<QWidget *> unsupported_;
    QPointer<QPushButton> openButton_, cancelButton_;
};
