// The crop palette: typed values into the crop rectangle, the locks, the apply button, and the crop
// presets with their file. Saving a preset never destroys the user's others: the folder is made when
// missing and a file that does not read is kept aside before the new list replaces it.

#include "tools/GVCropPaletteViewController.h"

#include "canvas/GVCanvas.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Geometry.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"
#include "tools/GVCropAccessory.h"
#include "tools/GVCropPaletteView.h"
#include "window/GVCanvasPaletteAdapter.h"
#include "window/GVToolPaletteController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Posted after the presets file was written; a loaded palette listens for it and fills its pop-up
// again from the file.
const QString kReload = QStringLiteral("GVCropPresetsShouldReload");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Read from the preferences at each call, so a changed setting counts from the next refresh or
// typed value on.
bool flippedY() {
    return defaults().boolForKey(QStringLiteral("flippedYAxisPenPosition"));
}

// The built-in ratios by tag (width × height); tag 11 is the canvas's own.
QSizeF ratioForTag(int tag) {
    switch (tag) {
    case 1:
        return {4, 6};
    case 2:
        return {2, 3};
    case 3:
        return {3, 5};
    case 4:
        return {4, 3};
    case 5:
        return {5, 7};
    case 6:
        return {8, 10};
    case 7:
        return {16, 9};
    case 8:
        return {16, 20};
    case 9:
        return {20, 30};
    case 10:
        return {1, 1};
    default:
        // A default QSizeF is -1 × -1, so tags without a fixed ratio fail the caller's test for
        // sides above zero.
        return {};
    }
}

// These titles must match the sizes in ratioForTag(), which uses the same tags. Tags 11 and -2
// have a title here but no fixed ratio there.
QString titleForTag(int tag) {
    switch (tag) {
    case 1:
        return QStringLiteral("4 × 6");
    case 2:
        return QStringLiteral("2 × 3");
    case 3:
        return QStringLiteral("3 × 5");
    case 4:
        return QStringLiteral("4 × 3");
    case 5:
        return QStringLiteral("5 × 7");
    case 6:
        return QStringLiteral("8 × 10");
    case 7:
        return QStringLiteral("16 × 9");
    case 8:
        return QStringLiteral("16 × 20");
    case 9:
        return QStringLiteral("20 × 30");
    case 10:
        return KLLocalizedString("Square");
    case 11:
        return KLLocalizedString("Canvas Proportions");
    case -2:
        return KLLocalizedString("Last Crop");
    default:
        return {};
    }
}

void beep() {
    QApplication::beep();
}

// Both strings are looked up for translation here, so callers pass the untranslated text.
void alert(const QString &title, const QString &message) {
    GVCanvasAccessoryBase::runAlert(KLLocalizedString(title), KLLocalizedString(message),
                                    {KLLocalizedString("OK")});
}

} // namespace

GVCropPaletteViewController::GVCropPaletteViewController(QObject *parent) : GVPaletteViewController(parent) {
    setWantsLiquidGlassMetrics(true);
}

GVCropPaletteViewController::~GVCropPaletteViewController() = default;

void GVCropPaletteViewController::jettison() {
    // The observers go first, because their handlers call cropView(), which asks for the view that
    // the base class is about to give up.
    observers_.clear();
    GVPaletteViewController::jettison();
}

// The const_cast is needed because view() is not const. The result is null when the view holds no
// crop controls, so callers test it.
GVCropPaletteView *GVCropPaletteViewController::cropView() const {
    auto *self = const_cast<GVCropPaletteViewController *>(this);
    return self->view()->findChild<GVCropPaletteView *>();
}

// Null without a current canvas, and also when the current canvas is not wrapped in this adapter
// type.
GVCanvas *GVCropPaletteViewController::currentGVCanvas() const {
    auto *adapter = dynamic_cast<GVCanvasPaletteAdapter *>(currentCanvas());
    return adapter ? adapter->canvas() : nullptr;
}

