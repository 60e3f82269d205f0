#pragma once

#include "canvas/GVCanvas.h"
#include "ns/NotificationCenter.h"
#include "tools/GVCanvasAccessoryBase.h"
#include "tools/GVCanvasTransformingBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QSlider>
#include <QString>
#include <QToolButton>
#include <memory>
#include <vector>

class QAction;

// The on-canvas editor of one layer's smart-export settings: the export frame, drawn like a crop
// rectangle and dragged or resized through its cursor rectangles, and a palette in the tool palette's
// option area with the export switch, the file name, the format, the quality, the @1x…@5x scales, the
// frame's four fields and the export buttons. It follows the document's current layer (saving the
// settings of the layer it leaves, loading those of the layer it reaches) and never asks to apply or
// discard: saving, layer changes and other commands go on while it stays. Main thread.
class GVSmartLayerExportAccessory : public GVCanvasAccessoryBase, public GVCanvasTransformingBoxDelegate {
public:
    static std::shared_ptr<GVSmartLayerExportAccessory> initWithLayer(const std::shared_ptr<GVLayer> &layer,
                                                                      GVCanvas *canvas);
    ~GVSmartLayerExportAccessory() override;

    // Installs the canvas's maker of the accessory (the document's smart-export setup command).
    static void registerWithCanvas();

    // ---- The base's hooks ----
    QString localizedName() const override;
    QWidget *paletteView() const override;
    void wasPutInCanvas(GVCanvas *canvas) override;
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return true; }
    unsigned askToCancelOrCommitOperationWithSender(const void *) override { return 2; }
    void commitOperationWithSender(const void *sender) override;
    void cancelOperationWithSender(const void *sender) override;
    void mouseDown(const GVEventPtr &, GVCanvas *) override {}
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    bool selectAll(GVCanvas *canvas) override;

    // ---- The box's delegate ----
    void transformingBoxWillChange(GVCanvasTransformingBox &box) override;
    void transformingBoxDidChange(GVCanvasTransformingBox &box) override;

    // ---- Settings ----
    std::shared_ptr<GVLayer> currentLayer() const;
    void selectedLayerDidChange();
    void loadPropertiesForLayer(const std::shared_ptr<GVLayer> &layer);
    void savePropertiesForLayer(const std::shared_ptr<GVLayer> &layer);
    void updatePropertiesOnLayerAction();
    // The whole-number rectangle of the four fields.
    QRectF currentFrame() const;
    void updateFrameFields();
    GVCanvasTransformingBox *transformBox() const { return transformingBox_.get(); }
    void setExportFrame(const QRectF &frame);
    void resetSmartLayerExportBoundsAction();

    // ---- The palette's actions ----
    void exportFormatDidChange(int index);
    void qualitySliderDidChange();
    void updateQualitySettings();
    // Turns the scale of the item on or off in the current layer's "resolutions".
    void autoScaleExportPopupButtonDidAction(QAction *item);
    // Sets the scales menu's checks and enabled states (before the menu shows).
    void validateScaleItems();
    // Export all: the export switch on, saved, then the document's smart-layer export command.
    void smartLayerExportPassthrough();
    // Export this layer now: a folder panel, then the layer's files written into the folder.
    void smartExportSingleLayerAction();

    // ---- The frame drags (nested loops on the canvas's events) ----
    void beginMovingFrameWithEvent(const GVEventPtr &event);
    void beginMovingKnobWithEvent(int knob, const GVEventPtr &event);
    // The text the last drag step showed in the bubble over the pointer.
    const QString &lastBubbleText() const { return lastBubbleText_; }

    // ---- The palette's controls ----
    QCheckBox *exportButton() const { return exportButton_; }
    QLineEdit *nameField() const { return nameField_; }
    QPushButton *exportActionButton() const { return exportActionButton_; }
    QPushButton *exportAllButton() const { return exportAllButton_; }
    QPushButton *resetBoundsButton() const { return resetBoundsButton_; }
    QPushButton *doneButton() const { return doneButton_; }
    QLineEdit *xField() const { return xField_; }
    QLineEdit *yField() const { return yField_; }
    QLineEdit *widthField() const { return widthField_; }
    QLineEdit *heightField() const { return heightField_; }
    QComboBox *exportFormatPopupButton() const { return exportFormatPopupButton_; }
    QSlider *qualitySlider() const { return qualitySlider_; }
    QLabel *qualityLabel() const { return qualityLabel_; }
    QToolButton *exportAutoScalesPopupButton() const { return exportAutoScalesPopupButton_; }
    QMenu *scalesMenu() const { return scalesMenu_; }

private:
    GVSmartLayerExportAccessory() = default;
    void loadPaletteView();
    void awakeFromNib();
    void redrawFrames(const QRectF &a, const QRectF &b);
    void showBubbleForFrame(const QRectF &frame);
    void frameDragStep(const GVCanvasTransformingBox &box, QRectF &last);
    void frameDragEnded(const std::shared_ptr<GVCanvasTransformingBox> &box, GVCanvas *view);
    QString proposedNameForNewLayer() const;

    std::shared_ptr<GVCanvasTransformingBox> transformingBox_;
    std::weak_ptr<GVLayer> previousLayer_;
    bool hasPreviousLayer_ = false;
    QRectF frameBeforeChange_;
    QString lastBubbleText_;
    bool loading_ = false;
    std::vector<ns::ScopedObserver> observers_;

    QPointer<QWidget> palette_;
    QPointer<QCheckBox> exportButton_;
    QPointer<QLineEdit> nameField_;
    QPointer<QPushButton> exportActionButton_, exportAllButton_, resetBoundsButton_, doneButton_;
    QPointer<QLineEdit> xField_, yField_, widthField_, heightField_;
    QPointer<QComboBox> exportFormatPopupButton_;
    QPointer<QSlider> qualitySlider_;
    QPointer<QLabel> qualityLabel_;
    QPointer<QToolButton> exportAutoScalesPopupButton_;
    QPointer<QMenu> scalesMenu_;
};
