/*
 * Runs a sheet that collects a new image size, resolution, resampling choice and ruler unit, and
 * hands the outcome to the document when it closes. Input goes one way: a handler passes a field
 * or menu change to the measurement model, then the fields, limits and pixel count are redrawn
 * from that model. Algorithm, kept proportions and resolution unit are written to the user
 * defaults as soon as they are changed, so cancelling does not take them back, while the ruler
 * unit waits for OK. The menus have to be filled before the handlers are connected and the first
 * refresh runs. Both ways out, OK and Cancel, meet in one closing step that acts once.
 */
#include "dialogs/GVImageSizeController.h"

#include "dialogs/GVDialogSupport.h"
#include "document/GVSuperRes.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVUnits.h"
#include "foundation/KLNSMenuAdditions.h"
#include "ns/Formatter.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/Sheet.h"
#include "ns/UserDefaults.h"
#include "window/KLPaletteNumberTextField.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>
#include <cmath>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// One row of the algorithm menu. The tag is the value of the Algorithm enum and also what the
// "resizeAlgorithm" preference stores, so renumbering would change the meaning of stored choices.
// The key follows the position in the menu, not the tag: Lanczos has tag 2 but key "1".
struct AlgorithmItem {
    int tag;
    const char *title;
    const char *key;
    const char *toolTip;
};

// In menu order: Lanczos first.
const AlgorithmItem algorithmItems[] = {
    {2, "Lanczos (Best)", "1",
     "High-quality resizing for photos and detailed images. Great for reducing image size."},
    {1, "Simple Affine", "2", "Basic resizing with smooth results. Fine details may appear softer."},
    {3, "Nearest Neighbor (Pixely)", "3",
     "Keep pixel edges sharp without blending colors. Perfect for pixel art; use whole-numbers for evenly "
     "sized pixels."},
    {4, "Bicubic", "4", "Smooth resizing with crisp detail."},
    {5, "Super Resolution (Up to 4X)", "5",
     "Uses machine learning to enlarge images up to 4×, enhancing detail."},
};

// Tells the physical lengths from pixels and percent; updateFormatters lets the size fields take
// fractions only for these.
bool isLength(unsigned long unit) {
    return unit == GVMeasurementInches || unit == GVMeasurementCentimeters;
}

} // namespace

// The canvas size is copied here, so percentages, the four-times limit and the pixel count refer
// to the size at opening, even if the document changes later. The document is held weakly, and the
// methods that lock it cope with its being gone.
GVImageSizeController::GVImageSizeController(GVDocument &document)
    : document_(document.sharedDocument()), canvasSize_(document.canvasSize()) {}

GVImageSizeController *GVImageSizeController::showSizeControllerWithDocument(GVDocument &document) {
    auto *controller = new GVImageSizeController(document);
    // The two callbacks let the sheet support ask whether this controller is still open and cancel
    // it; closed_ is what makes the first answer change.
    GVBeginDocumentSheet(
        controller, controller->window(), document, [controller] { return !controller->closed_; },
        [controller] { controller->cancel(); });
    return controller;
}

QSizeF GVImageSizeController::canvasSize() const {
    return canvasSize_;
}

// Each field gets its own NumberFormatter. updateFormatters, updateMaxPixelDimensions and
// controlTextDidChange cast back to that type, and the first two use the result without a null
// check, so another formatter type must not be installed.
KLPaletteNumberTextField *GVImageSizeController::makeField(QWidget *parent) {
    auto *field = new KLPaletteNumberTextField(parent);
    field->setMinimumWidth(90);
    auto formatter = std::make_shared<ns::NumberFormatter>();
    formatter->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
    field->setFormatter(formatter);
    connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldDidChange(field); });
    // QLineEdit emits textEdited for typing but not for setText, so text set by the program does
    // not come back as user input.
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    return field;
}

