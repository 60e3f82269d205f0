#pragma once

#include "document/GVDocument.h"
#include "ns/Binding.h"
#include "ns/ColorPanel.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/WindowController.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <memory>

// The grid sheet: edits the document's grid live (spacing on an exponential slider, blend mode,
// colour, shown, dots, scaling with zoom, snapping). Every change goes through the document's
// undoable setters; a whole slider drag is one undo step. The slider is bound to "doc.gridSpacing":
// "doc" is a key-value face of the document whose spacing changes are reported by
// GVDocumentDidChangeGridSpacingNotification. Kept in the open-object list while shown. Main thread.
class GVGridPanelController : public ns::WindowController {
    Q_OBJECT
    Q_PROPERTY(QObject *doc READ docAdapter CONSTANT)
public:
    static GVGridPanelController *showGridPanelControllerWithDocument(GVDocument &document);

    Q_INVOKABLE void blendModeDidChange(QObject *sender = nullptr);
    Q_INVOKABLE void cancel(QObject *sender = nullptr) { closeSheet(sender); }
    Q_INVOKABLE void closeSheet(QObject *sender = nullptr);

    std::shared_ptr<GVDocument> doc() const { return doc_; }
    // The document's key-value face the bindings reach as "doc".
    ns::KeyValueAdapter *docAdapter() const { return docAdapter_; }
    bool finished() const { return finished_; }

    ns::Slider *spacingSlider() const { return spacingSlider_; }
    ns::PopUpButton *blendModeButton() const { return blendModeButton_; }
    ns::ColorWell *colorWell() const { return colorWell_; }
    QCheckBox *showsGridCheckbox() const { return showsGridCheckbox_; }
    QCheckBox *drawsDotsCheckbox() const { return drawsDotsCheckbox_; }
    QCheckBox *scalesGridCheckbox() const { return scalesGridCheckbox_; }
    QCheckBox *snapsToGridCheckbox() const { return snapsToGridCheckbox_; }
    QPushButton *closeButton() const { return closeButton_; }

    // Moves the slider as the user does: the binding sets the document's spacing through the
    // exponential transformer.
    void sliderMoved(double position);
    // Opens and closes the undo group that makes one drag one step.
    void sliderPressed();
    void sliderReleased();

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    explicit GVGridPanelController(GVDocument &document);
    // Shows the document's grid in the controls without sending anything back.
    void refreshControls();

    std::shared_ptr<GVDocument> doc_;
    QPointer<ns::KeyValueAdapter> docAdapter_;
    bool finished_ = false;
    bool refreshing_ = false;
    bool dragGroupOpen_ = false;

    QPointer<ns::Slider> spacingSlider_;
    QPointer<ns::PopUpButton> blendModeButton_;
    QPointer<ns::ColorWell> colorWell_;
    QPointer<QCheckBox> showsGridCheckbox_, drawsDotsCheckbox_, scalesGridCheckbox_, snapsToGridCheckbox_;
    QPointer<QPushButton> closeButton_;
};