// Looked up anew at each call and not stored, so a crop that has ended is not kept alive here.
// Null means that no crop is up, and that is how the rest of the class tells its two states apart.
std::shared_ptr<GVCropAccessory> GVCropPaletteViewController::cropAccessory() const {
    return GVCropAccessory::cropAccessoryOfCanvas(currentGVCanvas());
}

// An empty rectangle stands for "no document", so callers can pass the result on without a check.
QRectF GVCropPaletteViewController::canvasBounds() const {
    GVCanvas *canvas = currentGVCanvas();
    auto document = canvas ? canvas->document() : nullptr;
    return document ? document->canvasBounds() : QRectF();
}

void GVCropPaletteViewController::loadView() {
    // The base call must come first, because view() below has to return an existing root widget.
    GVPaletteViewController::loadView();
    QWidget *root = view();
    // A null layout here means that the root already has one, and the controls are then added to
    // that. The cast only gives both branches of the conditional the same type.
    auto *layout = root->layout() ? static_cast<QVBoxLayout *>(nullptr) : new QVBoxLayout(root);
    auto *controls = new GVCropPaletteView(root);
    if (layout) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controls);
    } else {
        root->layout()->addWidget(controls);
    }
    for (int tag = 1; tag <= 4; ++tag) {
        QLineEdit *field = controls->fieldWithTag(tag);
        // textEdited is emitted for the user's typing but not for setText(), so refreshing the
        // fields does not feed back into the crop. The value is applied at each keystroke; text
        // that is no whole number yet, such as an empty field or a lone minus sign, is ignored.
        connect(field, &QLineEdit::textEdited, this, [this, tag](const QString &text) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            if (ok) cropValueChangeAction(tag, value);
        });
        // Return in one of the rectangle fields does the same as the apply button.
        connect(field, &QLineEdit::returnPressed, this, [this] { applyClicked(); });
    }
    connect(controls->cropRotationAngleField, &QLineEdit::editingFinished, this, [this, controls] {
        QString text = controls->cropRotationAngleField->text();
        text.remove(QChar(0x00B0));
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok) changeRotation(value);
    });
    connect(controls->cropDPIField, &QLineEdit::editingFinished, this,
            [this, controls] { cropDPIFieldDidChange(controls->cropDPIField->text().toLongLong()); });
    // clicked is emitted for the user's clicks and not for setChecked(), so updating the box from
    // the crop does not call the action again. The lock button relies on the same difference.
    connect(controls->cropKeepAspectRatioButton, &QCheckBox::clicked, this,
            [this](bool on) { keepAspectRatioAction(on); });
    connect(controls->cropLockPixelDimensionsButton, &QPushButton::clicked, this,
            [this] { lockPixelDimensions(); });
    connect(controls->cropApplyButton, &QPushButton::clicked, this, [this] { applyClicked(); });
    // activated reports a choice by the user, even of the entry already shown, and stays silent
    // when code changes the index. Resetting the pop-up to entry 0 therefore applies no preset.
    connect(controls->cropPresetButton, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { presetChosen(index); });
    controls->hintTextField->setText(KLLocalizedString(
        "Pressing the ‘c’ key twice will add a crop to your canvas if one isn’t present already."));

    auto &center = ns::NotificationCenter::defaultCenter();
    // The guarded pointer turns a handler into a no-op once the controller has been deleted.
    QPointer<GVCropPaletteViewController> self(this);
    auto observe = [&](const QString &name, std::function<void()> handler) {
        observers_.emplace_back(
            center, center.addObserver(this, name, nullptr, [self, handler](const ns::Notification &) {
                if (self) handler();
            }));
    };
    observe(GVCropFrameDidChangeNotification, [this] { cropBoundsDidChange(); });
    // A finished crop puts the pop-up back on its "Choose Preset" entry, so it does not go on
    // naming a preset that no longer applies.
    observe(GVCropActionEndedNotification, [this] {
        if (GVCropPaletteView *v = cropView()) v->cropPresetButton->setCurrentIndex(0);
        cropBoundsDidChange();
    });
    observe(QStringLiteral("GVDocumentDidChangeNotification"), [this] { cropBoundsDidChange(); });
    observe(kReload, [this] { loadCropPresets(); });
    // The palette fills itself once here, because no notification needs to arrive before it is
    // first shown.
    loadCropPresets();
    updateCropInfo();
}

