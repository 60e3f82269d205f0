/*
 * Asks for a new canvas size, an anchor and an optional fill colour in a sheet, and applies them
 * to the document in one call. loadWindow builds the widgets and awakeFromNib fills them from the
 * document and the stored defaults. The new width and height are kept in the unit recorded in
 * oldUnitTag_, and are turned into pixels for the label and again on OK. The fill menu and the
 * colour well share a remembered custom colour, which the fixed menu colours do not overwrite. OK
 * stores the choices, resizes the canvas and then ends through cancel, which holds the common
 * teardown.
 */
#include "dialogs/GVCanvasSizeController.h"

#include "dialogs/GVDialogSupport.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVUnits.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLControlPaths.h"
#include "foundation/KLNSMenuAdditions.h"
#include "ns/Formatter.h"
#include "ns/NotificationCenter.h"
#include "ns/Sheet.h"
#include "ns/UserDefaults.h"
#include "window/GVToolPaletteController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

const QString FillEnabledKey = QStringLiteral("canvasResizeLastFillEnabled");
const QString FillTagKey = QStringLiteral("canvasResizeLastFillOptionTag");
const QString FillColorKey = QStringLiteral("canvasResizeLastBackgroundColor");

// The anchor grid, row by row, as codes: upper left 1, upper middle 2, upper right 3, middle left 4,
// centre 0, middle right 5, lower left 6, lower middle 7, lower right 8.
constexpr int gridCodes[9] = {1, 2, 3, 4, 0, 5, 6, 7, 8};

QIcon anchorIcon(bool on) {
    return QIcon(on ? QStringLiteral(":/dialogs/flowerbox.svg") : QStringLiteral(":/dialogs/32checker.svg"));
}

} // namespace

// Size and resolution are copied once, so the sheet works from the values at opening. The
// horizontal resolution serves both directions. The document is kept weakly and may be gone by the
// time OK is pressed.
GVCanvasSizeController::GVCanvasSizeController(GVDocument &document)
    : document_(document.sharedDocument()), canvasSize_(document.canvasSize()), dpi_(document.dpi().width()) {
}

GVCanvasSizeController *GVCanvasSizeController::canvasSizeControllerWithDocument(GVDocument &document) {
    auto *controller = new GVCanvasSizeController(document);
    // The first closure tells the helper whether the sheet is still in use, the second closes it.
    // Both capture the bare pointer, and cancel sets finished_ before it gives the controller up.
    GVBeginDocumentSheet(
        controller, controller->window(), document, [controller] { return !controller->finished_; },
        [controller] { controller->cancel(); });
    return controller;
}

