#pragma once

#include "document/GVDocument.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QCheckBox;
class QComboBox;
class QSlider;
class QWidget;

// The accessory under the document's save and export panels: a format pop-up with the writable
// formats, and rows for TIFF compression, lossy quality, CMYK, applying the layer mask and cropping to
// the canvas, each shown only for the formats that use it. The pop-up's items carry their type
// identifier as data; the panel's name filter follows the chosen type, and in a save the chosen type
// follows the extension typed into the name.
class GVSaveOptionsController : public QObject,
                                public GVDocument::SaveOptionsController,
                                public std::enable_shared_from_this<GVSaveOptionsController> {
    Q_OBJECT

public:
    // Item data roles of the format pop-up besides the type (Qt::UserRole): an alternate item (shown in
    // place of the one before while Alt is held) and its key-equivalent modifier word.
    static constexpr int AlternateRole = Qt::UserRole + 1;
    static constexpr int KeyEquivalentModifierRole = Qt::UserRole + 2;

    static std::shared_ptr<GVSaveOptionsController>
    saveOptionsControllerForDocument(GVDocument &document, GVDocument::SavePanelRequest &panel);
    // Installs this accessory as the document's save-options factory.
    static void registerAsSaveOptionsControllerFactory();

    GVSaveOptionsController();
    ~GVSaveOptionsController() override;

    // Fills the format pop-up; "includePDF" (boolean) says whether the layers make a clean PDF.
    void updateSaveableFileTypesWithOptions(const QVariantMap &options);
    // Puts the accessory into the panel and observes the panel's hiding.
    void commitToPanel(GVDocument::SavePanelRequest &request) override;
    void panelDidRun(const GVDocument::SavePanelRequest &request) override;
    void rebuildFormats(const QVariantMap &options) override { updateSaveableFileTypesWithOptions(options); }

    QString selectedFormatType() const override;
    QString selectedFormatTitle() const;
    // Selects the first item of the type and arranges the rows and the panel for it, as a choice does.
    void setSelectedFormatType(const QString &type) override;
    QVariantMap orviaBitmapOptions() const override;
    bool CMYKIsOptionable() const;
    void setIsForExport(bool flag) override { isForExport_ = flag; }
    bool isForExport() const override { return isForExport_; }

    // Shows the rows the type uses.
    void arrangeOptionsUsingType(const QString &type);
    // Sets the panel's allowed types and name filter for the type.
    void updatePanelNameForType(const QString &type);
    // The format pop-up's action.
    void saveTypeChangedAction(int index);
    // The name typed into a save panel: an extension of a type the pop-up offers chooses that type (an
    // export's name may carry any extension and leaves the choice alone).
    void panelNameDidChange(const QString &name);

    QWidget *view() const { return view_; }
    QComboBox *formatPopUpButton() const { return formatPopUpButton_; }
    QComboBox *compressionOptionsPopUpButton() const { return compressionOptionsPopUpButton_; }
    QSlider *compressionAmountSlider() const { return compressionAmountSlider_; }
    QCheckBox *CMYKCheckbox() const { return CMYKCheckbox_; }
    QCheckBox *applyMaskCheckbox() const { return applyMaskCheckbox_; }
    QCheckBox *cropToCanvasCheckbox() const { return cropToCanvasCheckbox_; }
    // The object names of the rows now shown, top to bottom ("format", "compression", "quality",
    // "CMYK", "applyMask", "cropToCanvas").
    QStringList shownRows() const;
    const QString &observerCloseToken() const { return observerCloseToken_; }
    GVDocument::SavePanelRequest *panel() const { return panel_; }

private:
    void fillCompressionOptions();
    void panelDidBecomeInvisible();

    std::weak_ptr<GVDocument> document_;
    GVDocument::SavePanelRequest *panel_ = nullptr;
    bool isForExport_ = false;
    QString observerCloseToken_;

    QPointer<QWidget> view_;
    QWidget *formatContainerView_ = nullptr;
    QComboBox *formatPopUpButton_ = nullptr;
    QWidget *compressionOptionsContainerView_ = nullptr;
    QComboBox *compressionOptionsPopUpButton_ = nullptr;
    QWidget *compressionSliderContainerView_ = nullptr;
    QSlider *compressionAmountSlider_ = nullptr;
    QWidget *CMYKContainerView_ = nullptr;
    QCheckBox *CMYKCheckbox_ = nullptr;
    QWidget *applyMaskContainerView_ = nullptr;
    QCheckBox *applyMaskCheckbox_ = nullptr;
    QWidget *cropToCanvasContainerView_ = nullptr;
    QCheckBox *cropToCanvasCheckbox_ = nullptr;
};
