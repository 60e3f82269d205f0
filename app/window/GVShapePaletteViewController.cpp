// The shape palette's frame: its section views built in code, the choice of sections by the selection
// and the tool, the refresh that shows the representative graphic (coalesced to one per turn of the
// event loop) and the sets of graphics every edit reaches. The controls' actions live in the topic
// files (+Style, +Geometry, +Shadow, +Metadata).

#include "window/GVShapePaletteViewController.h"

#include "color/GVColorWell.h"
#include "color/GVDuoColorWell.h"
#include "document/GVActionContext.h"
#include "document/GVDocument.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVNamedResources.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLMeasurementFormatter.h"
#include "foundation/KLNSMenuAdditions.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "ns/Button.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/Stepper.h"
#include "ns/UserDefaults.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVPaletteStackView.h"
#include "window/GVPaletteStackViewItemController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolPaletteView.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVToolTags.h"
#include "window/KLPaletteNumberTextField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString textPaletteClassName = QStringLiteral("GVTextPaletteViewController");

QLabel *smallLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

ns::Button *checkbox(const QString &title, QWidget *parent) {
    auto *button = new ns::Button(parent);
    button->setButtonType(ns::Button::ButtonType::Switch);
    button->setTitle(title);
    return button;
}

ns::Button *imageButton(const QString &imageName, QWidget *parent) {
    auto *button = new ns::Button(parent);
    button->setImageName(imageName);
    const QPixmap image = GVImageNamed(imageName);
    if (!image.isNull()) button->setImage(image.toImage());
    button->setFixedSize(28, 24);
    return button;
}

GVPaletteToggleButton *toggle(const QString &imageName, qint64 tag, qint64 layout, QWidget *parent) {
    auto *button = new GVPaletteToggleButton(parent);
    button->setImageName(imageName);
    const QPixmap image = GVImageNamed(imageName);
    if (!image.isNull()) button->setImage(image.toImage());
    button->setTag(tag);
    button->setKllayout(layout);
    button->setFixedSize(28, 22);
    return button;
}

// A number field with a pixel formatter that allows fractions.
KLPaletteNumberTextField *pixelField(QWidget *parent, int width = 52) {
    auto *field = new KLPaletteNumberTextField(parent);
    auto formatter = std::make_shared<KLMeasurementFieldFormatter>();
    formatter->usesFractionalPixels = true;
    formatter->setMeasurementFormatter(
        KLMeasurementFormatter::formatterWithFormat(KLMeasurementFormatter::Pixels));
    field->setFormatter(formatter);
    field->setFixedWidth(width);
    return field;
}

// A geometry field: fractional pixels shown in the current document's unit.
KLPaletteNumberTextField *documentUnitField(QWidget *parent) {
    auto *field = new KLPaletteNumberTextField(parent);
    auto formatter = std::make_shared<KLMeasurementFieldFormatter>();
    formatter->usesFractionalPixels = true;
    field->setFormatter(formatter);
    field->setFixedWidth(62);
    return field;
}

QWidget *sectionView(QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setAttribute(Qt::WA_StyledBackground, false);
    return view;
}

} // namespace

// ---- Making and registering ----

GVShapePaletteViewController::GVShapePaletteViewController(QObject *parent)
    : GVPaletteViewController(parent) {}

GVShapePaletteViewController::~GVShapePaletteViewController() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void GVShapePaletteViewController::registerPaletteClass() {
    GVPaletteViewController::registerPaletteClass(paletteClassName(),
                                                  [] { return new GVShapePaletteViewController; });
}

void GVShapePaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new GVPaletteStackViewScrollView(root);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    stackView_ = new GVPaletteStackView;
    stackView_->setObjectName(QStringLiteral("shapeStackView"));
    scroll->setWidget(stackView_);
    layout->addWidget(scroll);
    buildSections();
    awakeFromNib();
    root->installEventFilter(this);
}

bool GVShapePaletteViewController::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && isViewLoaded() && watched == view()) updateShapeSelectionInfo();
    return GVPaletteViewController::eventFilter(watched, event);
}

