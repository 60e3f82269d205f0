#pragma once

#include "canvas/KLScrollView.h"
#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "dialogs/KLImageDiffView.h"
#include "encoder/KLImageAnimatorCallback.h"
#include "encoder/KLImageEncoder.h"
#include "foundation/GVProfile.h"
#include "ns/Error.h"
#include "ns/Toolbar.h"
#include "ns/ValueTransformer.h"
#include "ns/WindowController.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class GVExportPDFView;
class GVColorWell;
class GVDataMergeController;
class GVDocument;
class GVDoubleActionSlider;
class QToolBar;
class QAction;
class QDialog;
class QLineEdit;
class QMenu;
class QToolButton;
class QProcess;

// The export window of one document: the user picks one of the output formats and its options, and
// sees at once the picture as it will be written. Every change encodes the document's flattened
// picture again with KLImageEncoder on a background thread, decodes the bytes again and shows them in
// the comparison view (preview, original, difference, split, out of gamut) with the byte size, share
// of the document's file, profile, depth and channels. Save writes the encoded bytes; Copy puts them
// on the clipboard; settings are kept as named presets in "Web Export Presets.plist". The window
// stays alive in the open-object list until it closes. Main thread, except the preset class methods.
class GVWebExportController : public ns::WindowController,
                              public KLImageDiffViewDelegate,
                              public ns::ToolbarDelegate {
    Q_OBJECT
public:
    ~GVWebExportController() override;

    // ---- opening
    static GVWebExportController *webExportForDocument(const std::shared_ptr<GVDocument> &document);
    // Data-merge mode: the data-merge format list (no animated, layered or vector types).
    static GVWebExportController *webExportForDataMerge(const std::shared_ptr<GVDocument> &document);
    static GVWebExportController *webExportForDocument(const std::shared_ptr<GVDocument> &document,
                                                       bool isDataMerge);

    // ---- presets (any thread; every call reads the file anew)
    static QString webExportPresetsPath();
    // Once per process: copies the shipped default file when none exists at the presets path.
    static void copyDefaultPresets();
    static QVariantMap mutableWebExportPresets();
    static QVariantMap presetSettingsWithName(const QString &name);
    static bool containsPresetWithName(const QString &name);
    static QStringList orderedWebExportPresetNames();
    static QString correctPresetFromNameCaseInsensitiveName(const QString &name);
    // Writes the whole presets file atomically; false with the error when it cannot. Either way the
    // application's Export Presets menu is rebuilt (through presetsDidChangeHook).
    static bool storeWebExportPresets(const QVariantMap &presets, ns::Error *error = nullptr);
    static std::function<void()> &presetsDidChangeHook();
    // Tests: the next preset operation checks the default file again.
    static void resetDefaultPresetsCopyForTesting();

    // ---- the format
    QString selectedUTI() const;
    static QString massageUTIToValidType(const QString &type) {
        return KLImageEncoder::massageUTIToValidType(type);
    }
    bool selectedUTICanHaveGreaterThan8Depth() const;
    // Chooses the format of the type as the user would (false when the menu has no such item or it
    // is disabled).
    bool chooseFormat(const QString &type);
    // The titles of the format menu in order, "-" for a separator.
    QStringList formatTitles() const;
    bool isFormatEnabled(const QString &type) const;

    // ---- settings
    QVariantMap exportPresetForCurrentParameters() const;
    void loadPresetDictionary(const QVariantMap &settings);
    void loadPresetWithName(const QString &name);
    void storeCurrentSettingsForNextOpen();
    void updateOptionsAvailablity();
    void loadPresets();
    // The preset name sheet's Save with the text typed; answers whether the sheet may close.
    bool savePresetNamed(const QString &typed);
    void removeWebExportPreset(const QString &name);
    // The preset pop-up's titles after its face item ("-" for the separator); with `alternate` as
    // they read while Alt is held.
    QStringList presetMenuTitles(bool alternate = false) const;
    // The chosen colour profile (callable from any thread).
    GVProfile::Ref selectedProfile() const;
    // The alternate of a profile item (its full path) was chosen: the item itself is selected.
    void profileFullPathDidChange(int alternateIndex);
    // The colour-profile pop-up's visible titles ("-" for separators), as with or without Alt held.
    QStringList profileMenuTitles(bool alternate);

    bool trimImage() const { return trimImage_; }
    void setTrimImage(bool on);
    bool embedColorProfile() const { return embedColorProfile_; }
    void setEmbedColorProfile(bool on);
    bool removeMetadata() const { return removeMetadata_; }
    void setRemoveMetadata(bool on);
    bool includeDPI() const { return includeDPI_; }
    void setIncludeDPI(bool on);
    float webExportCompression() const { return webExportCompression_; }
    void setWebExportCompression(double value);
    bool shouldCrushPNG() const { return shouldCrushPNG_; }
    void setShouldCrushPNG(bool on);
    bool shouldIndexPNGColor() const { return shouldIndexPNGColor_; }
    void setShouldIndexPNGColor(bool on);
    quint64 indexPNGColorPower() const { return indexPNGColorPower_; }
    void setIndexPNGColorPower(quint64 power);
    quint64 pdfDPI() const { return pdfDPI_; }
    qint16 hasAlphaState() const { return hasAlphaState_; }
    cg::BitmapContextRef trimmedContext() const { return trimmedContext_; }

    // ---- the pipeline
    void updateImageWithCurrentSettings();
    void cancelBackgroundOperation();
    bool isEncoding() const { return backgroundEncoding_; }
    // Jobs dispatched so far (tests count them).
    int encodesStarted() const { return encodesStarted_; }
    // Results shown so far.
    int resultsShown() const { return resultsShown_; }
    QByteArray encodedImageData() const { return encodedImageData_; }
    cg::ImageRef reworkedImage() const { return reworkedImage_; }
    QVariantMap reworkedMetaData() const { return reworkedMetaData_; }
    QByteArray pdfData() const { return pdfData_; }
    QByteArray svgData() const { return svgData_; }
    QVariantMap lastEncoderOptions() const { return lastEncoderOptions_; }
    bool errorHappened() const { return errorHappened_; }
    // Tests put a slow or recording encoder in place of the real one: called on the job's thread with
    // the prepared encoder and picture.
    using EncodeHook = std::function<QByteArray(KLImageEncoder &encoder, const cg::ImageRef &image)>;
    static void setEncodeHookForTesting(EncodeHook hook);
    // Encode jobs of all windows still running on the background threads (a job of a closed window
    // runs to its end and applies nothing); tests wait for none before they end.
    static int runningJobs();

    // ---- summary and preview
    void updateSizeLabel();
    QString sizeLabelText() const { return sizeLabel_ ? sizeLabel_->text() : QString(); }
    bool canShowOutOfGamut() const;
    ci::CIImagePtr crushingImage() const;
    ci::CIImagePtr cancelImage() const;

    // ---- zoom (the bitmap preview's own zoom, or the PDF preview's)
    bool bitmapPreviewIsActive() const;
    bool pdfPreviewIsActive() const;
    // 0 nothing; in the PDF preview 8 gives 8 (35 when already 8), 50 gives 0.5 (0.25 when already
    // 0.5), any other tag that factor (1 = 100 %).
    void scaleToTag(int tag);
    void zoomToFit();
    void zoomIn();
    void zoomOut();
    Q_INVOKABLE void scaleToActualSize() { scaleToTag(1); }
    // The zoom slider moved: the shown preview takes the scale its position stands for.
    Q_INVOKABLE void scalePreviewSliderAction();
    GVDoubleActionSlider *previewScaleSlider() const;
    double previewScaleSliderValue() const;
    // The slider position standing for a scale and back (GVCanvasSliderScaleTransformer).
    static double previewScaleForSliderValue(double value);
    static double sliderValueForPreviewScale(double scale);
    // The PDF preview's label: "%d%%" with the scale factor × 100 rounded up.
    void updateScaleLabel();
    QString scaleLabelText() const;
    GVExportPDFView *pdfView() const;

    // ---- saving and sharing
    QString fileName() const;
    QStringList extensionsForSelectedImageType() const;
    // The save panel, then the atomic write; a failed write shows an alert and keeps the window.
    Q_INVOKABLE void saveDocument();
    // Writes the encoded bytes to the path; false with an alert when the write fails.
    bool writeEncodedDataToPath(const QString &path);
    // Data-merge mode: asks for a folder and writes every row there with the options shown.
    void saveDataMerge();
    // Data-merge mode's paging bar: the document's rows, the preview following the row shown.
    void dmPageStart();
    void dmPagePrevious();
    void dmPageNext();
    void dmPageEnd();
    void dmUpdateDataMergeUI();
    // Another row is shown: the source picture is made again and encoded.
    void dmCanvasImageUpdated();
    QPushButton *dataMergeNextButton() const { return dataMergeNextButton_; }
    QPushButton *dataMergePreviousButton() const { return dataMergePreviousButton_; }
    QPushButton *dataMergeStartButton() const { return dataMergeStartButton_; }
    QPushButton *dataMergeEndButton() const { return dataMergeEndButton_; }
    QLabel *dataMergePagingLabel() const { return dataMergePagingLabel_; }
    Q_INVOKABLE void cancelExport();
    Q_INVOKABLE void copy();
    QString dragAndDropWriteLocation() const { return dragAndDropWriteLocation_; }
    // The after-export actions: the files of the application's actions folder, each run on the drag
    // file (the file shown); with `reveal` (Alt held while choosing) the file manager shows the action
    // file instead. Answers the started process, or none.
    QProcess *runAction(const QString &actionPath, bool reveal);
    // The actions offered: name and path of each, in name order.
    QList<std::pair<QString, QString>> loadActions() const;
    bool canSave() const;

    // ---- toolbar "GVWindowControllerToolbar": "Options", "Share", "CopyClip", "Scripts"
    ns::Toolbar *windowToolbar() const { return windowToolbar_; }
    ns::ToolbarItem *toolbarItemWithIdentifier(const QString &identifier) const;
    // The item stored under the identifier (the toolbar asks while it builds its items).
    ns::ToolbarItem *itemForItemIdentifier(ns::Toolbar *toolbar, const QString &identifier,
                                           bool willBeInserted) override;
    QStringList defaultItemIdentifiers(ns::Toolbar *toolbar) override;
    QStringList allowedItemIdentifiers(ns::Toolbar *toolbar) override;
    // What sharing hands on: the drag file of the shown result, or nothing.
    QStringList itemsForSharingServicePickerToolbarItem() const;
    // The toolbar's actions (through the responder chain).
    Q_INVOKABLE void toggleOptionsVisible();
    Q_INVOKABLE void copyImageActionNotToBeConfusedWithTextFieldsIfTheyHaveFocus();

    // ---- views (tests)
    QComboBox *formatPopupButton() const { return formatPopup_; }
    QComboBox *presetPopupButton() const { return presetPopup_; }
    QComboBox *depthPopup() const { return depthPopup_; }
    QComboBox *tiffCompressionPopupButton() const { return tiffCompressionPopup_; }
    QComboBox *animatedGIFFPSPopUp() const { return fpsPopup_; }
    QComboBox *colorProfilesPopupButton() const { return profilePopup_; }
    QComboBox *originalPreviewPopup() const { return previewPopup_; }
    QCheckBox *progressiveButton() const { return progressiveButton_; }
    QCheckBox *losslessButton() const { return losslessButton_; }
    QCheckBox *animatedGIFUseOriginalFPSCheckbox() const { return useOriginalFPSCheckbox_; }
    QCheckBox *matteColorButton() const { return matteColorButton_; }
    GVColorWell *matteColorWell() const;
    QColor matteColor() const { return matteColor_; }
    QCheckBox *trimButton() const { return trimButton_; }
    QCheckBox *embedProfileButton() const { return embedProfileButton_; }
    QCheckBox *crushPNGButton() const { return crushPNGButton_; }
    QCheckBox *indexPNGButton() const { return indexPNGButton_; }
    QSlider *compressionSlider() const { return compressionSlider_; }
    QSpinBox *compressionTextField() const { return compressionTextField_; }
    QSlider *indexedPNGSlider() const { return indexedPNGSlider_; }
    QLabel *indexedPNGColorCountLabel() const { return indexedPNGColorCountLabel_; }
    QSpinBox *scaleWidthField() const { return scaleWidthField_; }
    QSpinBox *scaleHeightField() const { return scaleHeightField_; }
    QSpinBox *pdfDPIField() const { return pdfDPIField_; }
    QPushButton *saveButton() const { return saveButton_; }
    QLabel *sizeLabel() const { return sizeLabel_; }
    KLImageDiffView *exportPreviewView() const { return exportPreviewView_; }
    // The option panels shown now, by name ("depth", "resize", "quality", "palette", "pdf",
    // "compression", "animation"), in order.
    QStringList shownOptionPanels() const { return shownPanels_; }
    QWidget *optionPanel(const QString &name) const;
    // The scale fields' edit, as when the user ends typing into one.
    void scaleValueChanged(QSpinBox *field, bool shouldReload = true);
    double differenceTolerance() const;

    // ---- comparison view delegate
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *canvas) override;
    QVariantMap contextOptionsForCICanvas(KLCICanvas *canvas) override;
    bool interpretKeyDownEvent(QKeyEvent *event, KLCICanvas *canvas) override;
    ci::CIImagePtr scaleImage(const ci::CIImagePtr &image, double scale, KLCICanvas *canvas) override;
    bool imageDiffViewShouldChangeDrawModeTo(KLImageDiffView *view, int mode) override;
    void imageDiffViewWillChangeDrawModeTo(KLImageDiffView *view, int mode) override;
    void imageDiffViewDidChangeDrawModeTo(KLImageDiffView *view, int mode) override;
    // The player of an animated export's preview (none for still formats).
    std::shared_ptr<KLImageAnimatorCallback> animatorCallback() const { return animatorCallback_; }
    // SVG renderings made for zoom levels (tests).
    int svgZoomRenderings() const { return svgZoomRenderings_; }

    // Cost limit of the SVG zoom cache, in bytes.
    static constexpr qint64 SVGZoomCacheCostLimit = 419430400;