QWidget *GVCanvasSizeController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVCanvasSizeController"));
    window->onCancel = [this] { cancel(); };
    window->setWindowTitle(tr("Canvas Size"));

    originalWidthField_ = new QLabel(window);
    originalHeightField_ = new QLabel(window);
    auto makeField = [this, window] {
        auto *field = new KLPaletteNumberTextField(window);
        field->setMinimumWidth(90);
        auto formatter = std::make_shared<ns::NumberFormatter>();
        formatter->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
        field->setFormatter(formatter);
        // The two signals differ in strictness: a finished edit reads the field's own value, while
        // text still being typed goes through the formatter first so that half-written input can
        // be ignored.
        connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldEdited(field, true); });
        connect(field, &QLineEdit::textEdited, this, [this, field] { fieldEdited(field, false); });
        return field;
    };
    newWidthField_ = makeField();
    newHeightField_ = makeField();
    unitPopup_ = new ns::PopUpButton(window);
    pixelsLabel_ = new QLabel(window);
    fillCheckbox_ = new QCheckBox(tr("Fill new area of the bottom layer:"), window);
    fillColorWell_ = new GVColorWell(window);
    fillColorOptionsPopupButton_ = new ns::PopUpButton(window);
    moveGuidesCheckbox_ = new QCheckBox(tr("Move guides with the canvas"), window);
    okButton_ = new QPushButton(tr("OK"), window);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"), window);

    auto *sizes = new QGridLayout;
    sizes->addWidget(new QLabel(tr("Current size:"), window), 0, 0, 1, 3);
    sizes->addWidget(new QLabel(tr("Width:"), window), 1, 0, Qt::AlignRight);
    sizes->addWidget(originalWidthField_, 1, 1);
    sizes->addWidget(new QLabel(tr("Height:"), window), 2, 0, Qt::AlignRight);
    sizes->addWidget(originalHeightField_, 2, 1);
    sizes->addWidget(new QLabel(tr("New size:"), window), 3, 0, 1, 3);
    sizes->addWidget(new QLabel(tr("Width:"), window), 4, 0, Qt::AlignRight);
    sizes->addWidget(newWidthField_, 4, 1);
    sizes->addWidget(unitPopup_, 4, 2, 2, 1, Qt::AlignVCenter);
    sizes->addWidget(new QLabel(tr("Height:"), window), 5, 0, Qt::AlignRight);
    sizes->addWidget(newHeightField_, 5, 1);
    sizes->addWidget(pixelsLabel_, 6, 1, 1, 2);

    auto *anchorGrid = new QGridLayout;
    anchorGrid->setSpacing(2);
    for (int i = 0; i < 9; ++i) {
        auto *button = new QToolButton(window);
        button->setIconSize(QSize(28, 28));
        button->setFixedSize(34, 34);
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Buttons are stored by anchor code but placed by grid position. At i = 4 the code is 0,
        // so the centre button becomes anchors_[0] and sits in row 1, column 1.
        anchors_[gridCodes[i]] = button;
        anchorGrid->addWidget(button, i / 3, i % 3);
        connect(button, &QToolButton::clicked, this, [this, button] { anchorSelected(button); });
    }
    auto *anchorBox = new QVBoxLayout;
    anchorBox->addWidget(new QLabel(tr("Anchor:"), window));
    anchorBox->addLayout(anchorGrid);
    anchorBox->addStretch();

    auto *top = new QHBoxLayout;
    top->addLayout(sizes);
    top->addSpacing(16);
    top->addLayout(anchorBox);

    auto *fill = new QHBoxLayout;
    fill->addWidget(fillCheckbox_);
    fill->addWidget(fillColorOptionsPopupButton_);
    fill->addWidget(fillColorWell_);
    fill->addStretch();

    auto *buttons = GVSheetButtonRow(cancelButton_, okButton_);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(top);
    layout->addLayout(fill);
    layout->addWidget(moveGuidesCheckbox_);
    layout->addLayout(buttons);

    connect(okButton_, &QPushButton::clicked, this, [this] { ok(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(cancelButton_); });
    connect(moveGuidesCheckbox_, &QCheckBox::toggled, this, [this](bool on) { moveCanvasGuides_ = on; });
    return window;
}

// Fills the widgets made by loadWindow. Most initial values are set before the matching signal is
// connected, so that restoring them does not count as a choice by the user.
void GVCanvasSizeController::awakeFromNib() {
    KLLocalizeObject(window());
    setMoveCanvasGuides(true);
    unitPopup_->addItemWithTitle(tr("Pixels"))->setTag(0);
    unitPopup_->addItemWithTitle(tr("Inches"))->setTag(1);
    unitPopup_->addItemWithTitle(tr("Centimeters"))->setTag(2);
    // An unknown stored unit shows pixels and leaves the preference alone.
    unitPopup_->selectItemWithTag(qint64(GVSupportedSizeUnit(GVDocument::rulerUnit())));
    connect(unitPopup_, &ns::PopUpButton::activated, this, [this] { unitPopupDidChange(); });
    // The canvas size goes in as pixels, although the pop-up may already show inches; the
    // unitPopupDidChange call below then converts it to the selected unit.
    setNewWidth(canvasSize_.width());
    setNewHeight(canvasSize_.height());
    anchorSelected(anchors_[0]);
    updateFormatters();
    unitPopupDidChange();
    updatePixelCount();

    // Colours.
    QColor custom;
    if (defaults().objectForKey(FillColorKey).isValid()) {
        const cg::Color stored = gvColorFromArchivedData(defaults().dataForKey(FillColorKey), nullptr);
        if (stored.isValid()) custom = stored.toQColor();
    }
    // Without a usable stored colour the custom colour starts as the palette's fill colour, which
    // is entry 2 of the dictionary.
    if (!custom.isValid()) custom = tagsToColorsDictionary().value(2, Qt::white);
    lastCustomColor_ = custom;
    setWellColor(custom);
    fillColorWell_->setGvDelegate(this);
    connect(fillColorWell_, &ns::ColorWell::colorChanged, this, [this] {
        // Colours set by the program through setWellColor are ignored here. Otherwise choosing
        // Black in the menu would replace the remembered custom colour with black.
        if (settingWell_) return;
        // A colour picked for the well is the custom colour.
        lastCustomColor_ = fillColorWell_->color();
        updateCustomColorMenu();
    });

    const struct {
        int tag;
        const char *title;
    } fillItems[] = {{0, "Custom Color"},
                     {1, "Foreground Color"},
                     {2, "Background Color"},
                     {3, "Palette Back Color"},
                     {4, "Black"},
                     {5, "50% Gray"},
                     {6, "White"}};
    for (const auto &item : fillItems)
        fillColorOptionsPopupButton_->addItemWithTitle(tr(item.title))->setTag(item.tag);
    // A stored tag that matches no menu item falls back to the custom colour.
    if (!fillColorOptionsPopupButton_->selectItemWithTag(defaults().integerForKey(FillTagKey)))
        fillColorOptionsPopupButton_->selectItemWithTag(0);
    connect(fillColorOptionsPopupButton_, &ns::PopUpButton::activated, this, [this] { updateFillOptions(); });
    // Has to run before updateFillOptions: the custom swatch is painted from the well, which still
    // holds the custom colour here and may show a menu colour afterwards.
    loadMenuColors();
    fillCheckbox_->setChecked(defaults().boolForKey(FillEnabledKey));
    connect(fillCheckbox_, &QCheckBox::toggled, this, [this] { fillCheckboxDidChangeAction(); });
    updateFillOptions();
}