void GVShapePaletteViewController::buildSections() {
    QWidget *holder = stackView_;

    // ---- Fill & Stroke ----
    svFillView_ = sectionView(holder);
    svFillView_->setObjectName(QStringLiteral("svFillView"));
    {
        auto *grid = new QGridLayout(svFillView_);
        grid->setContentsMargins(8, 2, 8, 2);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(5);
        hasFillButton_ = checkbox(KLLocalizedString("Fill"), svFillView_);
        fillColorWell_ = new GVMiniColorWell(svFillView_);
        fillColorWell_->setToolTip(KLLocalizedString("Fill color"));
        grid->addWidget(hasFillButton_, 0, 0);
        grid->addWidget(fillColorWell_, 0, 1, Qt::AlignLeft);

        hasStrokeButton_ = checkbox(KLLocalizedString("Stroke"), svFillView_);
        strokeColorWell_ = new GVMiniColorWell(svFillView_);
        strokeColorWell_->setToolTip(KLLocalizedString("Stroke color"));
        lineWidthTextField_ = pixelField(svFillView_);
        lineWidthTextField_->setObjectName(QStringLiteral("lineWidthTextField"));
        lineWidthTextField_->setToolTip(KLLocalizedString("Stroke width (\"r 2 6\" gives random widths)"));
        strokeComboSlider_ = new GVComboSlider(svFillView_);
        strokeComboSlider_->setTextField(lineWidthTextField_);
        strokeComboSlider_->setDelegate(this);
        lineWidthStepper_ = new ns::Stepper(svFillView_);
        lineWidthStepper_->setMinValue(0);
        lineWidthStepper_->setMaxValue(1000);
        lineWidthStepper_->setIncrement(1);
        auto *width = new QHBoxLayout;
        width->setSpacing(0);
        width->addWidget(lineWidthTextField_);
        width->addWidget(strokeComboSlider_);
        width->addSpacing(2);
        width->addWidget(lineWidthStepper_);
        width->addStretch();
        grid->addWidget(hasStrokeButton_, 1, 0);
        grid->addWidget(strokeColorWell_, 1, 1, Qt::AlignLeft);
        grid->addLayout(width, 1, 2);

        hasRectRadiusButton_ = checkbox(KLLocalizedString("Corner"), svFillView_);
        rectRadiusTextField_ = pixelField(svFillView_);
        rectRadiusTextField_->setToolTip(KLLocalizedString("Corner radius"));
        rectRadiusStepper_ = new ns::Stepper(svFillView_);
        rectRadiusStepper_->setMinValue(0);
        rectRadiusStepper_->setMaxValue(10000);
        rectRadiusStepper_->setIncrement(1);
        auto *corner = new QHBoxLayout;
        corner->setSpacing(2);
        corner->addWidget(rectRadiusTextField_);
        corner->addWidget(rectRadiusStepper_);
        corner->addStretch();
        grid->addWidget(hasRectRadiusButton_, 2, 0, 1, 2);
        grid->addLayout(corner, 2, 2);
        superellipseCheckbox_ = checkbox(KLLocalizedString("Smooth corners"), svFillView_);
        superellipseCheckbox_->setToolTip(KLLocalizedString("Superellipse corners"));
        grid->addWidget(superellipseCheckbox_, 3, 0, 1, 3);

        auto *styles = new QHBoxLayout;
        styles->setSpacing(0);
        const char *joins[] = {"shape-join-miter", "shape-join-round", "shape-join-bevel"};
        const char *caps[] = {"shape-cap-butt", "shape-cap-round", "shape-cap-square"};
        const char *aligns[] = {"shape-stroke-inside", "shape-stroke-center", "shape-stroke-outside"};
        const qint64 alignTags[] = {1, 0, 2};
        for (int i = 0; i < 3; ++i) {
            joinStyleButtons_[i] = toggle(QString::fromLatin1(joins[i]), i, i + 1, svFillView_);
            styles->addWidget(joinStyleButtons_[i]);
        }
        styles->addSpacing(8);
        for (int i = 0; i < 3; ++i) {
            lineCapStyleButtons_[i] = toggle(QString::fromLatin1(caps[i]), i, i + 1, svFillView_);
            styles->addWidget(lineCapStyleButtons_[i]);
        }
        styles->addSpacing(8);
        for (int i = 0; i < 3; ++i) {
            lineStrokeAlignStyleButtons_[i] =
                toggle(QString::fromLatin1(aligns[i]), alignTags[i], i + 1, svFillView_);
            styles->addWidget(lineStrokeAlignStyleButtons_[i]);
        }
        styles->addStretch();
        grid->addLayout(styles, 4, 0, 1, 3);

        blendModesPopup_ = new ns::PopUpButton(svFillView_);
        blendModesPopup_->setObjectName(QStringLiteral("shapeBlendModesPopup"));
        grid->addWidget(smallLabel(KLLocalizedString("Blend:"), svFillView_), 5, 0);
        grid->addWidget(blendModesPopup_, 5, 1, 1, 2);
        antiAliasCheckbox_ = checkbox(KLLocalizedString("Anti-alias"), svFillView_);
        snapToPixelsToggleButton_ = checkbox(KLLocalizedString("Snap to pixels"), svFillView_);
        grid->addWidget(antiAliasCheckbox_, 6, 0, 1, 2);
        grid->addWidget(snapToPixelsToggleButton_, 6, 2);
        grid->setColumnStretch(2, 1);
    }

    // ---- Geometry ----
    svShapeFrameView_ = sectionView(holder);
    svShapeFrameView_->setObjectName(QStringLiteral("svShapeFrameView"));
    {
        auto *grid = new QGridLayout(svShapeFrameView_);
        grid->setContentsMargins(8, 2, 8, 2);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(5);
        auto label = [this](const QString &text) {
            auto *l = new GVActionLabel(svShapeFrameView_);
            l->setStringValue(text);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFixedWidth(18);
            return l;
        };
        shapeXLabel_ = label(QStringLiteral("X"));
        shapeYLabel_ = label(QStringLiteral("Y"));
        shapeWidthLabel_ = label(QStringLiteral("W"));
        shapeHeightLabel_ = label(QStringLiteral("H"));
        shapeXField_ = documentUnitField(svShapeFrameView_);
        shapeYField_ = documentUnitField(svShapeFrameView_);
        shapeWidthField_ = documentUnitField(svShapeFrameView_);
        shapeHeightField_ = documentUnitField(svShapeFrameView_);
        shapeXField_->setObjectName(QStringLiteral("shapeXField"));
        shapeYField_->setObjectName(QStringLiteral("shapeYField"));
        shapeWidthField_->setObjectName(QStringLiteral("shapeWidthField"));
        shapeHeightField_->setObjectName(QStringLiteral("shapeHeightField"));
        grid->addWidget(shapeXLabel_, 0, 0);
        grid->addWidget(shapeXField_, 0, 1);
        grid->addWidget(shapeYLabel_, 0, 2);
        grid->addWidget(shapeYField_, 0, 3);
        grid->addWidget(shapeWidthLabel_, 1, 0);
        grid->addWidget(shapeWidthField_, 1, 1);
        grid->addWidget(shapeHeightLabel_, 1, 2);
        grid->addWidget(shapeHeightField_, 1, 3);
        angleTextField_ = new KLPaletteNumberTextField(svShapeFrameView_);
        angleTextField_->setFixedWidth(62);
        angleTextField_->setToolTip(KLLocalizedString("Rotation"));
        auto angleFormatter = std::make_shared<KLFloatFormatter>();
        angleFormatter->shouldShowDegreeSymbol = true;
        angleFormatter->numberOfDecimalPlaces = 2;
        angleTextField_->setFormatter(angleFormatter);
        angleCircleSlider_ = new KLNSSlider(svShapeFrameView_);
        angleCircleSlider_->setSliderType(ns::Slider::SliderType::Circular);
        angleCircleSlider_->setFixedSize(28, 28);
        angleCircleSlider_->setToolTip(KLLocalizedString("Rotation"));
        grid->addWidget(smallLabel(KLLocalizedString("Angle"), svShapeFrameView_), 2, 0, 1, 1,
                        Qt::AlignRight);
        grid->addWidget(angleTextField_, 2, 1);
        grid->addWidget(angleCircleSlider_, 2, 2, 1, 2, Qt::AlignLeft);
        grid->setColumnStretch(4, 1);
    }

    // ---- Radius, Sides, & Points ----
    svStarRadiusView_ = sectionView(holder);
    svStarRadiusView_->setObjectName(QStringLiteral("svStarRadiusView"));
    {
        auto *grid = new QGridLayout(svStarRadiusView_);
        grid->setContentsMargins(8, 2, 8, 2);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(5);
        shapeRadiusField_ = documentUnitField(svStarRadiusView_);
        shapeRadiusXField_ = documentUnitField(svStarRadiusView_);
        shapeRadiusYField_ = documentUnitField(svStarRadiusView_);
        grid->addWidget(smallLabel(KLLocalizedString("Radius:"), svStarRadiusView_), 0, 0, Qt::AlignRight);
        grid->addWidget(shapeRadiusField_, 0, 1);
        grid->addWidget(smallLabel(KLLocalizedString("Center:"), svStarRadiusView_), 1, 0, Qt::AlignRight);
        grid->addWidget(shapeRadiusXField_, 1, 1);
        grid->addWidget(shapeRadiusYField_, 1, 2);
        shapeVertextLabelField_ = smallLabel(KLLocalizedString("Points & Sides:"), svStarRadiusView_);
        shapeVertextCountField_ = new ns::TextField(svStarRadiusView_);
        shapeVertextCountField_->setFixedWidth(44);
        shapeVertextCountStepper_ = new ns::Stepper(svStarRadiusView_);
        shapeVertextCountStepper_->setMinValue(2);
        shapeVertextCountStepper_->setMaxValue(1000);
        shapeVertextCountStepper_->setIncrement(1);
        grid->addWidget(shapeVertextLabelField_, 2, 0, Qt::AlignRight);
        auto *count = new QHBoxLayout;
        count->setSpacing(2);
        count->addWidget(shapeVertextCountField_);
        count->addWidget(shapeVertextCountStepper_);
        count->addStretch();
        grid->addLayout(count, 2, 1, 1, 2);
        grid->setColumnStretch(3, 1);
    }

    // ---- Arrow ----
    svArrowOptionsView_ = sectionView(holder);
    svArrowOptionsView_->setObjectName(QStringLiteral("svArrowOptionsView"));
    {
        auto *row = new QHBoxLayout(svArrowOptionsView_);
        row->setContentsMargins(8, 2, 8, 2);
        arrowStylePopUpButton_ = new ns::PopUpButton(svArrowOptionsView_);
        arrowHasStartArrowButton_ = toggle(QStringLiteral("shape-arrow-start"), 0, 1, svArrowOptionsView_);
        arrowHasEndArrowButton_ = toggle(QStringLiteral("shape-arrow-end"), 1, 3, svArrowOptionsView_);
        arrowHasStartArrowButton_->setToolTip(KLLocalizedString("Arrow head at the start"));
        arrowHasEndArrowButton_->setToolTip(KLLocalizedString("Arrow head at the end"));
        row->addWidget(arrowStylePopUpButton_);
        row->addSpacing(8);
        row->setSpacing(0);
        row->addWidget(arrowHasStartArrowButton_);
        row->addWidget(arrowHasEndArrowButton_);
        row->addStretch();
    }

    // ---- Shadow ----
    svShapeShadowView_ = sectionView(holder);
    svShapeShadowView_->setObjectName(QStringLiteral("svShapeShadowView"));
    {
        auto *grid = new QGridLayout(svShapeShadowView_);
        grid->setContentsMargins(8, 2, 8, 2);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(5);
        shapeHasShadowButton_ = checkbox(KLLocalizedString("Shadow"), svShapeShadowView_);
        shapeShadowColorWell_ = new GVColorWell(svShapeShadowView_);
        shapeShadowColorWell_->setFixedSize(36, 20);
        shapeShadowColorWell_->setToolTip(KLLocalizedString("Shadow color"));
        grid->addWidget(shapeHasShadowButton_, 0, 0);
        grid->addWidget(shapeShadowColorWell_, 0, 1, Qt::AlignLeft);
        shapeShadowRadiusSlider_ = new ns::Slider(svShapeShadowView_);
        shapeShadowRadiusSlider_->setMinValue(0);
        shapeShadowRadiusSlider_->setMaxValue(100);
        shapeShadowRadiusSlider_->setControlSize(ns::Slider::ControlSize::Small);
        shapeShadowRadiusField_ = pixelField(svShapeShadowView_);
        grid->addWidget(smallLabel(KLLocalizedString("Blur"), svShapeShadowView_), 1, 0);
        grid->addWidget(shapeShadowRadiusSlider_, 1, 1);
        grid->addWidget(shapeShadowRadiusField_, 1, 2);
        shapeShadowOffsetLabel_ = new GVActionLabel(svShapeShadowView_);
        shapeShadowOffsetLabel_->setStringValue(KLLocalizedString("Offset"));
        shapeShadowOffsetXField_ = pixelField(svShapeShadowView_);
        shapeShadowOffsetYField_ = pixelField(svShapeShadowView_);
        shapeShadowOffsetWidget_ = new GVShadowOffsetWidget(svShapeShadowView_);
        shapeShadowOffsetWidget_->setFixedSize(44, 44);
        shapeShadowOffsetWidget_->setDelegate(this);
        auto *offsets = new QVBoxLayout;
        offsets->setSpacing(4);
        offsets->addWidget(shapeShadowOffsetXField_);
        offsets->addWidget(shapeShadowOffsetYField_);
        grid->addWidget(shapeShadowOffsetLabel_, 2, 0, Qt::AlignTop);
        grid->addWidget(shapeShadowOffsetWidget_, 2, 1, Qt::AlignLeft);
        grid->addLayout(offsets, 2, 2);
        grid->setColumnStretch(1, 1);
    }

    // ---- Align & Combine ----
    svAlignOperationsView_ = sectionView(holder);
    svAlignOperationsView_->setObjectName(QStringLiteral("svAlignOperationsView"));
    {
        auto *rows = new QVBoxLayout(svAlignOperationsView_);
        rows->setContentsMargins(8, 2, 8, 2);
        rows->setSpacing(4);
        auto *align = new QHBoxLayout;
        align->setSpacing(2);
        auto make = [this](QPointer<ns::Button> &slot, const char *image, const char *name) {
            slot = imageButton(QString::fromLatin1(image), svAlignOperationsView_);
            slot->setObjectName(QString::fromLatin1(name));
            slot->setTarget(this);
            slot->setAction(QStringLiteral("alignButtonAction:"));
            return slot.data();
        };
        align->addWidget(make(leftAlignButton_, "shape-align-left", "leftAlignButton"));
        align->addWidget(make(horizontalAlignButton_, "shape-align-hcenter", "horizontalAlignButton"));
        align->addWidget(make(rightAlignButton_, "shape-align-right", "rightAlignButton"));
        align->addWidget(make(topAlignButton_, "shape-align-top", "topAlignButton"));
        align->addWidget(make(verticalAlignButton_, "shape-align-vcenter", "verticalAlignButton"));
        align->addWidget(make(bottomAlignButton_, "shape-align-bottom", "bottomAlignButton"));
        align->addWidget(
            make(horizontaleDistributeButton_, "shape-distribute-h", "horizontaleDistributeButton"));
        align->addWidget(make(verticalDistributeButton_, "shape-distribute-v", "verticalDistributeButton"));
        align->addStretch();
        rows->addLayout(align);
        auto *combine = new QHBoxLayout;
        combine->setSpacing(2);
        combine->addWidget(make(unionButton_, "shape-combine-union", "unionButton"));
        combine->addWidget(make(intersectButton_, "shape-combine-intersect", "intersectButton"));
        combine->addWidget(make(differenceButton_, "shape-combine-difference", "differenceButton"));
        combine->addWidget(make(excludeButton_, "shape-combine-exclude", "excludeButton"));
        combine->addWidget(make(divideButton_, "shape-combine-divide", "divideButton"));
        combine->addStretch();
        rows->addLayout(combine);
    }

    // ---- Dash ----
    svShapeDashView_ = sectionView(holder);
    svShapeDashView_->setObjectName(QStringLiteral("svShapeDashView"));
    {
        auto *grid = new QGridLayout(svShapeDashView_);
        grid->setContentsMargins(8, 2, 8, 2);
        grid->setHorizontalSpacing(6);
        strokeDashStyleButton_ = new ns::PopUpButton(svShapeDashView_);
        strokeDashCustomDashField_ = pixelField(svShapeDashView_);
        strokeDashCustomGapField_ = pixelField(svShapeDashView_);
        grid->addWidget(strokeDashStyleButton_, 0, 0, 1, 4);
        grid->addWidget(smallLabel(KLLocalizedString("Dash"), svShapeDashView_), 1, 0);
        grid->addWidget(strokeDashCustomDashField_, 1, 1);
        grid->addWidget(smallLabel(KLLocalizedString("Gap"), svShapeDashView_), 1, 2);
        grid->addWidget(strokeDashCustomGapField_, 1, 3);
        grid->setColumnStretch(4, 1);
    }

    // ---- Metadata & Scripting ----
    svShapeMetaView_ = sectionView(holder);
    svShapeMetaView_->setObjectName(QStringLiteral("svShapeMetaView"));
    {
        auto *grid = new QGridLayout(svShapeMetaView_);
        grid->setContentsMargins(8, 2, 8, 2);
        grid->setVerticalSpacing(4);
        metaShapeIDField_ = new ns::TextField(svShapeMetaView_);
        metaShapeIDField_->setObjectName(QStringLiteral("metaShapeIDField"));
        grid->addWidget(smallLabel(KLLocalizedString("ID:"), svShapeMetaView_), 0, 0);
        grid->addWidget(metaShapeIDField_, 0, 1, 1, 3);
        metaShapeVariableTableLabel_ = smallLabel(KLLocalizedString("Variables:"), svShapeMetaView_);
        grid->addWidget(metaShapeVariableTableLabel_, 1, 0, 1, 4);
        metaShapeVariableTable_ = new QTableView(svShapeMetaView_);
        metaShapeVariableTable_->setObjectName(QStringLiteral("metaShapeVariableTable"));
        metaShapeVariableTable_->setFixedHeight(96);
        grid->addWidget(metaShapeVariableTable_, 2, 0, 1, 4);
        metaAddVariableButton_ = imageButton(QStringLiteral("add"), svShapeMetaView_);
        metaRemoveVariableButton_ = imageButton(QStringLiteral("remove"), svShapeMetaView_);
        metaAddVariableButton_->setTitle(QStringLiteral("+"));
        metaRemoveVariableButton_->setTitle(QStringLiteral("−"));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(2);
        buttons->addWidget(metaAddVariableButton_);
        buttons->addWidget(metaRemoveVariableButton_);
        buttons->addStretch();
        grid->addLayout(buttons, 3, 0, 1, 4);
        grid->setColumnStretch(1, 1);
    }
    for (QWidget *section :
         {svFillView_.data(), svShapeFrameView_.data(), svStarRadiusView_.data(), svArrowOptionsView_.data(),
          svShapeShadowView_.data(), svAlignOperationsView_.data(), svShapeDashView_.data(),
          svShapeMetaView_.data()}) {
        section->adjustSize();
        section->resize(section->sizeHint());
        section->hide();
    }
}