// ---- Showing the crop ----

void GVCropPaletteViewController::cropBoundsDidChange() {
    GVCropPaletteView *v = cropView();
    // updating_ is set while a typed value is being written to the crop. Without this test the
    // resulting frame change could rewrite the fields under the user's typing.
    if (!v || updating_) return;
    auto crop = cropAccessory();
    QRectF r = crop ? crop->cropFrame() : QRectF();
    if (crop) v->cropDPIField->setText(QString::number(crop->finishDPI()));
    // While the dimensions are locked, the fields show the frame captured at the moment of locking
    // and not the live one.
    if (inPixelLock_) r = pixelLockFrame_;
    if (flippedY()) r = KLFlipRectInRect(r, canvasBounds());
    // The casts cut off the fraction towards zero: 10.9 is shown as 10 and -0.5 as 0.
    const qint64 values[4] = {qint64(r.x()), qint64(r.y()), qint64(r.width()), qint64(r.height())};
    // A field with the keyboard focus keeps its text, so a refresh does not overwrite a half-typed
    // number. Without a crop even the focused field is reset, and updateCropInfo() then sets the
    // four fields to "0".
    for (int tag = 1; tag <= 4; ++tag)
        if (QLineEdit *field = v->fieldWithTag(tag); !field->hasFocus() || !crop)
            field->setText(QString::number(values[tag - 1]));
    updateCropInfo();
}

void GVCropPaletteViewController::updateCropInfo() {
    GVCropPaletteView *v = cropView();
    if (!v) return;
    auto crop = cropAccessory();
    const bool up = bool(crop);
    // The apply button and the preset pop-up are left out of this list on purpose: both can start
    // a crop, so they must work while none is up.
    for (QWidget *w :
         std::initializer_list<QWidget *>{v->cropXField, v->cropYField, v->cropWidthField, v->cropHeightField,
                                          v->cropSavePresetButton, v->cropRotationAngleField, v->cropDPIField,
                                          v->cropLockPixelDimensionsButton, v->cropKeepAspectRatioButton})
        w->setEnabled(up);
    if (up) {
        // The lock takes back part of what was just enabled, so this must follow the loop above.
        // The lock button itself stays enabled, as it is the way out of the lock.
        if (inPixelLock_)
            for (QWidget *w :
                 std::initializer_list<QWidget *>{v->cropXField, v->cropYField, v->cropWidthField,
                                                  v->cropHeightField, v->cropKeepAspectRatioButton})
                w->setEnabled(false);
        v->cropKeepAspectRatioButton->setChecked(crop->keepAspectRatio());
        v->cropApplyButton->setText(KLLocalizedString("Crop Image"));
        // The angle is rounded to one decimal, so 12.34 appears as "12.3°". The focus test
        // protects an angle that is still being typed.
        if (!v->cropRotationAngleField->hasFocus())
            v->cropRotationAngleField->setText(QString::asprintf("%.1f°", crop->rotation()));
    } else {
        for (int tag = 1; tag <= 4; ++tag)
            v->fieldWithTag(tag)->setText(QStringLiteral("0"));
        v->cropRotationAngleField->clear();
        v->cropDPIField->clear();
        v->cropApplyButton->setText(KLLocalizedString("Add Crop"));
        v->cropLockPixelDimensionsButton->setChecked(false);
        v->cropKeepAspectRatioButton->setChecked(false);
        // The lock ends together with the crop. If it stayed on, the next crop would start locked
        // and the fields would show the old captured frame.
        inPixelLock_ = false;
    }
}