// Keeps the flag and the checkbox equal. The checkbox's toggled signal writes the same value back,
// so this does not loop.
void GVCanvasSizeController::setMoveCanvasGuides(bool flag) {
    moveCanvasGuides_ = flag;
    if (moveGuidesCheckbox_) moveGuidesCheckbox_->setChecked(flag);
}

QToolButton *GVCanvasSizeController::anchorButton(int code) const {
    return code >= 0 && code < 9 ? anchors_[code].data() : nullptr;
}

// Makes the nine checkable buttons behave as one exclusive group. A click on the button that is
// already on switches it off, so it is checked again here. A null anchor leaves all of them off,
// which selectedAnchor reads as the centre.
void GVCanvasSizeController::anchorSelected(QToolButton *anchor) {
    for (const auto &button : anchors_) {
        if (!button) continue;
        button->setChecked(false);
        button->setIcon(anchorIcon(false));
    }
    if (!anchor) return;
    anchor->setChecked(true);
    anchor->setIcon(anchorIcon(true));
}

int GVCanvasSizeController::selectedAnchor() const {
    // Tested in the order upper left … lower right; none of them on means the centre.
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8})
        if (anchors_[code] && anchors_[code]->isChecked()) return code;
    return 0;
}

// ---- Sizes -----------------------------------------------------------------------------------------

double GVCanvasSizeController::pixelsPerUnit(unsigned long unit) const {
    if (unit == GVUnitInches) return dpi_;
    // An inch is 2.54 cm, so at 300 dpi a centimetre is about 118.11 pixels. Other units, pixels
    // among them, count one to one.
    if (unit == GVUnitCentimeters) return dpi_ / 2.54;
    return 1;
}

void GVCanvasSizeController::setNewWidth(double width) {
    newWidth_ = width;
    // The field is rewritten only if its value really differs, so text that already stands for
    // this number is left alone.
    if (newWidthField_ && std::fabs(newWidthField_->doubleValue() - width) > 1e-9)
        newWidthField_->setDoubleValue(width);
    updatePixelCount();
}

void GVCanvasSizeController::setNewHeight(double height) {
    newHeight_ = height;
    if (newHeightField_ && std::fabs(newHeightField_->doubleValue() - height) > 1e-9)
        newHeightField_->setDoubleValue(height);
    updatePixelCount();
}

void GVCanvasSizeController::fieldEdited(KLPaletteNumberTextField *field, bool committed) {
    double value = 0;
    if (committed) {
        value = field->doubleValue();
    } else {
        // Only text the formatter accepts reaches the size.
        auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(field->formatter());
        QVariant parsed;
        if (!formatter || !formatter->getObjectValue(&parsed, field->text(), nullptr)) return;
        value = parsed.toDouble();
    }
    // Zero, negative and non-finite values are dropped and the last good size stays: if 800 is
    // replaced by 0, the width is still 800. The field's text is not corrected here.
    if (!std::isfinite(value) || value <= 0) return;
    if (field == newWidthField_) {
        newWidth_ = value;
    } else {
        newHeight_ = value;
    }
    updatePixelCount();
}

