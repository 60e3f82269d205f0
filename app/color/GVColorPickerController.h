#pragma once

#include "cg/Color.h"
#include "color/GVColorPickerCollectionView.h"
#include "color/GVColorPickerColorSlider.h"
#include "color/GVColorPickerDragableBigSwatch.h"
#include "color/GVColorPickerResizeWidget.h"
#include "color/GVColorPickerView.h"
#include "color/GVColorSwatchTransport.h"
#include "ns/Popover.h"
#include "ns/ViewController.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

class KLFloatFormatter;
class QMouseEvent;

// What the picker asks of the document window that opened it: the window installs these at start-up
// (one place that knows the tool palette controller); without them the eyedropper and the profile
// item do nothing.
struct GVColorPickerHooks {
    // The eyedropper: makes the picker the focused colour receiver of the opening view's tool palette
    // and starts sampling (the canvas loupe, or the screen sampler with Alt held or a modal open).
    std::function<void(QWidget *openingView, QObject *receiver)> selectColor;
    // Clears the focused colour receiver of the opening view's tool palette when it is the receiver.
    std::function<void(QWidget *openingView, QObject *receiver)> resignColorReceiver;
    // Whether the opening view's window shows a document, and showing its colour-profile sheet.
    std::function<bool(QWidget *openingView)> hasDocument;
    std::function<void(QWidget *openingView)> showColorProfileSheet;
    // Whether the eyedropper loupe is sampling now (the popover then refuses to close).
    std::function<bool()> loupeIsSampling;

    static GVColorPickerHooks &shared();
};