void GVShapePaletteViewController::awakeFromNib() {
    auto setTargetAction = [this](ns::TargetAction *control, const char *action) {
        control->setTarget(this);
        control->setAction(QString::fromLatin1(action));
    };
    // Fill, stroke and line style.
    setTargetAction(hasFillButton_, "setHasShapeFillAction:");
    setTargetAction(hasStrokeButton_, "setHasShapeStrokeAction:");
    fillColorWell_->setDelegate(this);
    strokeColorWell_->setDelegate(this);
    setTargetAction(lineWidthTextField_, "setShapeStrokeWidthAction:");
    setTargetAction(lineWidthStepper_, "setShapeStrokeWidthAction:");
    setTargetAction(hasRectRadiusButton_, "setHasShapeCornerAction:");
    setTargetAction(rectRadiusTextField_, "setShapeCornerRadiusAction:");
    setTargetAction(rectRadiusStepper_, "setShapeCornerRadiusAction:");
    strokeDashStyleButton_->removeAllItems();
    kladdItemWithTitle(strokeDashStyleButton_, KLLocalizedString("Solid"), 0);
    kladdItemWithTitle(strokeDashStyleButton_, QStringLiteral("- - -"), 1);
    kladdItemWithTitle(strokeDashStyleButton_, QStringLiteral("-- -- --"), 2);
    kladdItemWithTitle(strokeDashStyleButton_, KLLocalizedString("Custom"), 3);
    connect(strokeDashStyleButton_, &ns::PopUpButton::activated, this,
            [this](ns::MenuItem *) { setStrokeStyleAction(strokeDashStyleButton_); });
    setTargetAction(strokeDashCustomDashField_, "setCustomStrokeStyleValueAction:");
    setTargetAction(strokeDashCustomGapField_, "setCustomStrokeStyleValueAction:");
    const char *joinTips[] = {"Miter join style", "Round join style", "Bevel join style"};
    const char *capTips[] = {"Butt cap for stroked lines", "Round cap for stroked lines",
                             "Square cap for stroked lines"};
    for (int i = 0; i < 3; ++i) {
        joinStyleButtons_[i]->setToolTip(KLLocalizedString(joinTips[i]));
        setTargetAction(joinStyleButtons_[i], "setLineJoinStyleAction:");
        lineCapStyleButtons_[i]->setToolTip(KLLocalizedString(capTips[i]));
        setTargetAction(lineCapStyleButtons_[i], "setLineCapStyleAction:");
        setTargetAction(lineStrokeAlignStyleButtons_[i], "setLineStrokeAlignStyleAction:");
    }
    setTargetAction(antiAliasCheckbox_, "antiAliasCheckboxAction:");
    setTargetAction(snapToPixelsToggleButton_, "snapToPixelsCheckboxAction:");
    setTargetAction(superellipseCheckbox_, "superellipseCheckboxAction:");
    // Geometry.
    for (KLPaletteNumberTextField *field :
         {shapeXField_.data(), shapeYField_.data(), shapeWidthField_.data(), shapeHeightField_.data(),
          shapeRadiusField_.data(), shapeRadiusXField_.data(), shapeRadiusYField_.data()})
        setTargetAction(field, "changeSelectedGraphicsBoundsAction:");
    setTargetAction(angleTextField_, "changeAngleAction:");
    angleCircleSlider_->setMinValue(0);
    angleCircleSlider_->setMaxValue(360);
    angleCircleSlider_->setContinuous(true);
    angleCircleSlider_->setKldelegate(this);
    setTargetAction(angleCircleSlider_, "changeAngleAction:");
    setTargetAction(shapeVertextCountField_, "vertextCountChanged:");
    setTargetAction(shapeVertextCountStepper_, "vertextCountChanged:");
    // Shadow.
    setTargetAction(shapeHasShadowButton_, "setHasShapeShadowAction:");
    setTargetAction(shapeShadowRadiusSlider_, "setShapeShadowBlurAction:");
    shapeShadowRadiusSlider_->setContinuous(true);
    setTargetAction(shapeShadowRadiusField_, "setShapeShadowBlurAction:");
    shapeShadowRadiusField_->setRightAligned5MarginBackgroundString(QStringLiteral("R"));
    setTargetAction(shapeShadowOffsetXField_, "setShapeShadowOffsetAction:");
    setTargetAction(shapeShadowOffsetYField_, "setShapeShadowOffsetAction:");
    shapeShadowOffsetXField_->setRightAligned5MarginBackgroundString(QStringLiteral("X"));
    shapeShadowOffsetYField_->setRightAligned5MarginBackgroundString(QStringLiteral("Y"));
    shapeShadowColorWell_->setTarget(this);
    shapeShadowColorWell_->setAction(QStringLiteral("setShapeColorAction:"));
    // Arrow.
    arrowStylePopUpButton_->removeAllItems();
    kladdItemWithTitle(arrowStylePopUpButton_, KLLocalizedString("Classic"), 0);
    kladdItemWithTitle(arrowStylePopUpButton_, KLLocalizedString("Bendable"), 1);
    connect(arrowStylePopUpButton_, &ns::PopUpButton::activated, this,
            [this](ns::MenuItem *) { arrowStyleChange(arrowStylePopUpButton_); });
    setTargetAction(arrowHasStartArrowButton_, "arrowEndPointChange:");
    setTargetAction(arrowHasEndArrowButton_, "arrowEndPointChange:");
    // The remembered arrow style is the style graphic's, so new arrows take it.
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.objectForKey(QStringLiteral("lastArrowStyleTag")).isValid())
        if (auto mock = std::dynamic_pointer_cast<GVMockGraphic>(placeholderGraphic()))
            mock->setArrowShapeStyle(int(defaults.integerForKey(QStringLiteral("lastArrowStyleTag"))));
    viewDidChangeEffectiveAppearance(nullptr);
    // The blend modes, with the live preview of the open menu.
    GVLoadCompositingModesToButton(blendModesPopup_, {{QStringLiteral("isBrush"), false},
                                                      {QStringLiteral("showCopy"), false},
                                                      {QStringLiteral("showIcons"), true},
                                                      {QStringLiteral("showPassThrough"), false},
                                                      {QStringLiteral("useBitmapModes"), true}});
    blendModesPopup_->setMenuDelegate(this);
    connect(blendModesPopup_, &ns::PopUpButton::activated, this,
            [this](ns::MenuItem *) { blendModeChanged(blendModesPopup_); });
    // Metadata.
    metaShapeIDField_->setTarget(this);
    metaShapeIDField_->setAction(QStringLiteral("metaIDChanged:"));
    metaShapeIDField_->setDelegate(this);
    connect(metaShapeIDField_, &QLineEdit::textEdited, this, [this] { metaIDChanged(metaShapeIDField_); });
    metaAddVariableButton_->setTarget(this);
    metaAddVariableButton_->setAction(QStringLiteral("addMetaVariableAction:"));
    metaRemoveVariableButton_->setTarget(this);
    metaRemoveVariableButton_->setAction(QStringLiteral("removeMetaVariableAction:"));
    reloadMetadataTable();

    updateShapeSelectionInfo();
    auto &center = ns::NotificationCenter::defaultCenter();
    auto refresh = [this](const ns::Notification &) { updateShapeSelectionInfo(); };
    for (const QString &name :
         {GVGraphicDidChangeNotification, GVShapeSelectionDidChangeNotification,
          GVStrokeColorDidChangeNotification, GVFillColorDidChangeNotification, GVToolDidChangeNotification})
        center.addObserver(this, name, nullptr, refresh);
    center.addObserver(this, QStringLiteral("GVDocumentDidChangeNotification"), nullptr,
                       [this](const ns::Notification &) { documentChanged(); });
    center.addObserver(this, GVGraphicMetaPropertyDidChangeNotification, nullptr,
                       [this](const ns::Notification &) {
                           const auto context = GVActionContext::currentContext();
                           if (!context || !context->isChangingShapeProperty()) reloadMetadataTable();
                       });
    QPointer<GVShapePaletteViewController> weak(this);
    center.addObserver(this, GVColorWellsShouldDeactivateNotification, nullptr,
                       [weak](const ns::Notification &) {
                           if (weak && weak->shapeShadowColorWell_) weak->shapeShadowColorWell_->deactivate();
                       });
    awoken_ = true;
    loadStackViewForSelectedGraphics();
    setupActionLabels();
}