void GVCanvasSizeController::unitPopupDidChange() {
    updateOriginalFields();
    const int unit = int(unitPopup_->selectedTag());
    // oldUnitTag_ is the unit the stored sizes are in, and it lags behind the pop-up until the
    // conversion below. Choosing the same unit again stops here, so repeated choices add no
    // rounding.
    if (unit == oldUnitTag_) return;
    // The fields' values as single-precision numbers, converted at the document's resolution.
    const double width = GVConvertUnitToUnit(oldUnitTag_, unsigned(unit), double(float(newWidth_)), dpi_);
    const double height = GVConvertUnitToUnit(oldUnitTag_, unsigned(unit), double(float(newHeight_)), dpi_);
    // The order matters from here on. updateFormatters and updatePixelCount read oldUnitTag_, and
    // the fields must accept fractions before fractional values are written. For example, 600
    // pixels at 300 dpi become 2 inches.
    oldUnitTag_ = unit;
    updateFormatters();
    setNewWidth(width);
    // Between these two calls the height is still in the old unit, so the pixel label is right
    // only after the second one refreshes it.
    setNewHeight(height);
}

void GVCanvasSizeController::updateOriginalFields() {
    // Reads the pop-up and not oldUnitTag_, because unitPopupDidChange calls this before the tag
    // is updated. A negative tag, meaning no usable selection, is taken as 0, pixels.
    const unsigned long unit = static_cast<unsigned long>(std::max<qint64>(0, unitPopup_->selectedTag()));
    originalWidthField_->setText(GVFormatedStringForPixelsToUnit(long(canvasSize_.width()), unit, dpi_));
    originalHeightField_->setText(GVFormatedStringForPixelsToUnit(long(canvasSize_.height()), unit, dpi_));
}

void GVCanvasSizeController::updateFormatters() {
    // Fractions are allowed for inches and centimetres; in pixels the fields are set to take none.
    // Call this after oldUnitTag_ changes.
    const bool fractions = oldUnitTag_ == int(GVUnitInches) || oldUnitTag_ == int(GVUnitCentimeters);
    for (KLPaletteNumberTextField *field : {newWidthField_.data(), newHeightField_.data()}) {
        GVSetSizeFieldTakesFractions(field, fractions);
        field->maxFloat = 100000000.0;
    }
}

void GVCanvasSizeController::updatePixelCount() {
    // The size setters can run before the window exists, when there is nothing to update.
    if (!pixelsLabel_ || !unitPopup_) return;
    const unsigned long unit = static_cast<unsigned long>(oldUnitTag_);
    // Works from oldUnitTag_, the unit the values are held in, with the same calculation as ok, so
    // the label shows the size that will be applied. At 300 dpi, 2 inches count as 600 pixels.
    const qint64 width = GVUnitToPixel(unit, newWidth_, pixelsPerUnit(unit));
    const qint64 height = GVUnitToPixel(unit, newHeight_, pixelsPerUnit(unit));
    pixelsLabel_->setText(GVPixelSizeText(width, height));
}

// ---- Fill colour -----------------------------------------------------------------------------------

QMap<int, QColor> GVCanvasSizeController::tagsToColorsDictionary() const {
    // Black and white stand in when the document has gone or has no tool palette. Tag 0 has no
    // entry, since the custom colour is kept in lastCustomColor_.
    QColor stroke = Qt::black, fill = Qt::white;
    if (auto document = document_.lock())
        if (GVToolPaletteController *palette = GVPaletteControllerForDocument(*document)) {
            stroke = palette->strokeColor().toQColor();
            fill = palette->fillColor().toQColor();
        }
    return {{1, stroke},
            {2, fill},
            {4, QColor(Qt::black)},
            {5, QColor::fromRgbF(0.5, 0.5, 0.5, 1)},
            {6, QColor(Qt::white)}};
}

QIcon GVCanvasSizeController::swatch(const QColor &color) {
    // 28 device pixels at a ratio of 2 give a swatch of 14 by 14 points. The inset of 2 on each
    // side leaves a shape of 10 by 10, with room for the outline.
    QPixmap pixmap(28, 28);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path =
        bezierPathWithSquircledRect(QRectF(0, 0, 14, 14).adjusted(2, 2, -2, -2)).toQPainterPath();
    painter.fillPath(path, color);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawPath(path);
    return QIcon(pixmap);
}

void GVCanvasSizeController::loadMenuColors() {
    updateCustomColorMenu();
    const QMap<int, QColor> colors = tagsToColorsDictionary();
    // The swatches are painted once from the palette's colours at this moment. A colour without a
    // menu item is skipped.
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        if (ns::MenuItem *item = fillColorOptionsPopupButton_->popUpMenu()->itemWithTag(it.key()))
            item->setImage(swatch(it.value()));
}

void GVCanvasSizeController::updateCustomColorMenu() {
    // Takes the colour from the well, so it may be called only while the well shows the custom
    // colour.
    if (ns::MenuItem *item = fillColorOptionsPopupButton_->popUpMenu()->itemWithTag(0))
        item->setImage(swatch(fillColorWell_->color()));
}