// A status other than 1 or 2 gives "Crop Image". While a crop is up, updateCropInfo() sets that
// same title again, so a title chosen here lasts until the next refresh.
void GVCropPaletteViewController::setCroppingButtonStatus(int status) {
    GVCropPaletteView *v = cropView();
    if (!v) return;
    v->cropApplyButton->setText(status == 2   ? KLLocalizedString("Make Selection")
                                : status == 1 ? KLLocalizedString("Crop Layer")
                                              : KLLocalizedString("Crop Image"));
}

// One button has two jobs, matching the titles set in updateCropInfo(): with a crop up it carries
// out the crop, without one it places a new crop on the canvas.
void GVCropPaletteViewController::applyClicked() {
    GVCanvas *canvas = currentGVCanvas();
    auto document = canvas ? canvas->document() : nullptr;
    if (!document) return;
    if (cropAccessory())
        document->cropImage();
    else
        document->placeAutoCropOnCanvas();
}

// ---- Typed values ----

void GVCropPaletteViewController::cropValueChangeAction(int tag, qint64 value) {
    auto crop = cropAccessory();
    if (!crop) return;
    QRectF r = crop->cropFrame();
    // The height before the edit is kept for the flipped case below, which needs to know by how
    // much it changed.
    const double h0 = r.height();
    switch (tag) {
    case 1:
        // Moving keeps the size, while the width and height cases below keep the origin and move
        // the opposite edge.
        r.moveLeft(double(value));
        break;
    case 2:
        r.moveTop(double(value));
        break;
    case 3:
        r.setWidth(double(value));
        break;
    case 4:
        r.setHeight(double(value));
        break;
    default:
        GVLog(QStringLiteral("Don't understand how to set the crop value from %1").arg(tag));
        return;
    }
    const QRectF bounds = canvasBounds();
    if (flippedY()) {
        // Y is measured from the top: the typed value places the top edge, and a new height keeps it.
        if (tag == 2) r = KLFlipRectInRect(r, bounds);
        // Moving the origin back by the growth keeps the edge at y + height in place. With y 20
        // and height 30 that edge is at 50; typing 40 gives y = 20 - (40 - 30) = 10, and 10 + 40
        // is still 50.
        if (tag == 4) r.moveTop(r.y() - (r.height() - h0));
    }
    // The constraint comes after the Y handling, so it works on the final rectangle in canvas
    // coordinates.
    if (defaults().boolForKey(QStringLiteral("cropConstrainToCanvas"))) r = GVFitInRect(r, bounds);
    // The flag makes cropBoundsDidChange() return at once if setting the frame leads back to it.
    // The field therefore keeps what was typed, even where the constraint changed the value.
    updating_ = true;
    crop->setCropFrame(r);
    updating_ = false;
}

void GVCropPaletteViewController::changeRotation(double degrees) {
    // The angle passes through float and so carries single precision: 0.1 reaches the crop as
    // about 0.1000000015. Comparisons with the typed value need a tolerance.
    if (auto crop = cropAccessory()) crop->setRotation(double(float(degrees)));
}

void GVCropPaletteViewController::cropDPIFieldDidChange(qint64 dpi) {
    if (auto crop = cropAccessory()) crop->setFinishDPI(dpi);
}

void GVCropPaletteViewController::keepAspectRatioAction(bool on) {
    // While the dimensions are locked the aspect stays locked too, whatever the box says; the
    // refresh below then shows the state the crop really has.
    if (auto crop = cropAccessory()) crop->setKeepAspectRatio(on || inPixelLock_);
    updateCropInfo();
}