// ---- The graphic sets ----

std::shared_ptr<GVShapeLayer> GVShapePaletteViewController::currentShapeLayer() const {
    auto document = currentDocument();
    return document ? std::dynamic_pointer_cast<GVShapeLayer>(document->currentShapeLayer()) : nullptr;
}

std::vector<GVGraphicPtr> GVShapePaletteViewController::selection() const {
    const auto layer = currentShapeLayer();
    return layer ? layer->selectedGraphics() : std::vector<GVGraphicPtr>{};
}

std::vector<GVGraphicPtr> GVShapePaletteViewController::listeningGraphics() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->listeningGraphics() : std::vector<GVGraphicPtr>{};
}

GVGraphicPtr GVShapePaletteViewController::placeholderGraphic() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? GVGraphicPtr(pc->placeholderGraphic()) : nullptr;
}

GVGraphicPtr GVShapePaletteViewController::selectedGraphic() const {
    GVToolPaletteController *pc = paletteController();
    return pc ? pc->selectedGraphic() : nullptr;
}

std::optional<QSizeF> GVShapePaletteViewController::selectedGraphicShadowOffset() const {
    const GVGraphicPtr graphic = selectedGraphic();
    return graphic ? std::optional<QSizeF>(graphic->shadowOffset()) : std::nullopt;
}