void GVCanvasSizeController::setWellColor(const QColor &color) {
    // The flag covers just the setColor call, so it works for a colorChanged signal sent directly
    // during that call.
    settingWell_ = true;
    fillColorWell_->setColor(color);
    settingWell_ = false;
}

void GVCanvasSizeController::updateFillOptions() {
    const bool on = fillCheckbox_->isChecked();
    fillColorWell_->setEnabled(on);
    fillColorOptionsPopupButton_->setEnabled(on);
    const int tag = int(fillColorOptionsPopupButton_->selectedTag());
    const QMap<int, QColor> colors = tagsToColorsDictionary();
    // A tag without a colour of its own makes the well show the remembered custom colour, so
    // returning to Custom Color brings back the last colour picked.
    setWellColor(colors.contains(tag) ? colors.value(tag) : lastCustomColor_);
}

bool GVCanvasSizeController::gvColorWell(GVColorWell *well, QMouseEvent *) {
    // A click on the well means editing the custom colour, whatever the menu showed. The tag is
    // switched to 0 first because ok takes the well's colour only for that tag, and the old custom
    // colour is restored as the starting point.
    fillColorOptionsPopupButton_->selectItemWithTag(0);
    setWellColor(lastCustomColor_);
    // The well edits the custom colour: every colour picked goes into it and into the custom swatch
    // (the colourChanged connection made at load).
    well->activate(true);
    ns::ColorPanel::sharedColorPanel()->orderFront();
    return true;
}

// ---- Ending ----------------------------------------------------------------------------------------

void GVCanvasSizeController::ok(QObject *sender) {
    // cancel sets this flag at the end of a successful OK, so a repeated trigger cannot resize the
    // canvas again.
    if (finished_) return;
    const unsigned long unit = static_cast<unsigned long>(oldUnitTag_);
    const qint64 width = GVUnitToPixel(unit, newWidth_, pixelsPerUnit(unit));
    const qint64 height = GVUnitToPixel(unit, newHeight_, pixelsPerUnit(unit));
    // Negative sizes are clamped to 0 before the cast, which would otherwise turn them into huge
    // numbers, and the product is formed in 64 bits. A refusal returns before anything is stored,
    // so the sheet stays open with its values.
    if (!GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t(std::max<qint64>(0, width)) *
                                                       std::uint64_t(std::max<qint64>(0, height))))
        return;
    // Disables the button that sent this while the resize runs, since finished_ is not set until
    // cancel.
    if (auto *widget = qobject_cast<QWidget *>(sender)) widget->setEnabled(false);
    const int anchor = selectedAnchor();
    const bool fill = fillCheckbox_->isChecked();
    // The checkbox state is stored either way, but the colour and the tag only when filling is on,
    // so an OK without a fill keeps the earlier colour choice.
    defaults().setBool(fill, FillEnabledKey);
    QVariantMap options;
    if (fill) {
        defaults().setObject(
            gvArchiveDataShouldIncludeColorSpace(cg::Color::fromQColor(fillColorWell_->color()), true),
            FillColorKey);
        const int tag = int(fillColorOptionsPopupButton_->selectedTag());
        defaults().setInteger(tag, FillTagKey);
        QColor color;
        if (tag == 0)
            color = fillColorWell_->color();
        else if (tag == 3)
            color = tagsToColorsDictionary().value(2); // the palette's back colour
        else
            color = tagsToColorsDictionary().value(tag);
        // A tag that yields no colour gives an invalid QColor, and the resize then gets no fill
        // option.
        if (color.isValid()) options.insert(GVCanvasResizeBottomLayerFillBackgroundColor, color);
    }
    // If the document has gone the resize is skipped, and the sheet still closes below.
    if (auto document = document_.lock())
        document->setCanvasSize(QSizeF(double(width), double(height)), anchor, moveCanvasGuides_, options);
    cancel();
}

void GVCanvasSizeController::cancel(QObject *) {
    // Reached from the Cancel button, the window's own cancel, the document sheet helper and the
    // end of ok. It undoes nothing, and just the first call does the teardown.
    if (finished_) return;
    finished_ = true;
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    // An active well stays tied to the shared colour panel, so it is released before the sheet
    // goes away.
    if (fillColorWell_ && fillColorWell_->isActive()) fillColorWell_->deactivate();
    if (isWindowLoaded()) {
        QWidget *window = this->window();
        if (ns::sheetParent(window))
            ns::endSheet(window, ns::ModalResponseStop);
        else
            window->hide();
    }
    document_.reset();
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
