#pragma once

#include "cg/Path.h"
#include "color/GVMiniColorWell.h"
#include "ns/Menu.h"
#include "tools/GVCanvasAccessoryBase.h"

#include "ns/PopUpButton.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRectF>

// Stroke (and fill) the selection's outline on the current bitmap layer: a stroke of a width and
// colour inside, centred on or outside the outline, an optional fill of the enclosed area under it
// (never clipped by the alignment), in a blend mode, with or without antialiasing. The layer shows
// the result live through its scratch buffer; Return applies it as one undo step "Stroke Selection",
// Escape discards it; the scratch buffer is left clean either way. The outline is in canvas pixels,
// y up. Main thread.
class GVStrokeSelectionAccessory : public GVCanvasAccessoryBase,
                                   public GVMiniColorWellDelegate,
                                   public ns::MenuDelegate {
public:
    enum AlignStyle : quint64 { Centre = 0, Inside = 1, Outside = 2 };

    static std::shared_ptr<GVStrokeSelectionAccessory>
    initWithLayer(const std::shared_ptr<GVBitmapLayer> &layer, const cg::Path &path, GVCanvas *canvas);
    ~GVStrokeSelectionAccessory() override;

    // ---- The controls' actions (each ends in needsUpdate) ----
    void setLineStrokeAlignStyle(quint64 style);
    void setHasShapeFill(bool flag);
    void setHasShapeStroke(bool flag);
    void setShapeStrokeWidth(double width);
    void setAntialias(bool flag);
    void setBlendMode(int mode);
    void setStrokeColor(const cg::Color &color);
    void setFillColor(const cg::Color &color);
    void updateLineStyles();
    void needsUpdate();
    QRectF currentUpdateBounds() const;

    quint64 alignStyle() const { return alignStyle_; }
    int blendMode() const { return blendMode_; }
    double lineWidth() const;
    bool antialias() const;
    bool hasFill() const;
    bool hasStroke() const;
    QRectF lastStrokedBounds() const { return lastStrokedBounds_; }

    // The palette's controls.
    QLineEdit *lineWidthTextField() const { return lineWidthTextField_; }
    QCheckBox *antiAliasButton() const { return antiAliasButton_; }
    QCheckBox *hasFillButton() const { return hasFillButton_; }
    QCheckBox *hasStrokeButton() const { return hasStrokeButton_; }
    ns::PopUpButton *blendModesPopup() const { return blendModesPopup_; }
    GVMiniColorWell *strokeColorWell() const { return strokeColorWell_; }
    GVMiniColorWell *fillColorWell() const { return fillColorWell_; }

    QString localizedName() const override;
    QWidget *paletteView() const override { return paletteView_; }
    ci::CIImagePtr imageForLayerPreview(GVLayer &layer) override;
    void commitOperationWithSender(const void *sender) override;
    void cancelOperationWithSender(const void *sender) override;

    // ---- Wells and the blend menu ----
    void miniColorWellDidClick(GVMiniColorWell *well, QMouseEvent *event) override;
    void miniColorWellDidChangeColor(GVMiniColorWell *well) override;
    void menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) override;
    void menuDidClose(ns::Menu *menu) override;

private:
    GVStrokeSelectionAccessory() = default;
    void buildPalette();

    bool needsToUpdatePath_ = true;
    bool canvasWasHidingSelection_ = false;
    int blendMode_ = 0;
    cg::Path strokePath_;
    quint64 alignStyle_ = Centre;
    QRectF lastStrokedBounds_;
    QPointer<QWidget> paletteView_;
    QPointer<QCheckBox> antiAliasButton_;
    QPointer<QCheckBox> hasFillButton_;
    QPointer<QCheckBox> hasStrokeButton_;
    QPointer<QLineEdit> lineWidthTextField_;
    QPointer<GVMiniColorWell> strokeColorWell_;
    QPointer<GVMiniColorWell> fillColorWell_;
    QPointer<QPushButton> insideButton_;
    QPointer<QPushButton> centerButton_;
    QPointer<QPushButton> outsideButton_;
    QPointer<ns::PopUpButton> blendModesPopup_;
};