std::vector<GVGraphicPtr> GVShapePaletteViewController::selectedGraphicsOrSingleMock(bool *usedMock) const {
    if (usedMock) *usedMock = false;
    std::vector<GVGraphicPtr> graphics = selection();
    if (!graphics.empty()) return graphics;
    if (const auto layer = currentShapeLayer(); layer && layer->creatingGraphic())
        return {layer->creatingGraphic()};
    if (GVGraphicPtr mock = placeholderGraphic()) {
        if (usedMock) *usedMock = true;
        return {mock};
    }
    return {};
}

bool GVShapePaletteViewController::graphicsContainClass(const std::vector<GVGraphicPtr> &graphics,
                                                        const QString &className) {
    // Class names of the kinds asked about; subclasses answer through their own kind tests.
    for (const GVGraphicPtr &g : graphics) {
        if (!g) continue;
        if (className == QLatin1String("TextArea") ? g->isTextArea() : g->className() == className)
            return true;
        if (className == QLatin1String("BezierShape") &&
            g->className() == QLatin1String("FreehandBezierShape"))
            return true;
    }
    return false;
}

std::vector<GVGraphicPtr> GVShapePaletteViewController::groupA() const {
    std::vector<GVGraphicPtr> graphics = selection();
    for (const GVGraphicPtr &g : listeningGraphics())
        graphics.push_back(g);
    return graphics;
}