// Switches the lock on or off. Both directions run the same lines, with inPixelLock_ already
// holding the new state, so unlocking also turns off the aspect lock and the resize after the
// crop.
void GVCropPaletteViewController::lockPixelDimensions() {
    auto crop = cropAccessory();
    GVCropPaletteView *v = cropView();
    if (!crop || !v) return;
    inPixelLock_ = !inPixelLock_;
    // Captured before the crop's settings change. This frame feeds the fields during the lock, and
    // its size becomes the size of the result.
    pixelLockFrame_ = crop->cropFrame();
    crop->setResizeAfterCrop(inPixelLock_);
    crop->setKeepAspectRatio(inPixelLock_);
    crop->setResizeAfterCropSize(pixelLockFrame_.size());
    v->cropLockPixelDimensionsButton->setChecked(inPixelLock_);
    v->hintTextField->setText(
        inPixelLock_
            ? KLLocalizedString(
                  "“Lock dimensions” will resize your canvas to the size of the locked frame after cropping.")
            : KLLocalizedString(
                  "Pressing the ‘c’ key twice will add a crop to your canvas if one isn’t present already."));
    // Comes last, because the enabled state of the fields depends on the new inPixelLock_ and on
    // the aspect setting just made.
    updateCropInfo();
}

// ---- Presets ----

void GVCropPaletteViewController::cropPresetWithTag(int tag) {
    GVCanvas *canvas = currentGVCanvas();
    auto document = canvas ? canvas->document() : nullptr;
    if (!document) return;
    const QRectF bounds = document->canvasBounds();
    // Starts a crop if none is up, then sets the frame in either case. The accessory is looked up
    // a second time because it may not have existed before the first line.
    auto begin = [&](const QRectF &rect) {
        if (!cropAccessory()) document->beginCroppingWithRect(rect);
        if (auto crop = cropAccessory()) crop->setCropFrame(rect);
    };
    // The last crop is put back as a plain rectangle. It returns before the ratio code, so the
    // aspect setting is left as it was.
    if (tag == -2) {
        const QString last = defaults().stringForKey(QStringLiteral("lastCropBounds"));
        if (last.isEmpty()) {
            beep();
            return;
        }
        begin(ns::rectFromString(last));
        return;
    }
    QSizeF ratio = ratioForTag(tag);
    if (tag == 11) ratio = bounds.size();
    // Catches unknown tags, whose ratio is -1 × -1, and a canvas without area for tag 11. It also
    // protects the divisions below from a zero side.
    if (ratio.width() <= 0 || ratio.height() <= 0) {
        GVLog(QStringLiteral("constrainSelection: I don't understand the tag %1").arg(tag));
        beep();
        return;
    }
    // Shift turns the ratio on its side, so 4 × 6 becomes 6 × 4. The cast drops a fraction of the
    // old width, which matters just for sides that are not whole numbers.
    if (KLEventAdditions::shiftKeyDown()) ratio = QSizeF(ratio.height(), double(qint64(ratio.width())));
    const double W = bounds.width(), H = bounds.height();
    // The smaller of the two scales is the largest at which the ratio still fits. On a 1200 × 900
    // canvas, 4 × 6 gives min(300, 150) = 150, so the size is 600 × 900 and the origin below is
    // (300, 0).
    const double k = std::min(float(W) / float(ratio.width()), float(H) / float(ratio.height()));
    QSizeF size(std::rint(k * ratio.width()), std::rint(k * ratio.height()));
    // The canvas's own ratio would cover the whole canvas, so it is drawn in to nine tenths: 1200
    // × 900 gives 1080 × 810 at (60, 45). This replaces the computed size, so Shift has no effect
    // on tag 11.
    if (tag == 11) size = QSizeF(0.9 * W, 0.9 * H);
    const QRectF rect(std::rint((W - size.width()) / 2), std::rint((H - size.height()) / 2), size.width(),
                      size.height());
    begin(rect);
    // The ratio is held from here on, once the frame already has it.
    if (auto crop = cropAccessory()) crop->setKeepAspectRatio(true);
}