protected:
    QWidget *loadWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GVWebExportController(const std::shared_ptr<GVDocument> &document, bool isDataMerge);
    void setupFormats();
    void fillPreviewPopup();
    void loadColorProfiles();
    void showProfileAlternates(bool alternate);
    void updateDepthOptions();
    void updateIndexedPNGUI();
    void replaceOptionViews(const QStringList &names);
    void formatPopupChanged();
    void optionChanged();
    void restartEncode();
    void showResult(quint64 generation, const QByteArray &data, const cg::ImageRef &image,
                    const QVariantMap &metadata, int alphaState, const QString &type);
    void imageFinishedEncoding();
    void stopAnimator();
    void writeDragAndDropData();
    void cleanDragAndDropData();
    void setSaveEnabled();
    void loadToolbar();
    // The zoom slider and label show the scale of the preview shown now.
    void bindScaleControlsToShownPreview();
    void followScaleWithSlider(double scale);
    static std::shared_ptr<ns::ValueTransformer> scaleTransformer();
    void validateToolbarItems();
    void documentClosed();
    void cleanup();
    void compressionFieldDidChange();
    void runPresetSheet();
    cg::ColorSpaceRef selectedColorSpace() const;
    QWidget *makePanel(const QString &name, const QString &title);
    bool isType(const QString &type) const { return selectedUTI() == type; }

    std::shared_ptr<GVDocument> gvDocument_;
    bool isForDataMergeOnly_ = false;
    cg::BitmapContextRef bitmapContext_;
    // The trimmed copy of the picture while trimming is on (none when nothing can be trimmed).
    cg::BitmapContextRef trimmedContext_;
    QSizeF originalSize_;
    qint64 lastWidthScaledValue_ = 0, lastHeightScaledValue_ = 0;
    QByteArray encodedImageData_, pdfData_, svgData_;
    cg::ImageRef reworkedImage_;
    QVariantMap reworkedMetaData_;
    QVariantMap lastEncoderOptions_;
    qint64 imageByteLength_ = 0;
    bool loadingViewSettings_ = false;
    bool backgroundEncoding_ = false;
    bool errorHappened_ = false;
    float webExportCompression_ = 0.9f;
    bool trimImage_ = false, embedColorProfile_ = true, removeMetadata_ = true, includeDPI_ = false;
    bool shouldCrushPNG_ = true, shouldIndexPNGColor_ = false, shouldDitherIndexedPNGColor_ = false;
    quint64 indexPNGColorPower_ = 0;
    qint16 hasAlphaState_ = -1;
    quint64 pdfDPI_ = 0;
    bool hadInitialFitToScale_ = false;
    bool closed_ = false;
    std::shared_ptr<GVDataMergeController> dataMergeController() const;
    // Each job carries the generation it was started with; a result is shown only when it is still
    // the current generation and that generation was not cancelled.
    quint64 generation_ = 0;
    quint64 cancelledGeneration_ = 0;
    quint64 shownGeneration_ = 0;
    std::shared_ptr<KLImageEncoder> runningEncoder_;
    int encodesStarted_ = 0;
    int resultsShown_ = 0;
    QTimer retryTimer_;
    QTimer compressionFieldTimer_;
    QTimer paletteTimer_;
    std::vector<std::function<void()>> postImageLoadActionBlocks_;
    // The drag file lives in a private folder of this window (mode 0700), so that two windows
    // exporting the same name never share or delete each other's file.
    std::unique_ptr<QTemporaryDir> dragFolder_;
    QString dragAndDropWriteLocation_;
    // SVG renderings by scale, with their cost in bytes.
    struct ZoomEntry {
        ci::CIImagePtr image;
        qint64 cost = 0;
    };
    std::map<double, ZoomEntry> svgZoomCache_;
    qint64 svgZoomCacheCost_ = 0;
    int svgZoomRenderings_ = 0;
    std::shared_ptr<KLImageAnimatorCallback> animatorCallback_;
    std::shared_ptr<KLImageAnimatorCallbackDelegate> animatorDelegate_;
    QStringList shownPanels_;
    // The profiles the profile pop-up's items stand for (by index), and those of its previous filling.
    std::vector<GVProfile::Ref> profiles_, previousProfiles_;
    std::map<QString, QPointer<QWidget>> panels_;

    QPointer<QComboBox> formatPopup_, presetPopup_, depthPopup_, tiffCompressionPopup_, fpsPopup_,
        profilePopup_, previewPopup_;
    QPointer<QCheckBox> progressiveButton_, losslessButton_, useOriginalFPSCheckbox_, matteColorButton_,
        trimButton_, removeMetadataButton_, includeDPIButton_, embedProfileButton_, matchToProfileButton_,
        crushPNGButton_, indexPNGButton_, ditherPNGButton_;
    QPointer<QSlider> compressionSlider_, indexedPNGSlider_;
    QPointer<QSpinBox> compressionTextField_, scaleWidthField_, scaleHeightField_, pdfDPIField_;
    QPointer<QLabel> sizeLabel_, indexedPNGColorCountLabel_, compressionLabel_;
    QPointer<QPushButton> saveButton_, cancelButton_;
    QPointer<GVColorWell> matteColorWell_;
    QPointer<QPushButton> dataMergeStartButton_, dataMergePreviousButton_, dataMergeNextButton_,
        dataMergeEndButton_;
    QPointer<QLabel> dataMergePagingLabel_;
    QColor matteColor_ = Qt::white;
    QPointer<QWidget> optionsView_, sidebar_;
    QPointer<KLScrollView> exportPreviewScrollView_;
    QPointer<KLImageDiffView> exportPreviewView_;
    QPointer<GVExportPDFView> pdfView_;
    QPointer<QLabel> previewScaleLabel_;
    QPointer<GVDoubleActionSlider> scaleSlider_;
    bool pdfHadInitialFit_ = false;
    QPointer<ns::Toolbar> windowToolbar_;
    // The toolbar's items by identifier (the toolbar owns them once inserted).
    QMap<QString, QPointer<ns::ToolbarItem>> toolbarItems_;
    QPointer<QToolButton> dragFileButton_;
};