std::vector<GVGraphicPtr> GVShapePaletteViewController::groupB() const {
    std::vector<GVGraphicPtr> graphics = selection();
    if (GVGraphicPtr mock = placeholderGraphic()) graphics.push_back(mock);
    return graphics;
}

void GVShapePaletteViewController::postSettingChange() const {
    ns::NotificationCenter::defaultCenter().postNotificationName(GVShapeSettingDidChangeNotification);
}

bool GVShapePaletteViewController::showWarningIfLayerIsLocked() {
    const auto layer = currentShapeLayer();
    return layer && layer->checkIfLockedAndStopIfUnlockDeclined();
}

// ---- Sections ----

QStringList GVShapePaletteViewController::sectionNames() const {
    QStringList names;
    if (!stackView_) return names;
    for (GVPaletteStackViewItemController *item : stackView_->itemControllers())
        names.append(item->name());
    return names;
}

void GVShapePaletteViewController::loadStackViewForSelectedGraphics() {
    if (!stackView_) return;
    if (!textPaletteViewController_ && GVPaletteViewController::hasPaletteClass(textPaletteClassName)) {
        textPaletteViewController_ =
            GVPaletteViewController::paletteViewControllerWithDocument(textPaletteClassName, document());
        textPaletteViewController_->setParent(this);
        textPaletteViewController_->setPaletteController(paletteController());
        textPaletteViewController_->setupFontStuff();
        // Sized like the other sections (the stack places each view in its own frame): its natural
        // height, and no wider than the Fill & Stroke section, so that its rows fit the pane.
        QWidget *text = textPaletteViewController_->view();
        text->adjustSize();
        QSize size = text->sizeHint();
        if (svFillView_) size.setWidth(std::min(size.width(), svFillView_->width()));
        size.setWidth(std::max(size.width(), text->minimumSizeHint().width()));
        text->resize(size);
    }
    const std::vector<GVGraphicPtr> graphics = selectedGraphicsOrSingleMock();
    GVToolPaletteController *pc = paletteController();
    const qint64 tag = pc ? pc->selectedToolTag() : 0;
    const bool textTool =
        pc && pc->toolSwitcherController() && pc->toolSwitcherController()->selectedToolTagIsTextTool();
    std::vector<std::pair<QWidget *, QString>> sections;
    if (textPaletteViewController_ &&
        (graphicsContainClass(graphics, QStringLiteral("TextArea")) || textTool))
        sections.emplace_back(textPaletteViewController_->view(), KLLocalizedString("Text"));
    sections.emplace_back(svFillView_, KLLocalizedString("Fill & Stroke"));
    sections.emplace_back(svShapeFrameView_, KLLocalizedString("Geometry"));
    if (graphicsContainClass(graphics, QStringLiteral("StarShape")) ||
        graphicsContainClass(graphics, QStringLiteral("PolygonShape")) || tag == GVToolTag::StarShape ||
        tag == GVToolTag::PolygonShape)
        sections.emplace_back(svStarRadiusView_, KLLocalizedString("Radius, Sides, & Points"));
    if (graphicsContainClass(graphics, QStringLiteral("ArrowShape")) || tag == GVToolTag::ArrowShape)
        sections.emplace_back(svArrowOptionsView_, KLLocalizedString("Arrow"));
    sections.emplace_back(svShapeShadowView_, KLLocalizedString("Shadow"));
    sections.emplace_back(svAlignOperationsView_, KLLocalizedString("Align & Combine"));
    sections.emplace_back(svShapeDashView_, KLLocalizedString("Dash"));
    sections.emplace_back(svShapeMetaView_, KLLocalizedString("Metadata & Scripting"));
    QStringList names;
    for (const auto &section : sections)
        names.append(section.second);
    if (names.join(QLatin1Char('.')) == stackView_->identifierString()) return;
    ++stackRebuildCount_;
    stackView_->setSpacing(6);
    stackView_->beginChangeTransaction();
    stackView_->removeViews();
    for (const auto &section : sections)
        stackView_->addView(section.first, section.second);
    stackView_->commitChangeTransaction();
}