void GVCropPaletteViewController::applyUserPreset(const QVariantMap &preset) {
    GVCanvas *canvas = currentGVCanvas();
    auto document = canvas ? canvas->document() : nullptr;
    if (!document) return;
    const QRectF bounds = document->canvasBounds();
    const QRectF saved = ns::rectFromString(preset.value(QStringLiteral("cropFrame")).toString());
    QRectF r = saved;
    const bool keep = preset.value(QStringLiteral("keepAspectRatio")).toBool();
    const bool lock = preset.value(QStringLiteral("keepPixelLock")).toBool();
    const qint64 dpi = preset.value(QStringLiteral("dpi")).toLongLong();
    // Shift swaps the sides around the saved origin and cuts the fraction of the old width: 300.7
    // × 200 becomes 200 × 300.
    if (KLEventAdditions::shiftKeyDown())
        r = QRectF(r.topLeft(), QSizeF(r.height(), double(qint64(r.width()))));
    r = GVScaleDownToFitInRect(r, bounds);
    QSizeF resize;
    // A preset without this key counts as remembering its origin. The other switches read as
    // false, and the resolution as 0, when their key is missing.
    const bool rememberOrigin = !preset.contains(QStringLiteral("rememberOrigin")) ||
                                preset.value(QStringLiteral("rememberOrigin")).toBool();
    if (rememberOrigin) {
        r = GVKeepInRect(r, bounds);
    } else if (keep) {
        r = GVCenterRectInRect(GVScaleToFitRect(saved, bounds), bounds);
        // Centring can give a fractional origin; floor moves it down to a whole number, so 12.5
        // becomes 12 and -0.5 becomes -1.
        r.moveTopLeft(QPointF(std::floor(r.x()), std::floor(r.y())));
        // When fitting has enlarged the rectangle, the saved size is noted as the target size. A
        // saved 100 × 50 fitted to 1000 × 500 is thus cropped large, and brought back to 100 × 50
        // if the preset asks for a resize.
        if (r.width() > saved.width() || r.height() > saved.height()) resize = saved.size();
    } else {
        r = GVCenterRectInRect(r, bounds);
        r.moveTopLeft(QPointF(std::floor(r.x()), std::floor(r.y())));
    }
    if (!cropAccessory()) document->beginCroppingWithRect(r);
    auto crop = cropAccessory();
    // Starting a crop may leave no accessory, and there is then nothing to apply the settings to.
    if (!crop) return;
    crop->setCropFrame(r);
    crop->setKeepAspectRatio(keep);
    // Turned off first, so a resize left over from a lock or an earlier preset does not carry into
    // a preset that asks for none.
    crop->setResizeAfterCrop(false);
    if (preset.value(QStringLiteral("resizeToCropSize")).toBool()) {
        crop->setResizeAfterCrop(true);
        // An unset resize has a width of -1, so the test falls through to the size of the new crop
        // frame.
        crop->setResizeAfterCropSize(resize.width() > 0 ? resize : r.size());
    }
    // 0 means that the preset holds no usable resolution; the crop then keeps its own.
    if (dpi != 0) {
        crop->setFinishDPI(dpi);
        if (GVCropPaletteView *v = cropView()) v->cropDPIField->setText(QString::number(dpi));
    }
    inPixelLock_ = lock;
    if (GVCropPaletteView *v = cropView()) v->cropLockPixelDimensionsButton->setChecked(lock);
}

