#pragma once

#include "color/GVColorWell.h"
#include "color/GVMiniColorWell.h"
#include "filters/GVShadowOffsetWidget.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVComboSlider.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/KLDoubleActionSlider.h"
#include "graphics/GVGraphic.h"
#include "ns/Button.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/Stepper.h"
#include "ns/TextField.h"
#include "window/GVPaletteStackView.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTableView>

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class GVShapeLayer;
class GVShapeMetadataModel;

// The option palette "Text and Shapes" of the vector tools: the style and geometry of the graphics
// selected on the current shape layer in collapsible sections (Text, Fill & Stroke, Geometry, Radius
// Sides & Points, Arrow, Shadow, Align & Combine, Dash, Metadata & Scripting) chosen by the selection
// and the tool. Every control shows one graphic (the first selected, or the tool palette's style
// graphic when nothing is selected) and writes an edit to every selected graphic and, by the edit's
// group, to the graphics listening to the palette or to the style graphic. Refreshes coalesce into
// one per turn of the event loop. The sections are built in code. Main thread.
class GVShapePaletteViewController : public GVPaletteViewController,
                                     public GVMiniColorWellDelegate,
                                     public GVShadowOffsetWidgetDelegate,
                                     public KLNSSliderDelegate,
                                     public GVComboSliderDelegate,
                                     public ns::MenuDelegate,
                                     public ns::TextFieldDelegate {
    Q_OBJECT
public:
    explicit GVShapePaletteViewController(QObject *parent = nullptr);
    ~GVShapePaletteViewController() override;

    // The class name in the palette registry.
    static QString paletteClassName() { return QStringLiteral("GVShapePaletteViewController"); }
    // Registers the factory under the class name (the program and the tests call it).
    static void registerPaletteClass();

    // ---- The graphic sets ----
    std::shared_ptr<GVShapeLayer> currentShapeLayer() const;
    std::vector<GVGraphicPtr> selection() const;
    std::vector<GVGraphicPtr> listeningGraphics() const;
    GVGraphicPtr placeholderGraphic() const;
    // The selection, else the creating graphic, else the style graphic (`usedMock` set), else none.
    std::vector<GVGraphicPtr> selectedGraphicsOrSingleMock(bool *usedMock = nullptr) const;
    static bool graphicsContainClass(const std::vector<GVGraphicPtr> &graphics, const QString &className);
    // The palette controller's selected graphic (the style graphic when none is selected).
    GVGraphicPtr selectedGraphic() const;
    std::optional<QSizeF> selectedGraphicShadowOffset() const override;
    GVColorWell *shapeShadowColorWell() const { return shapeShadowColorWell_; }
    // The selected arrows with the style graphic appended.
    std::vector<GVGraphicPtr> selectedGraphicsOfClassAndMock() const;

    // ---- Sections ----
    GVPaletteStackView *stackView() const { return stackView_; }
    // The section names shown now, in order.
    QStringList sectionNames() const;
    void loadStackViewForSelectedGraphics();
    void expandTextStackItem();
    // The embedded text palette: made through the registry by its class name; none while that class
    // is not registered (the Text section is then left out).
    GVPaletteViewController *textPaletteViewController() const { return textPaletteViewController_; }

    // ---- Refreshing ----
    void updateShapeSelectionInfoNoDelay();
    void updateShapeSelectionInfo();
    void updateShapeSelectionInfoReal();
    void documentChanged();
    // How many refreshes ran (each coalesced request counts once).
    int refreshCount() const { return refreshCount_; }
    // How many times the section stack was rebuilt.
    int stackRebuildCount() const { return stackRebuildCount_; }

    // ---- The edit path ----
    // YES when the edit must stop: the current shape layer is locked and stays locked.
    bool showWarningIfLayerIsLocked();

    // ---- Fill, stroke and line style ----
    Q_INVOKABLE void setHasShapeFillAction(QObject *sender);
    Q_INVOKABLE void setHasShapeStrokeAction(QObject *sender);
    Q_INVOKABLE void toggleShapeFill(QObject *sender = nullptr);
    Q_INVOKABLE void toggleShapeStroke(QObject *sender = nullptr);
    Q_INVOKABLE void setShapeStrokeWidthAction(QObject *sender);
    Q_INVOKABLE void setShapeCornerRadiusAction(QObject *sender);
    Q_INVOKABLE void setHasShapeCornerAction(QObject *sender);
    Q_INVOKABLE void setStrokeStyleAction(QObject *sender);
    Q_INVOKABLE void setCustomStrokeStyleValueAction(QObject *sender);
    Q_INVOKABLE void setLineJoinStyleAction(QObject *sender);
    Q_INVOKABLE void setLineCapStyleAction(QObject *sender);
    Q_INVOKABLE void setLineStrokeAlignStyleAction(QObject *sender);
    Q_INVOKABLE void blendModeChanged(QObject *sender);
    Q_INVOKABLE void antiAliasCheckboxAction(QObject *sender);
    Q_INVOKABLE void snapToPixelsCheckboxAction(QObject *sender);
    Q_INVOKABLE void superellipseCheckboxAction(QObject *sender);
    void updateLineStyles();
    // The colour wells (stroke and fill go to the tool palette, which applies them).
    void miniColorWellDidChangeColor(GVMiniColorWell *well) override;
    void miniColorWellDidClick(GVMiniColorWell *well, QMouseEvent *event) override;
    // The blend-mode pop-up's live preview.
    void menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) override;
    void comboSliderWillShowSlider(ns::Slider *) override {}

    // ---- Geometry, rotation and counts ----
    Q_INVOKABLE void changeSelectedGraphicsBoundsAction(QObject *sender);
    bool fieldHasChangedValue(QObject *sender) const;
    Q_INVOKABLE void changeAngleAction(QObject *sender);
    void sliderDidMouseDown(KLNSSlider *slider, const QMouseEvent *event) override;
    void sliderDidMouseUp(KLNSSlider *slider, const QMouseEvent *event) override;
    bool hasOnlyRadiusLocationShapesSelected() const;
    Q_INVOKABLE void vertextCountChanged(QObject *sender);

    // ---- Shadow and arrow ----
    Q_INVOKABLE void setHasShapeShadowAction(QObject *sender);
    Q_INVOKABLE void setShapeShadowBlurAction(QObject *sender);
    Q_INVOKABLE void setShapeShadowOffsetAction(QObject *sender);
    Q_INVOKABLE void setShapeColorAction(QObject *sender);
    void setShapeShadowColor(const cg::Color &color);
    void reconcileShadowOffset(QSizeF offset);
    Q_INVOKABLE void arrowStyleChange(QObject *sender);
    Q_INVOKABLE void arrowEndPointChange(QObject *sender);
    void updateArrowStyles();
    void showdowOffsetWidgetWillMouseDown() override;
    bool shadowOffsetWidgetShouldMoveShadowOffsetToPoint(GVShadowOffsetWidget *widget,
                                                         QPointF point) override;
    void showdowOffsetWidgetWillMouseUp() override;

    // ---- Align, combine and metadata ----
    // The align, distribute and combine buttons send these actions through the responder chain of
    // the palette's window (the document's responder relays them to the current shape layer).
    Q_INVOKABLE void alignButtonAction(QObject *sender);
    // The action a button sends ("alignLeftEdges:" …).
    static QString actionForAlignButton(const QObject *button);
    void updateMetaDataFields();
    Q_INVOKABLE void metaIDChanged(QObject *sender = nullptr);
    Q_INVOKABLE void addMetaVariableAction(QObject *sender = nullptr);
    Q_INVOKABLE void removeMetaVariableAction(QObject *sender = nullptr);
    // An edited cell of the metadata table: column 0 renames the key, column 1 sets the value, of the
    // entry at that row of the layer's selected graphic.
    void metaKVTextFieldDidUpdate(int row, int column, const QString &text);

    // ---- Lifecycle ----
    void jettison() override;
    void updateKeyAppearance(double alpha) override;
    void viewDidChangeEffectiveAppearance(QObject *sender) override;
    void didLoadInPalette() override;

    // ---- Controls (for the palette controller and the tests) ----
    KLPaletteNumberTextField *angleTextField() const { return angleTextField_; }
    KLNSSlider *angleCircleSlider() const { return angleCircleSlider_; }
    ns::Button *hasStrokeButton() const { return hasStrokeButton_; }
    ns::Button *hasFillButton() const { return hasFillButton_; }
    KLPaletteNumberTextField *lineWidthTextField() const { return lineWidthTextField_; }
    ns::Stepper *lineWidthStepper() const { return lineWidthStepper_; }
    ns::Button *hasRectRadiusButton() const { return hasRectRadiusButton_; }
    KLPaletteNumberTextField *rectRadiusTextField() const { return rectRadiusTextField_; }
    ns::Stepper *rectRadiusStepper() const { return rectRadiusStepper_; }
    ns::PopUpButton *strokeDashStyleButton() const { return strokeDashStyleButton_; }
    KLPaletteNumberTextField *strokeDashCustomDashField() const { return strokeDashCustomDashField_; }
    KLPaletteNumberTextField *strokeDashCustomGapField() const { return strokeDashCustomGapField_; }
    ns::Button *shapeHasShadowButton() const { return shapeHasShadowButton_; }
    ns::Slider *shapeShadowRadiusSlider() const { return shapeShadowRadiusSlider_; }
    GVShadowOffsetWidget *shapeShadowOffsetWidget() const { return shapeShadowOffsetWidget_; }
    KLPaletteNumberTextField *shapeWidthField() const { return shapeWidthField_; }
    KLPaletteNumberTextField *shapeHeightField() const { return shapeHeightField_; }
    KLPaletteNumberTextField *shapeXField() const { return shapeXField_; }
    KLPaletteNumberTextField *shapeYField() const { return shapeYField_; }
    KLPaletteNumberTextField *shapeRadiusField() const { return shapeRadiusField_; }
    KLPaletteNumberTextField *shapeRadiusXField() const { return shapeRadiusXField_; }
    KLPaletteNumberTextField *shapeRadiusYField() const { return shapeRadiusYField_; }
    GVMiniColorWell *strokeColorWell() const { return strokeColorWell_; }
    GVMiniColorWell *fillColorWell() const { return fillColorWell_; }
    GVComboSlider *strokeComboSlider() const { return strokeComboSlider_; }
    ns::Button *unionButton() const { return unionButton_; }
    ns::Button *intersectButton() const { return intersectButton_; }
    ns::Button *differenceButton() const { return differenceButton_; }
    ns::Button *excludeButton() const { return excludeButton_; }
    ns::Button *divideButton() const { return divideButton_; }
    ns::Button *leftAlignButton() const { return leftAlignButton_; }
    ns::Button *topAlignButton() const { return topAlignButton_; }
    ns::Button *bottomAlignButton() const { return bottomAlignButton_; }
    ns::Button *rightAlignButton() const { return rightAlignButton_; }
    ns::Button *verticalDistributeButton() const { return verticalDistributeButton_; }
    ns::Button *horizontaleDistributeButton() const { return horizontaleDistributeButton_; }
    ns::Button *horizontalAlignButton() const { return horizontalAlignButton_; }
    ns::Button *verticalAlignButton() const { return verticalAlignButton_; }
    std::vector<ns::Button *> alignAndCombineButtons() const;
    QLabel *shapeVertextLabelField() const { return shapeVertextLabelField_; }
    ns::TextField *shapeVertextCountField() const { return shapeVertextCountField_; }
    ns::Stepper *shapeVertextCountStepper() const { return shapeVertextCountStepper_; }
    GVPaletteToggleButton *joinStyleButton(int tag) const;
    GVPaletteToggleButton *lineCapStyleButton(int tag) const;
    GVPaletteToggleButton *lineStrokeAlignStyleButton(int tag) const;
    ns::Button *superellipseCheckbox() const { return superellipseCheckbox_; }
    ns::Button *antiAliasCheckbox() const { return antiAliasCheckbox_; }
    ns::Button *snapToPixelsToggleButton() const { return snapToPixelsToggleButton_; }
    ns::PopUpButton *blendModesPopup() const { return blendModesPopup_; }
    KLPaletteNumberTextField *shapeShadowOffsetXField() const { return shapeShadowOffsetXField_; }
    KLPaletteNumberTextField *shapeShadowOffsetYField() const { return shapeShadowOffsetYField_; }
    KLPaletteNumberTextField *shapeShadowRadiusField() const { return shapeShadowRadiusField_; }
    GVColorWell *shadowColorWell() const { return shapeShadowColorWell_; }
    ns::TextField *metaShapeIDField() const { return metaShapeIDField_; }
    QTableView *metaShapeVariableTable() const { return metaShapeVariableTable_; }
    ns::Button *metaAddVariableButton() const { return metaAddVariableButton_; }
    ns::Button *metaRemoveVariableButton() const { return metaRemoveVariableButton_; }
    ns::PopUpButton *arrowStylePopUpButton() const { return arrowStylePopUpButton_; }
    GVPaletteToggleButton *arrowHasStartArrowButton() const { return arrowHasStartArrowButton_; }
    GVPaletteToggleButton *arrowHasEndArrowButton() const { return arrowHasEndArrowButton_; }
    GVActionLabel *shapeXLabel() const { return shapeXLabel_; }
    GVActionLabel *shapeYLabel() const { return shapeYLabel_; }
    GVActionLabel *shapeWidthLabel() const { return shapeWidthLabel_; }
    GVActionLabel *shapeHeightLabel() const { return shapeHeightLabel_; }
    GVActionLabel *shapeShadowOffsetLabel() const { return shapeShadowOffsetLabel_; }
    QWidget *svFillView() const { return svFillView_; }
    QWidget *svAlignOperationsView() const { return svAlignOperationsView_; }
    QWidget *svShapeShadowView() const { return svShapeShadowView_; }
    QWidget *svShapeDashView() const { return svShapeDashView_; }
    QWidget *svShapeFrameView() const { return svShapeFrameView_; }
    QWidget *svStarRadiusView() const { return svStarRadiusView_; }
    QWidget *svShapeMetaView() const { return svShapeMetaView_; }
    QWidget *svArrowOptionsView() const { return svArrowOptionsView_; }

    // The drag handlers of the labels (press phase 0, drag phase 1), as the labels call them.
    void dragLabel(GVActionLabel *label, QPointF offset, int phase, bool onlyShift);