void GVShapePaletteViewController::expandTextStackItem() {
    if (!stackView_ || !textPaletteViewController_) return;
    if (GVPaletteStackViewItemController *item =
            stackView_->itemControllerForView(textPaletteViewController_->view()))
        item->setClosed(false);
}

// ---- Refreshing ----

bool GVShapePaletteViewController::inWindow() const {
    if (!isViewLoaded()) return false;
    QWidget *root = const_cast<GVShapePaletteViewController *>(this)->view();
    QWidget *window = root ? root->window() : nullptr;
    return window && window != root && window->isVisible() && root->isVisibleTo(window);
}

void GVShapePaletteViewController::updateShapeSelectionInfo() {
    if (!inWindow()) return;
    QPointer<GVShapePaletteViewController> weak(this);
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(
        [weak] {
            if (weak && weak->currentDocument()) weak->updateShapeSelectionInfoReal();
        },
        QString::asprintf("%p-updateShapeSelectionInfo", static_cast<void *>(this)));
}

void GVShapePaletteViewController::updateShapeSelectionInfoNoDelay() {
    updateShapeSelectionInfoReal();
}

void GVShapePaletteViewController::documentChanged() {
    QPointer<GVShapePaletteViewController> self(this);
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (self) self->updateShapeSelectionInfo();
    });
}

void GVShapePaletteViewController::didLoadInPalette() {
    updateShapeSelectionInfoNoDelay();
}