// Builds the widgets and their layout only; the popups stay empty until awakeFromNib fills them.
QWidget *GVImageSizeController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("ImageSizeWindow"));
    window->onCancel = [this] { cancel(); };
    window->setWindowTitle(tr("Image Size"));

    widthField_ = makeField(window);
    widthField_->setObjectName(QStringLiteral("widthField"));
    heightField_ = makeField(window);
    heightField_->setObjectName(QStringLiteral("heightField"));
    dpiField_ = makeField(window);
    dpiField_->setObjectName(QStringLiteral("dpiField"));
    unitPopup_ = new ns::PopUpButton(window);
    dpiUnitPopup_ = new ns::PopUpButton(window);
    scalingAlgoPopup_ = new ns::PopUpButton(window);
    rulerUnitPopup_ = new ns::PopUpButton(window);
    resampleImageButton_ = new QCheckBox(tr("Resample image"), window);
    keepAspectRationButton_ = new QCheckBox(tr("Keep proportions"), window);
    pixelsField_ = new QLabel(window);
    pixelsField_->setObjectName(QStringLiteral("pixelsField"));
    okButton_ = new QPushButton(tr("OK"), window);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"), window);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Width:"), window), 0, 0, Qt::AlignRight);
    grid->addWidget(widthField_, 0, 1);
    // Spans both rows because one unit applies to width and height alike.
    grid->addWidget(unitPopup_, 0, 2, 2, 1, Qt::AlignVCenter);
    grid->addWidget(new QLabel(tr("Height:"), window), 1, 0, Qt::AlignRight);
    grid->addWidget(heightField_, 1, 1);
    grid->addWidget(new QLabel(tr("Resolution:"), window), 2, 0, Qt::AlignRight);
    grid->addWidget(dpiField_, 2, 1);
    grid->addWidget(dpiUnitPopup_, 2, 2);
    grid->addWidget(keepAspectRationButton_, 3, 1, 1, 2);
    grid->addWidget(resampleImageButton_, 4, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Algorithm:"), window), 5, 0, Qt::AlignRight);
    grid->addWidget(scalingAlgoPopup_, 5, 1, 1, 2);
    grid->addWidget(pixelsField_, 6, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Ruler units:"), window), 7, 0, Qt::AlignRight);
    grid->addWidget(rulerUnitPopup_, 7, 1, 1, 2);
    auto *buttons = GVSheetButtonRow(cancelButton_, okButton_);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(okButton_, &QPushButton::clicked, this, [this] { ok(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(cancelButton_); });
    return window;
}

// Fills the menus and restores the stored choices. The model starts in pixels, the unit of the
// canvas size, and is then switched to the shown units, so it does the conversion. Each popup is
// filled and preselected before its handler is connected, and the general refresh at the end runs
// once everything exists.
void GVImageSizeController::awakeFromNib() {
    QWidget *window = this->window();
    auto document = document_.lock();

    // The model in pixels, then the ruler unit (an unknown stored unit shows pixels).
    const double documentDpi = document ? document->dpi().width() : 72;
    mc_ = GVMeasurementChange::measurementWithWidth(canvasSize_.width(), canvasSize_.height(),
                                                    GVMeasurementPixels, documentDpi, GVResolutionPerInch);
    unitPopup_->addItemWithTitle(tr("Pixels"))->setTag(GVMeasurementPixels);
    unitPopup_->addItemWithTitle(tr("Percent"))->setTag(GVMeasurementPercent);
    unitPopup_->addItemWithTitle(tr("Inches"))->setTag(GVMeasurementInches);
    unitPopup_->addItemWithTitle(tr("Centimeters"))->setTag(GVMeasurementCentimeters);
    const unsigned long rulerUnit = GVSupportedSizeUnit(GVDocument::rulerUnit());
    unitPopup_->selectItemWithTag(rulerUnit);
    mc_.changeMeasurementTag(rulerUnit);
    connect(unitPopup_, &ns::PopUpButton::activated, this, [this] { resizeUnitButtonDidChange(); });

    dpiUnitPopup_->addItemWithTitle(tr("Pixels per inch"))->setTag(GVResolutionPerInch);
    dpiUnitPopup_->addItemWithTitle(tr("Pixels per cm"))->setTag(GVResolutionPerCentimeter);
    const unsigned long dpiUnit = defaults().integerForKey(QStringLiteral("lastDPIUnitTag")) == 1
                                      ? GVResolutionPerCentimeter
                                      : GVResolutionPerInch;
    mc_.changeResolutionTag(dpiUnit);
    dpiUnitPopup_->selectItemWithTag(dpiUnit);
    connect(dpiUnitPopup_, &ns::PopUpButton::activated, this, [this] { changeDPIUnitAction(); });

    // Of the units that ok() stores in "lastResizeMode", only percent is restored; otherwise the
    // popup keeps the ruler unit selected above.
    if (defaults().integerForKey(QStringLiteral("lastResizeMode")) == qint64(GVMeasurementPercent)) {
        unitPopup_->selectItemWithTag(GVMeasurementPercent);
        resizeUnitButtonDidChange();
    }

    // setChecked does not emit clicked, so no handler runs here; the checked state matches the
    // initial false of ignoreResample_.
    resampleImageButton_->setChecked(true);
    connect(resampleImageButton_, &QCheckBox::clicked, this, [this] { resampleButtonDidChange(); });
    keepAspectRationButton_->setChecked(defaults().boolForKey(QStringLiteral("resizeKeepAspectRatio")));
    connect(keepAspectRationButton_, &QCheckBox::clicked, this, [this] { keepAspectRatioAction(); });

    for (const AlgorithmItem &item : algorithmItems) {
        if (item.tag == SuperResolution && !GVSuperRes::superResIsAvaialble()) continue;
        ns::MenuItem *menuItem = scalingAlgoPopup_->addItemWithTitle(tr(item.title));
        menuItem->setTag(item.tag);
        menuItem->setKeyEquivalent(QString::fromLatin1(item.key));
        menuItem->setToolTip(tr(item.toolTip));
    }
    updateSuperResolutionAvailability();
    downloadObserver_ = std::make_shared<int>(0);
    // The notification may arrive after the controller has been destroyed, so the callback goes
    // through a QPointer. close() also removes the observer.
    QPointer<GVImageSizeController> guarded(this);
    ns::NotificationCenter::defaultCenter().addObserver(
        this, GVAssetDownloadUtilsModelDidDownloadNotification, nullptr, [guarded](const ns::Notification &) {
            if (guarded) guarded->updateSuperResolutionAvailability();
        });
    // A stored algorithm without its item (super resolution not installed) shows Lanczos and leaves
    // the preference as it is.
    if (!scalingAlgoPopup_->selectItemWithTag(resizeAlgorithm()))
        scalingAlgoPopup_->selectItemWithTag(Lanczos);
    if (ns::MenuItem *selected = scalingAlgoPopup_->selectedItem())
        scalingAlgoPopup_->setToolTip(selected->toolTip());
    // A super resolution choice restored from the preference needs the model just as a fresh one
    // does, and scaleAlgorithmDidChange does not run for a restored choice.
    if (selectedAlgorithm() == SuperResolution) askForSuperResDownload();
    connect(scalingAlgoPopup_, &ns::PopUpButton::activated, this, [this] { scaleAlgorithmDidChange(); });

    // ok() passes these tags unchanged to GVDocument::setRulerUnit, so they have to stay equal to
    // the document's ruler unit values.
    rulerUnitPopup_->addItemWithTitle(tr("Pixels"))->setTag(0);
    rulerUnitPopup_->addItemWithTitle(tr("Inches"))->setTag(1);
    rulerUnitPopup_->addItemWithTitle(tr("Centimeters"))->setTag(2);
    rulerUnitPopup_->selectItemWithTag(rulerUnit);

    KLLocalizeObject(window);
    updateFormatters();
    syncValues();
    updateAspectRatioButtonAvailablity();
    updatePixelCount();
    // Called directly because preselecting an item does not go through the handler: it sets
    // whether the resample box can be used with the initial unit.
    resizeUnitButtonDidChange();
    updateMaxPixelDimensions();
}

// Values outside 0 to 5 become 0: a stored 5 stays 5, while 6 or -1 gives 0. No menu item has tag
// 0, so awakeFromNib then shows Lanczos.
int GVImageSizeController::resizeAlgorithm() const {
    const qint64 stored = defaults().integerForKey(QStringLiteral("resizeAlgorithm"));
    return stored > 5 || stored < 0 ? 0 : int(stored);
}

// Prefers what the popup shows, which can differ from the preference when the stored algorithm has
// no item; before the popup exists the preference answers.
int GVImageSizeController::selectedAlgorithm() const {
    return scalingAlgoPopup_ ? int(scalingAlgoPopup_->selectedTag()) : resizeAlgorithm();
}

// Takes the algorithm from the preference, which scaleAlgorithmDidChange updates on every pick,
// and the dimensions from the model. When ignoreResample is set the dimensions are still filled in
// from the model.
GVDocument::ImageSizeResult GVImageSizeController::result() const {
    GVDocument::ImageSizeResult result;
    result.returnCode = returnCode_ ? 1 : 0;
    result.ignoreResample = ignoreResample_;
    result.resizeAlgorithm = resizeAlgorithm();
    result.pixelWidth = double(pixelWidth());
    result.pixelHeight = double(pixelHeight());
    result.dpi = dpi();
    return result;
}

// ---- Fields ----------------------------------------------------------------------------------------

void GVImageSizeController::fieldDidChange(KLPaletteNumberTextField *field) {
    if (!field) return;
    const double value = field->doubleValue();
    if (!std::isfinite(value)) return;
    const bool resample = resampleImageButton_->isChecked();
    // The preference, not the check box, decides whether the other side follows, so code that
    // changes the proportions rule has to write the preference as well.
    const bool keep = defaults().boolForKey(QStringLiteral("resizeKeepAspectRatio"));
    mc_.changeShouldResample(resample);
    if (field == dpiField_)
        mc_.changeResolution(value, resample);
    else if (field == widthField_)
        mc_.changeWidth(value, keep);
    else if (field == heightField_)
        mc_.changeHeight(value, keep);
    syncValues();
    updatePixelCount();
}

// Works like fieldDidChange but on unfinished text, so it parses the text itself and leaves the
// model untouched while the entry is incomplete, not finite, below the minimum or not positive.
void GVImageSizeController::controlTextDidChange(KLPaletteNumberTextField *field) {
    if (!field) return;
    // Only text the field's formatter accepts reaches the model: "0" on the way to "0.5" does not.
    auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(field->formatter());
    QVariant value;
    QString error;
    if (!formatter || !formatter->getObjectValue(&value, field->text(), &error)) return;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < formatter->minimumDouble() || number <= 0) return;
    const bool resample = resampleImageButton_->isChecked();
    const bool keep = defaults().boolForKey(QStringLiteral("resizeKeepAspectRatio"));
    mc_.changeShouldResample(resample);
    if (field == dpiField_)
        mc_.changeResolution(number, resample);
    else if (field == widthField_)
        mc_.changeWidth(number, keep);
    else if (field == heightField_)
        mc_.changeHeight(number, keep);
    syncValues();
    updatePixelCount();
}

// Writes a field only when it differs from the model by more than 0.01, so the text being typed is
// not replaced under the cursor. With 100 shown, a model value of 100.004 leaves the field alone
// and 100.5 rewrites it. A field holding no finite number is rewritten in any case.
void GVImageSizeController::syncValues() {
    auto sync = [](KLPaletteNumberTextField *field, double value) {
        if (!field) return;
        const double shown = field->doubleValue();
        if (!std::isfinite(shown) || std::fabs(shown - value) > 0.01) field->setDoubleValue(value);
    };
    sync(widthField_, mc_.width());
    sync(heightField_, mc_.height());
    sync(dpiField_, mc_.resolution());
    updatePixelCount();
}

void GVImageSizeController::updateFormatters() {
    const bool fractions = isLength(mc_.measurementTag());
    for (KLPaletteNumberTextField *field : {widthField_.data(), heightField_.data()})
        GVSetSizeFieldTakesFractions(field, fractions);
    auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(dpiField_->formatter());
    // A resolution per centimetre is a small fractional number: 300 per inch is about 118.110 per
    // centimetre. It therefore gets three decimals and a minimum of 0.01, while per inch takes
    // whole numbers from 1.
    const bool perCentimetre = mc_.resolutionTag() == GVResolutionPerCentimeter;
    formatter->setAllowsFloats(perCentimetre);
    formatter->setMaximumFractionDigits(perCentimetre ? 3 : 0);
    formatter->setMinimum(perCentimetre ? 0.01 : 1.0);
    dpiField_->minFloat = perCentimetre ? 0.01 : 1;
    // The fields show the model's values in the new form.
    widthField_->setDoubleValue(mc_.width());
    heightField_->setDoubleValue(mc_.height());
    dpiField_->setDoubleValue(mc_.resolution());
}

// Shows the resulting pixel size and, if the pixel count changes, its share of the original. A
// 1000 × 800 canvas reduced to 500 × 400 gives 200000 / 800000, so "(25% of original)". The
// percentage compares areas, not sides.
void GVImageSizeController::updatePixelCount() {
    if (!pixelsField_) return;
    const QSizeF canvas = canvasSize();
    std::uint64_t width = pixelWidth(), height = pixelHeight();
    if (ignoreResample_) {
        width = std::uint64_t(canvas.width());
        height = std::uint64_t(canvas.height());
    }
    // Multiplied as doubles, so large sides cannot overflow an integer.
    const double product = double(width) * double(height);
    const double canvasPixels = std::trunc(canvas.width() * canvas.height());
    QString text = GVPixelSizeText(qint64(width), qint64(height));
    // An empty canvas counts as unchanged, which avoids dividing by zero.
    const double ratio = canvasPixels > 0 ? product / canvasPixels : 1;
    const bool ratioLine = std::fabs(ratio - 1) > 1.1920928955078125e-07;
    // The bracket is left open on purpose: the branches below close it, either directly or after
    // the note about Lanczos.
    if (ratioLine) text += QString::asprintf("\n(%.0f%% of original", ratio * 100);
    if (product < canvasPixels && selectedAlgorithm() == SuperResolution)
        text += (ratioLine ? QStringLiteral(", ") : QStringLiteral("\n(")) +
                tr("using Lanczos to resize smaller") + QStringLiteral(")");
    else if (ratioLine)
        text += QStringLiteral(")");
    pixelsField_->setText(text);
}

// ---- Menus and check boxes -------------------------------------------------------------------------

void GVImageSizeController::changeDPIUnitAction() {
    const unsigned long tag = static_cast<unsigned long>(dpiUnitPopup_->selectedTag());
    mc_.changeResolutionTag(tag);
    defaults().setInteger(qint64(tag), QStringLiteral("lastDPIUnitTag"));
    syncValues();
    updatePixelCount();
    updateFormatters();
    updateMaxPixelDimensions();
}

void GVImageSizeController::resizeUnitButtonDidChange() {
    const unsigned long unit = static_cast<unsigned long>(unitPopup_->selectedTag());
    const bool canSwitchResampling = unit == 1 || unit == 2 || unit == 3;
    resampleImageButton_->setEnabled(canSwitchResampling);
    // Resampling cannot be off for a unit outside the three above, so it is switched back on. The
    // handler is called by hand because setChecked does not emit clicked.
    if (!canSwitchResampling && !resampleImageButton_->isChecked()) {
        resampleImageButton_->setChecked(true);
        resampleButtonDidChange();
    }
    mc_.changeMeasurementTag(unit);
    updateFormatters();
    updatePixelCount();
    updateMaxPixelDimensions();
    syncValues();
}

void GVImageSizeController::keepAspectRatioAction() {
    const bool keep = keepAspectRationButton_->isChecked();
    defaults().setBool(keep, QStringLiteral("resizeKeepAspectRatio"));
    mc_.changeKeepsOriginalAspectRatio(keep);
    syncValues();
}

// Lanczos, Bicubic and super resolution require kept proportions: preference, model and check box
// are all forced on and the box is locked. Simple Affine and Nearest Neighbor only unlock it, so
// the forced setting stays until the user clears it.
void GVImageSizeController::updateAspectRatioButtonAvailablity() {
    const int algorithm = selectedAlgorithm();
    if (algorithm == Lanczos || algorithm == Bicubic || algorithm == SuperResolution) {
        defaults().setBool(true, QStringLiteral("resizeKeepAspectRatio"));
        mc_.changeKeepsOriginalAspectRatio(true);
        keepAspectRationButton_->setChecked(true);
        syncValues();
        keepAspectRationButton_->setEnabled(false);
    } else {
        keepAspectRationButton_->setEnabled(true);
    }
}

void GVImageSizeController::resampleButtonDidChange() {
    const bool resample = resampleImageButton_->isChecked();
    // While this is set, updatePixelCount and ok() count the pixels of the original canvas instead
    // of the model's.
    ignoreResample_ = !resample;
    scalingAlgoPopup_->setEnabled(resample);
    mc_.changeShouldResample(resample);
    mc_.updateResolutionForResampleFlag();
    if (!resample) defaults().setBool(true, QStringLiteral("resizeKeepAspectRatio"));
    updateAspectRatioButtonAvailablity();
    syncValues();
    updatePixelCount();
}

void GVImageSizeController::scaleAlgorithmDidChange() {
    const int algorithm = selectedAlgorithm();
    defaults().setInteger(algorithm, QStringLiteral("resizeAlgorithm"));
    updateAspectRatioButtonAvailablity();
    updateMaxPixelDimensions();
    // Picking super resolution proposes the largest size at once: a 1000 × 800 canvas becomes 4000
    // × 3200. Both sides are set on their own, without proportions, so neither assignment alters
    // the other.
    if (algorithm == SuperResolution) {
        askForSuperResDownload();
        const QSizeF canvas = canvasSize();
        mc_.changeWidthWithPixels(std::uint64_t(4 * canvas.width()), false);
        mc_.changeHeightWithPixels(std::uint64_t(4 * canvas.height()), false);
        syncValues();
    }
    if (ns::MenuItem *selected = scalingAlgoPopup_->selectedItem())
        scalingAlgoPopup_->setToolTip(selected->toolTip());
    updatePixelCount();
}

// Limits the size fields for super resolution to four times each side, expressed in the current
// unit: for a canvas 1000 pixels wide that is 4000 in pixels or 400 in percent. For other
// algorithms the variants stay invalid, which clears the formatter's maximum and sets the field's
// own limit to 100000000.
void GVImageSizeController::updateMaxPixelDimensions() {
    const QSizeF canvas = canvasSize();
    QVariant maxWidth, maxHeight;
    if (selectedAlgorithm() == SuperResolution) {
        switch (mc_.measurementTag()) {
        case GVMeasurementPixels:
            maxWidth = double(std::uint64_t(4 * canvas.width()));
            maxHeight = double(std::uint64_t(4 * canvas.height()));
            break;
        case GVMeasurementPercent:
            maxWidth = maxHeight = 400.0;
            break;
        default:
            maxWidth = GVPixelsToUnit(long(4 * canvas.width()), mc_.measurementTag(), mc_.dpi());
            maxHeight = GVPixelsToUnit(long(4 * canvas.height()), mc_.measurementTag(), mc_.dpi());
        }
    }
    auto apply = [](KLPaletteNumberTextField *field, const QVariant &maximum) {
        auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(field->formatter());
        formatter->setMaximum(maximum);
        field->maxFloat = maximum.isValid() ? maximum.toDouble() : 100000000.0;
    };
    apply(widthField_, maxWidth);
    apply(heightField_, maxHeight);
}

void GVImageSizeController::updateSuperResolutionAvailability() {
    if (!scalingAlgoPopup_) return;
    ns::MenuItem *item = scalingAlgoPopup_->popUpMenu()->itemWithTag(SuperResolution);
    // Without an installed resizer the item is absent on purpose: nothing to report.
    if (!item) return;
    // The download icon marks the item until a model is present; the download notification calls
    // this again to remove it.
    item->setImage(GVSuperRes::hasSuperResModel() ? QIcon()
                                                  : QIcon(QStringLiteral(":/dialogs/download.svg")));
}

// Does nothing when the model is already there or the document is gone.
void GVImageSizeController::askForSuperResDownload() {
    auto document = document_.lock();
    if (document && !GVSuperRes::hasSuperResModel())
        GVSuperRes::downloadSuperResolutionModelForDocument(*document);
}

// ---- Ending ----------------------------------------------------------------------------------------

void GVImageSizeController::ok(QObject *) {
    if (closed_) return;
    const QSizeF canvas = canvasSize();
    GVPixelDimensions size = mc_.pixelDimensions();
    if (selectedAlgorithm() == SuperResolution) {
        size.width = std::min(size.width, std::uint64_t(4 * canvas.width()));
        size.height = std::min(size.height, std::uint64_t(4 * canvas.height()));
    }
    if (ignoreResample_) size = {std::uint64_t(canvas.width()), std::uint64_t(canvas.height())};
    const double count = double(size.width) * double(size.height);
    // Equal counts are included, so an unchanged size also reaches the check; only a smaller image
    // skips it.
    if (count >= std::trunc(canvas.width() * canvas.height()) &&
        !GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t(count)))
        return;
    auto &center = ns::NotificationCenter::defaultCenter();
    // The two notifications have to enclose the change, so observers hear of it both before and
    // after the new unit is in place.
    center.postNotificationName(GVCanvasBorderRulerUnitsWillChangeNotification);
    GVDocument::setRulerUnit(rulerUnitPopup_->selectedTag());
    center.postNotificationName(GVCanvasBorderRulerUnitsDidChangeNotification);
    // Has to be set before close(), which takes both the sheet's response and the document's
    // result from it.
    returnCode_ = true;
    defaults().setInteger(unitPopup_->selectedTag(), QStringLiteral("lastResizeMode"));
    close();
}

void GVImageSizeController::cancel(QObject *) {
    returnCode_ = false;
    close();
}

void GVImageSizeController::close() {
    if (closed_) return;
    // Set before anything else is called, so a second close() or an ok() arriving while the sheet
    // ends or the document reacts returns at once.
    closed_ = true;
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (isWindowLoaded()) {
        QWidget *window = this->window();
        if (ns::sheetParent(window))
            ns::endSheet(window, returnCode_ ? ns::ModalResponseOK : ns::ModalResponseCancel);
        else
            window->hide();
    }
    // The result is delivered after the sheet has ended and before the reference is dropped; if
    // the document is already gone, nobody receives it.
    if (auto document = document_.lock()) document->imageSizeControllerDidFinish(result());
    document_.reset();
    // Stays last: the open-object list holds the controller while it is shown, so no member should
    // be used after leaving it.
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