void GVCropPaletteViewController::deleteUserPresetNamed(const QString &name) {
    // The name is put in after the translation is looked up, so the key stays constant and a
    // translation can place "%@" where its grammar needs it.
    const int answer = GVCanvasAccessoryBase::runAlert(
        KLLocalizedString("Delete Preset?"),
        KLLocalizedString(
            "Are you sure you want to delete the crop preset “%@”?  This action can not be undone.")
            .replace(QStringLiteral("%@"), name),
        {KLLocalizedString("Delete"), KLLocalizedString("Cancel")});
    // Nothing but the answer 1000 goes on to delete; another answer leaves the file untouched.
    if (answer != 1000) return;
    // The list is read from the file again and not taken from the pop-up, so presets written since
    // the last reload are kept.
    QVariantList presets = cropPresets();
    // Searches from the end and removes a single entry, so of two presets with the same name the
    // later one goes. The comparison respects case.
    for (int i = int(presets.size()) - 1; i >= 0; --i)
        if (presets[i].toMap().value(QStringLiteral("cropName")).toString() == name) {
            presets.removeAt(i);
            break;
        }
    saveCropPresets(presets);
    // Sent even if the write failed; the pop-up then shows what the file really holds.
    tellEveryoneToReloadCropPresets();
}

bool GVCropPaletteViewController::savePreset(const QString &typed, bool keepAspectRatio, bool rememberOrigin,
                                             bool resizeImage) {
    // Trimming comes before the tests, so a name of spaces counts as empty and " Wide " clashes
    // with "Wide".
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        alert(QStringLiteral("Empty Name"), QStringLiteral("Sorry, but the preset name appears to have no "
                                                           "text.  Please enter a new name for the preset."));
        return false;
    }
    GVCropPaletteView *v = cropView();
    // The pop-up also holds the built-in titles and its "Choose Preset" entry, so those names are
    // refused as well. Case is ignored: "square" clashes with "Square".
    if (v)
        for (int i = 0; i < v->cropPresetButton->count(); ++i)
            if (v->cropPresetButton->itemText(i).toLower() == name.toLower()) {
                alert(QStringLiteral("Duplicate Name"),
                      QStringLiteral(
                          "Sorry, but the name you've chose already exists, please choose another one.\n(To "
                          "delete a preset, hold down the option key when selecting it.)"));
                return false;
            }
    auto crop = cropAccessory();
    if (!crop) {
        GVLog(QStringLiteral("The current view is not a crop frame."));
        beep();
        return false;
    }
    // applyUserPreset() reads these same keys back, so a renamed key must change in both methods,
    // and presets already on disk would lose that setting.
    QVariantMap preset;
    preset.insert(QStringLiteral("cropName"), name);
    preset.insert(QStringLiteral("cropFrame"), ns::stringFromRect(crop->cropFrame()));
    preset.insert(QStringLiteral("keepAspectRatio"), keepAspectRatio);
    preset.insert(QStringLiteral("rememberOrigin"), rememberOrigin);
    // The resize is stored only together with a kept aspect ratio. It is written as the integer 1
    // or 0, which toBool() turns back into a switch.
    preset.insert(QStringLiteral("resizeToCropSize"), qint64(keepAspectRatio && resizeImage ? 1 : 0));
    // An empty or unreadable field gives 0, which applyUserPreset() takes as "leave the resolution
    // alone".
    preset.insert(QStringLiteral("dpi"), v ? v->cropDPIField->text().toLongLong() : qint64(0));
    preset.insert(QStringLiteral("keepPixelLock"), inPixelLock_);
    QVariantList presets = cropPresets();
    presets.append(preset);
    // Sorted by name without regard to case. The sort is stable, so names that differ only in case
    // keep their order from the file.
    std::stable_sort(presets.begin(), presets.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap()
                   .value(QStringLiteral("cropName"))
                   .toString()
                   .compare(b.toMap().value(QStringLiteral("cropName")).toString(), Qt::CaseInsensitive) < 0;
    });
    // saveCropPresets() has already beeped and logged, so a failure is just passed on, and no
    // reload is announced.
    if (!saveCropPresets(presets)) return false;
    tellEveryoneToReloadCropPresets();
    return true;
}