void GVShapePaletteViewController::updateShapeSelectionInfoReal() {
    if (!currentDocument() || updatingShapeInfo_ || !inWindow() || !awoken_) return;
    ++refreshCount_;
    loadStackViewForSelectedGraphics();
    const std::vector<GVGraphicPtr> selected = selection();
    const auto layer = currentShapeLayer();
    const GVGraphicPtr first = selected.empty() ? nullptr : selected.front();
    const GVGraphicPtr editing = layer && layer->creatingGraphic() ? layer->creatingGraphic() : first;
    const GVGraphicPtr representative = first ? first : selectedGraphic();

    const bool stroke = representative && representative->canDrawStroke();
    lineWidthTextField_->setEnabled(stroke);
    lineWidthStepper_->setEnabled(stroke);
    hasStrokeButton_->setEnabled(stroke);
    hasFillButton_->setEnabled(representative && representative->canDrawFill());
    const bool corner = !editing || editing->canHaveCornerRadius();
    hasRectRadiusButton_->setEnabled(corner);
    rectRadiusTextField_->setEnabled(corner);
    rectRadiusStepper_->setEnabled(corner);
    for (QWidget *w : std::initializer_list<QWidget *>{shapeShadowRadiusSlider_, shapeHasShadowButton_,
                                                       shapeShadowOffsetXField_, shapeShadowOffsetYField_,
                                                       shapeShadowRadiusField_})
        w->setEnabled(representative != nullptr);
    shapeShadowOffsetWidget_->setEnabled(representative != nullptr);
    for (QWidget *w :
         std::initializer_list<QWidget *>{shapeXField_, shapeYField_, shapeWidthField_, shapeHeightField_,
                                          shapeRadiusField_, shapeRadiusXField_, shapeRadiusYField_})
        w->setEnabled(editing != nullptr);
    if (!representative) {
        for (KLPaletteNumberTextField *f :
             {shapeXField_.data(), shapeYField_.data(), shapeWidthField_.data(), shapeHeightField_.data()})
            f->setStringValue(QString());
        return;
    }
    // Style.
    lineWidthTextField_->setDoubleValue(representative->strokeWidth());
    lineWidthStepper_->setDoubleValue(representative->strokeWidth());
    rectRadiusTextField_->setDoubleValue(representative->cornerRadius());
    rectRadiusStepper_->setDoubleValue(representative->cornerRadius());
    hasRectRadiusButton_->setState(
        representative->canHaveCornerRadius() && representative->hasCornerRadius() ? 1 : 0);
    hasStrokeButton_->setState(representative->drawsStroke() ? 1 : 0);
    hasFillButton_->setState(representative->drawsFill() ? 1 : 0);
    strokeDashStyleButton_->selectItemWithTag(representative->strokeStyle());
    strokeDashCustomDashField_->setDoubleValue(representative->customStrokeStyleDash());
    strokeDashCustomGapField_->setDoubleValue(representative->customStrokeStyleGap());
    const bool custom = strokeDashStyleButton_->selectedTag() == 3;
    strokeDashCustomDashField_->setEnabled(custom);
    strokeDashCustomGapField_->setEnabled(custom);
    showGeometry(representative);
    showShadow(representative);
    if (textPaletteViewController_) textPaletteViewController_->updatePaletteForGraphic(representative);
    strokeColorWell_->setColor(representative->strokeColor());
    fillColorWell_->setColor(representative->fillColor());
    updateAlignButtons(representative);
    showCounts();
    // Drawing flags and blend mode.
    bool roundedRectangle = false;
    for (const GVGraphicPtr &g : selected)
        if (g->className() == QLatin1String("Rectangle") && g->hasCornerRadius()) roundedRectangle = true;
    superellipseCheckbox_->setEnabled(roundedRectangle);
    superellipseCheckbox_->setState(representative->useSuperellipseCornerRadius() ? 1 : 0);
    snapToPixelsToggleButton_->setState(representative->snapToPixels() ? 1 : 0);
    antiAliasCheckbox_->setState(representative->shouldAntiAlias() ? 1 : 0);
    blendModesPopup_->selectItemWithTag(representative->blendMode());
    updateLineStyles();
    updateMetaDataFields();
    updateArrowStyles();
    if (textPaletteViewController_) textPaletteViewController_->updateFontSizeForCurrentDocument();
}

// ---- Lifecycle ----

void GVShapePaletteViewController::jettison() {
    if (textPaletteViewController_) textPaletteViewController_->jettison();
    GVPaletteViewController::jettison();
}

void GVShapePaletteViewController::updateKeyAppearance(double alpha) {
    GVPaletteViewController::updateKeyAppearance(alpha);
    auto setAlpha = [alpha](QWidget *w) {
        if (!w) return;
        w->setWindowOpacity(alpha);
        w->update();
    };
    setAlpha(fillColorWell_);
    setAlpha(strokeColorWell_);
    setAlpha(shapeShadowColorWell_);
    if (textPaletteViewController_) textPaletteViewController_->updateKeyAppearance(alpha);
    for (ns::Button *b : alignAndCombineButtons())
        setAlpha(b);
    for (int i = 0; i < 3; ++i) {
        setAlpha(joinStyleButtons_[i]);
        setAlpha(lineCapStyleButtons_[i]);
        setAlpha(lineStrokeAlignStyleButtons_[i]);
    }
    setAlpha(arrowHasStartArrowButton_);
    setAlpha(arrowHasEndArrowButton_);
}

void GVShapePaletteViewController::viewDidChangeEffectiveAppearance(QObject *sender) {
    GVPaletteViewController::viewDidChangeEffectiveAppearance(sender);
}

std::vector<ns::Button *> GVShapePaletteViewController::alignAndCombineButtons() const {
    return {leftAlignButton_,       topAlignButton_,           bottomAlignButton_,
            rightAlignButton_,      verticalDistributeButton_, horizontaleDistributeButton_,
            horizontalAlignButton_, verticalAlignButton_,      unionButton_,
            intersectButton_,       differenceButton_,         excludeButton_,
            divideButton_};
}

GVPaletteToggleButton *GVShapePaletteViewController::joinStyleButton(int tag) const {
    return tag >= 0 && tag < 3 ? joinStyleButtons_[tag].data() : nullptr;
}

GVPaletteToggleButton *GVShapePaletteViewController::lineCapStyleButton(int tag) const {
    return tag >= 0 && tag < 3 ? lineCapStyleButtons_[tag].data() : nullptr;
}

GVPaletteToggleButton *GVShapePaletteViewController::lineStrokeAlignStyleButton(int tag) const {
    // Left to right the buttons are inside (1), centre (0), outside (2).
    for (const auto &button : lineStrokeAlignStyleButtons_)
        if (button && button->tag() == tag) return button;
    return nullptr;
}