protected:
    void loadView() override;
    // A palette shown with its window (a document opened, the palette moved back in) shows afresh.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Section views (GVShapePaletteViewController.cpp).
    void buildSections();
    void awakeFromNib();
    void setupActionLabels();
    void postSettingChange() const;
    // The graphics of a group-A edit (selection, then listening) and of a group-B edit (selection,
    // then the style graphic).
    std::vector<GVGraphicPtr> groupA() const;
    std::vector<GVGraphicPtr> groupB() const;
    bool inWindow() const;
    void showGeometry(const GVGraphicPtr &representative);
    void showCounts();
    void showShadow(const GVGraphicPtr &representative);
    void updateAlignButtons(const GVGraphicPtr &representative);
    void reloadMetadataTable();

    int refreshCount_ = 0;
    int stackRebuildCount_ = 0;
    bool updatingShapeInfo_ = false;
    bool awoken_ = false;
    double dragStart_[2] = {0, 0};
    bool shadowDragGroupOpen_ = false;

    QPointer<KLPaletteNumberTextField> angleTextField_;
    QPointer<KLNSSlider> angleCircleSlider_;
    QPointer<ns::Button> hasStrokeButton_;
    QPointer<KLPaletteNumberTextField> lineWidthTextField_;
    QPointer<ns::Stepper> lineWidthStepper_;
    QPointer<ns::Button> hasFillButton_;
    QPointer<ns::Button> hasRectRadiusButton_;
    QPointer<ns::PopUpButton> strokeDashStyleButton_;
    QPointer<KLPaletteNumberTextField> strokeDashCustomDashField_;
    QPointer<KLPaletteNumberTextField> strokeDashCustomGapField_;
    QPointer<KLPaletteNumberTextField> rectRadiusTextField_;
    QPointer<ns::Stepper> rectRadiusStepper_;
    QPointer<ns::Button> shapeHasShadowButton_;
    QPointer<ns::Slider> shapeShadowRadiusSlider_;
    QPointer<GVShadowOffsetWidget> shapeShadowOffsetWidget_;
    QPointer<GVColorWell> shapeShadowColorWell_;
    QPointer<KLPaletteNumberTextField> shapeWidthField_, shapeHeightField_, shapeXField_, shapeYField_;
    QPointer<KLPaletteNumberTextField> shapeRadiusField_, shapeRadiusXField_, shapeRadiusYField_;
    QPointer<GVMiniColorWell> strokeColorWell_, fillColorWell_;
    QPointer<GVComboSlider> strokeComboSlider_;
    QPointer<ns::Button> unionButton_, intersectButton_, differenceButton_, excludeButton_, divideButton_;
    QPointer<ns::Button> leftAlignButton_, topAlignButton_, bottomAlignButton_, rightAlignButton_;
    QPointer<ns::Button> verticalDistributeButton_, horizontaleDistributeButton_;
    QPointer<ns::Button> horizontalAlignButton_, verticalAlignButton_;
    QPointer<QLabel> shapeVertextLabelField_;
    QPointer<ns::TextField> shapeVertextCountField_;
    QPointer<ns::Stepper> shapeVertextCountStepper_;
    QPointer<GVPaletteToggleButton> joinStyleButtons_[3];
    QPointer<GVPaletteToggleButton> lineCapStyleButtons_[3];
    // Inside, centre, outside from left to right (tags 1, 0, 2).
    QPointer<GVPaletteToggleButton> lineStrokeAlignStyleButtons_[3];
    QPointer<ns::Button> superellipseCheckbox_, antiAliasCheckbox_, snapToPixelsToggleButton_;
    QPointer<ns::PopUpButton> blendModesPopup_;
    QPointer<KLPaletteNumberTextField> shapeShadowOffsetXField_, shapeShadowOffsetYField_,
        shapeShadowRadiusField_;
    QPointer<ns::TextField> metaShapeIDField_;
    QPointer<QTableView> metaShapeVariableTable_;
    QPointer<QLabel> metaShapeVariableTableLabel_;
    QPointer<ns::Button> metaAddVariableButton_, metaRemoveVariableButton_;
    QPointer<ns::PopUpButton> arrowStylePopUpButton_;
    QPointer<GVPaletteToggleButton> arrowHasStartArrowButton_, arrowHasEndArrowButton_;
    QPointer<GVPaletteViewController> textPaletteViewController_;
    QPointer<GVPaletteStackView> stackView_;
    QPointer<QWidget> svFillView_, svAlignOperationsView_, svShapeShadowView_, svShapeDashView_,
        svShapeFrameView_, svStarRadiusView_, svShapeMetaView_, svArrowOptionsView_;
    QPointer<GVActionLabel> shapeXLabel_, shapeYLabel_, shapeWidthLabel_, shapeHeightLabel_,
        shapeShadowOffsetLabel_;
    GVShapeMetadataModel *metadataModel_ = nullptr;
};