QString GVCropPaletteViewController::cropPresetsPath() {
    return QDir(GVApplication::applicationSupportFolder()).filePath(QStringLiteral("Crop Presets.plist"));
}

QVariantList GVCropPaletteViewController::cropPresets() {
    const QString path = cropPresetsPath();
    if (!QFileInfo::exists(path)) return {};
    const QVariant list = ns::PropertyList::propertyListWithContentsOfFile(path);
    QVariantList presets;
    // Entries that are not dictionaries are skipped, so callers can use toMap() on each result.
    // Content that is not a list turns into an empty list here.
    for (const QVariant &entry : list.toList())
        if (entry.typeId() == QMetaType::QVariantMap) presets.append(entry);
    return presets;
}

bool GVCropPaletteViewController::saveCropPresets(const QVariantList &presets) {
    const QString path = cropPresetsPath();
    // The folder may not exist before the first preset.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A file that does not read keeps its content aside: the user's presets may still be in it.
    if (QFileInfo::exists(path) &&
        ns::PropertyList::propertyListWithContentsOfFile(path).typeId() != QMetaType::QVariantList) {
        const QString aside =
            QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("Crop Presets (damaged).plist"));
        // QFile::rename() does not replace an existing file, so an older copy must go first. At
        // most one damaged file is therefore kept, the latest.
        QFile::remove(aside);
        QFile::rename(path, aside);
    }
    if (!ns::PropertyList::writePropertyList(presets, path, ns::PropertyList::Format::XML)) {
        beep();
        GVLog(QStringLiteral("Could not save your crop preset to path %1").arg(path));
        return false;
    }
    return true;
}

void GVCropPaletteViewController::loadCropPresets() {
    GVCropPaletteView *v = cropView();
    if (!v) return;
    QComboBox *popup = v->cropPresetButton;
    popup->clear();
    // Entry 0 is a heading with no data. presetChosen() ignores it, and the pop-up returns to it
    // when a crop ends.
    popup->addItem(KLLocalizedString("Choose Preset"), QVariant());
    // This list sets the order of the menu; each entry carries its tag as data, from which
    // cropPresetWithTag() works.
    for (int tag : {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, -2})
        popup->addItem(titleForTag(tag), tag);
    const QVariantList presets = cropPresets();
    if (!presets.isEmpty()) popup->insertSeparator(popup->count());
    // The whole dictionary is attached to the entry, so choosing it needs no second read of the
    // file. Its type also marks the entry as a user preset.
    for (const QVariant &preset : presets)
        popup->addItem(preset.toMap().value(QStringLiteral("cropName")).toString(), preset);
}

// Going through the notification centre reaches each loaded crop palette, including the one that
// made the change.
void GVCropPaletteViewController::tellEveryoneToReloadCropPresets() {
    ns::NotificationCenter::defaultCenter().postNotificationName(kReload);
}

void GVCropPaletteViewController::presetChosen(int index) {
    GVCropPaletteView *v = cropView();
    if (!v || index <= 0) return;
    const QVariant data = v->cropPresetButton->itemData(index);
    const QString title = v->cropPresetButton->itemText(index);
    // The type of the entry's data decides: a dictionary is a user preset, another valid value is
    // a built-in tag, and an entry without data, such as the separator, does nothing.
    if (data.typeId() == QMetaType::QVariantMap) {
        // The title serves as the key for deletion, because loadCropPresets() uses the preset's
        // name as the text of its entry.
        if (KLEventAdditions::onlyOptionKeyDown())
            deleteUserPresetNamed(title);
        else
            applyUserPreset(data.toMap());
    } else if (data.isValid()) {
        cropPresetWithTag(data.toInt());
    }
}

// The string is the key under which the palette is registered, and the function given with it
// makes a new controller at each call.
void GVRegisterCropPaletteClass() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVCropPaletteViewController"),
                                                  [] { return new GVCropPaletteViewController; });
}