// The program's own colour chooser: a popover beside the view that asked for it, with a hue ring and
// saturation-brightness square (or a hue-saturation disc and a value slider), red, green, blue,
// alpha and value sliders and fields in one of three number ranges, a hexadecimal field that also
// takes colour names, an eyedropper, copy as text, three sizes and the saved swatches. Every change
// goes to the colour-change action, called inside a pushed action context whose text flag says
// whether the picker was opened from the tool palette's pair of wells. The picker works in the
// colour space it was opened with (the standard-range copy of an extended space). Main thread.
class GVColorPickerController : public ns::ViewController,
                                public ns::PopoverDelegate,
                                public GVColorPickerViewDelegate {
    Q_OBJECT
public:
    using ColorChangeAction = std::function<void(GVColorPickerController *picker, const cg::Color &color)>;

    // Opens a picker on the view (a zero rectangle and no anchor without one) with the starting colour
    // converted into the space (sRGB when that fails); nullptr when it converts into neither. The
    // action is set by the caller afterwards, so the first update calls none. The popover owns the
    // controller and deletes it when it closes.
    static GVColorPickerController *showPickerOnView(QWidget *view, const cg::Color &startingColor,
                                                     const cg::ColorSpaceRef &profile,
                                                     unsigned bitsPerComponent, QMouseEvent *event = nullptr);
    // The first live picker; none when no picker is open.
    static GVColorPickerController *visibleColorPicker();

    GVColorPickerController();
    ~GVColorPickerController() override;

    ns::Popover *popover() const { return popover_; }
    bool popoverCanDetatch() const { return popoverCanDetatch_; }
    void setPopoverCanDetatch(bool flag) { popoverCanDetatch_ = flag; }
    bool invokedFromDuoWell() const { return invokedFromDuoWell_; }
    void setInvokedFromDuoWell(bool flag) { invokedFromDuoWell_ = flag; }
    bool shouldDisableAlpha() const { return shouldDisableAlpha_; }
    // Hides the alpha slider, field and label.
    void setShouldDisableAlpha(bool flag);
    bool useHSColorWheel() const { return useHSColorWheel_; }
    unsigned colorPickerInputMode() const;
    unsigned segmentCount() const { return segmentCount_; }
    unsigned bitsPerComponent() const { return bpc_; }
    void setBitsPerComponent(unsigned bits) { bpc_ = bits; }
    QWidget *openingView() const { return openingView_; }
    void setOpeningView(QWidget *view) { openingView_ = view; }

    const ColorChangeAction &colorChangeAction() const { return colorChangeAction_; }
    void setColorChangeAction(ColorChangeAction action) { colorChangeAction_ = std::move(action); }
    const cg::ColorSpaceRef &colorProfile() const { return cs_; }
    void setColorProfile(const cg::ColorSpaceRef &space);
    // Stores the starting colour (read when the view loads).
    void setColor(const cg::Color &color) { c_ = color; }
    // The square view's colour with the alpha slider's alpha.
    cg::Color color() const { return calculatedColor(); }
    cg::Color calculatedColor() const;

    // The one place that brings every widget to a colour; calls the action with the converted colour.
    void unifyWidgetsWithColor(const cg::Color &color, QObject *sender);

    // ---- Actions ----
    void toggleSegmentsAction();
    void toggleColorWheelStyleAction();
    void hexFieldDidChange();
    void colorFieldDidChange(QObject *sender);
    void valueFieldDidChange();
    void colorSliderDidChange(QObject *sender);
    void valueSliderDidChange();
    // Menu items tagged 0, 1, 2 (the number range); any other sender beeps and changes nothing.
    void toggleUsePercentagesAction(QObject *sender);
    // Tag 0 small, 2 large, anything else medium: 240 × 420, 400 × 700, 320 × 560.
    void changeSizeAction(int tag);
    // Tags 1 to 4: the colour as CSS, two source-code forms or hexadecimal text on the clipboard.
    void copyColorAction(int tag);
    // The text a copy tag puts on the clipboard; empty for other tags.
    QString textForCopyTag(int tag) const;
    void bringUpColorProfilePicker();
    void selectColor();
    // A colour sampled by the eyedropper (the tool palette's focused colour receiver route).
    Q_INVOKABLE void changeColor(const cg::Color &color);
    void sizeDidChange();
    // Shrinks the popover by 100 by 40 (bounded by the smallest size).
    void fsdebug();

    static QSize sizeForTag(int tag);
    // The smallest content size the popover may be resized to.
    static QSize minimumContentSize() { return {240, 420}; }

    // ---- Views ----
    GVColorPickerView *huePicker() const { return huePicker_; }
    GVColorPickerView *svPicker() const { return svPicker_; }
    QLineEdit *hexColorField() const { return hexColorField_; }
    QLineEdit *rColorField() const { return rColorField_; }
    QLineEdit *gColorField() const { return gColorField_; }
    QLineEdit *bColorField() const { return bColorField_; }
    QLineEdit *aColorField() const { return aColorField_; }
    QLineEdit *vColorField() const { return vColorField_; }
    GVColorPickerColorSlider *redSlider() const { return redSlider_; }
    GVColorPickerColorSlider *greenSlider() const { return greenSlider_; }
    GVColorPickerColorSlider *blueSlider() const { return blueSlider_; }
    GVColorPickerColorSlider *alphaSlider() const { return alphaSlider_; }
    GVColorPickerColorSlider *valueSlider() const { return valueSlider_; }
    QLabel *alphaLabel() const { return alphaLabel_; }
    QToolButton *segmentsButton() const { return segmentsButton_; }
    QToolButton *colorWheelTypeButton() const { return colorWheelTypeButton_; }
    QWidget *valueSliderContainerView() const { return valueSliderContainerView_; }
    // The value row's fade in or out while the wheel style changes, or none (it runs 0.25 s; the row
    // ends visible at full opacity, or hidden).
    QAbstractAnimation *valueRowAnimation() const { return valueRowAnimation_; }
    static constexpr int ValueRowFadeMilliseconds = 250;
    GVColorPickerDragableBigSwatch *ddColorWell() const { return ddColorWell_; }
    QMenu *configOptionsMenu() const { return configOptionsMenu_; }
    GVColorPickerResizeWidget *resizeWidget() const { return resizeWidget_; }
    GVColorPickerCollectionView *collectionView() const { return collectionView_; }
    // The image name the segments button shows ("color_hue_segment_18" …) and the wheel button's.
    QString segmentsButtonImageName() const { return segmentsImageName_; }
    QString colorWheelTypeButtonImageName() const { return wheelImageName_; }
    // Whether a menu item of the options menu carries a check mark now (validation of the menu).
    void validateMenu();

    // ---- Swatches (GVColorPickerController+Swatches.cpp) ----
    const std::vector<GVColorSwatchTransportRef> &swatches() const { return swatches_; }
    GVColorSwatchTransportRef movingTransport() const { return movingTransport_; }
    void setMovingTransport(const GVColorSwatchTransportRef &transport) { movingTransport_ = transport; }
    // "Swatches.plist" in the application-support folder, unless set (tests).
    static QString swatchesFilePath();
    static void setSwatchesFilePath(const QString &path);
    void setupCollectionView();
    void readSwatches();
    // Writes the swatches as the file's first palette "Default"; the other palettes read from the file
    // go back unchanged. False when the file could not be written.
    bool writeSwatches();
    // A click on a swatch: the picker takes its colour.
    void didSelectSwatchAtIndex(int index);
    // Deletes the swatch and selects the one that took its place (the new last after the last);
    // returns the index selected, -1 for none.
    int deleteSwatchAtIndex(int index);
    // A swatch of this grid leaves by a drag: it becomes the moving transport until the drag ends.
    GVColorSwatchTransportRef beginDraggingSwatchAtIndex(int index);
    // The drag of a swatch ended, wherever it ended: no move is pending any more.
    void swatchDragDidEnd();
    // A drop at an index: a move of the moving transport, else the colours inserted in order. False
    // when it brought no colour (nothing changes, nothing is written).
    bool acceptDrop(const std::vector<cg::Color> &colors, int dropIndex);
    // The seed shown when the file has no colours: the fourteen named standard colours.
    static std::vector<cg::Color> seedColors();
    bool colorSwatchViewDidDoubleClick();

    // ---- Delegates ----
    void colorPickerDidChangeColor(GVColorPickerView *view, const cg::Color &color) override;
    bool colorPickerDidDoubleClickWithEvent(GVColorPickerView *view, QMouseEvent *event) override;
    void popoverDidClose(ns::Popover *popover) override;
    // False while the eyedropper loupe samples: the clicks that pick a colour keep the picker open.
    bool popoverShouldClose() const;
    bool popoverShouldClose(ns::Popover *) override { return popoverShouldClose(); }
    bool popoverShouldDetach(ns::Popover *) override { return popoverCanDetatch_; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void buildViews(QWidget *root);
    void updateFieldFormatters();
    void updateHueButtons();
    void updateColorWheelStyle(bool animate);
    void addValueSlider(bool animate);
    void removeValueSlider(bool animate);
    // Fades the value row to the opacity while its height goes to the row's own height (fading in)
    // or to nothing (fading out, hidden at the end).
    void animateValueRow(bool in);
    double fieldScale() const;
    double fieldValue(QLineEdit *field) const;
    void callAction(const cg::Color &color);
    void layoutPickerViews();
    std::vector<double> componentsOf(const cg::Color &color) const;

    QPointer<ns::Popover> popover_;
    bool popoverCanDetatch_ = false;
    bool invokedFromDuoWell_ = false;
    bool shouldDisableAlpha_ = false;
    bool useHSColorWheel_ = false;
    ColorChangeAction colorChangeAction_;
    cg::ColorSpaceRef cs_;
    cg::Color c_;
    unsigned bpc_ = 8;
    unsigned segmentCount_ = 0;
    QPointer<QWidget> openingView_;
    QString segmentsImageName_;
    QString wheelImageName_;

    QPointer<GVColorPickerView> huePicker_;
    QPointer<GVColorPickerView> svPicker_;
    QPointer<QLineEdit> hexColorField_;
    QPointer<QLineEdit> rColorField_, gColorField_, bColorField_, aColorField_, vColorField_;
    QPointer<GVColorPickerColorSlider> redSlider_, greenSlider_, blueSlider_, alphaSlider_, valueSlider_;
    QPointer<QLabel> alphaLabel_;
    QPointer<QToolButton> segmentsButton_, colorWheelTypeButton_, eyedropperButton_, optionsButton_;
    QPointer<QWidget> rgbaSlidersContainerView_;
    QPointer<QWidget> valueSliderContainerView_;
    QPointer<QGraphicsOpacityEffect> valueRowOpacity_;
    QPointer<QAbstractAnimation> valueRowAnimation_;
    QPointer<GVColorPickerDragableBigSwatch> ddColorWell_;
    QPointer<QMenu> configOptionsMenu_;
    QPointer<GVColorPickerResizeWidget> resizeWidget_;
    QPointer<GVColorPickerCollectionView> collectionView_;
    std::vector<std::shared_ptr<KLFloatFormatter>> formatters_;

    std::vector<GVColorSwatchTransportRef> swatches_;
    GVColorSwatchTransportRef movingTransport_;
    // The palettes of the file after the first, written back as they were read.
    QVariantList otherPalettes_;
};
