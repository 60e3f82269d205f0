/*
 * Connects the controls of the selection tools' palette to the current canvas's selection mask, to
 * the user defaults and to the selected tool. An edit of the feather or expansion goes from its
 * control to the mask, and updatePaletteSelectionInformation() then reads the canvas back into the
 * controls, as it also does on document, selection and ruler notifications. While the view exists
 * the buttons' states are the selection mode, and clicks, modifier keys and setSelectionMode() all
 * change it through selectionModeChangedAction(). The pixels are counted on a background queue,
 * and a shared generation counter decides which result may still be shown.
 */
#include "tools/GVSelectionPaletteViewController.h"

#include "tools/GVSelectionPaletteView.h"

#include "canvas/GVCanvas.h"
#include "document/GVDocument.h"
#include "foundation/GVPixelScan.h"
#include "foundation/GVTheme.h"
#include "foundation/GVUnits.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLMeasurementFormatter.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVSelectionMask.h"
#include "ns/Binding.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"
#include "window/GVCanvasPaletteAdapter.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolTags.h"
#include "window/GVWindowServices.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>
#include <cmath>

const QString GVCanvasSelectionModeDidChangeNotification =
    QStringLiteral("GVCanvasSelectionModeDidChangeNotification");

namespace {

// An integer from 0 to 3 in the user defaults; both readers treat a value outside 1 to 3 as mode
// 0.
const QString kLastSelectionMode = QStringLiteral("lastSelectionMode");

// Gives one whole number for either half of a field and stepper pair, so one action method can
// serve both. Text that doesn't parse as an integer gives 0, a stepper is rounded to the nearest
// integer with halves away from zero (2.5 gives 3), and a null sender or one of another class
// gives 0.
int fieldValue(const QObject *sender) {
    if (auto *field = qobject_cast<const QLineEdit *>(sender)) return field->text().toInt();
    if (auto *stepper = qobject_cast<const ns::Stepper *>(sender))
        return int(std::lround(stepper->doubleValue()));
    return 0;
}

} // namespace

GVSelectionPaletteViewController::GVSelectionPaletteViewController(QObject *parent)
    : GVPaletteViewController(parent) {}

// Raising the generation makes a count still under way stale, so its result is dropped. The
// counter itself lives on in the closures that share it.
GVSelectionPaletteViewController::~GVSelectionPaletteViewController() {
    countGeneration_->fetch_add(1);
}

GVSelectionPaletteView *GVSelectionPaletteViewController::selectionView() const {
    return controls_;
}

// The base class knows the canvas only through an interface; the cast reaches the GVCanvas behind
// it. Null without a canvas or with another kind of adapter, so callers test the result before
// use.
GVCanvas *GVSelectionPaletteViewController::currentGVCanvas() const {
    auto *adapter = dynamic_cast<GVCanvasPaletteAdapter *>(currentCanvas());
    return adapter ? adapter->canvas() : nullptr;
}

// Empty while no view is loaded, which lets callers loop over the result without a test of their
// own.
std::vector<GVPaletteToggleButton *> GVSelectionPaletteViewController::modeButtons() const {
    GVSelectionPaletteView *v = selectionView();
    if (!v) return {};
    return {v->selectionNormalButton, v->selectionAddButton, v->selectionSubtractButton,
            v->selectionIntersectButton};
}

void GVSelectionPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *controls = new GVSelectionPaletteView(root);
    // Must be set before the code below: modeButtons() and selectionModeChangedAction() reach the
    // controls through it and do nothing while it is null. As a QPointer it turns null again once
    // the view is deleted.
    controls_ = controls;
    if (!root->layout()) {
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    root->layout()->addWidget(controls);

    // The modes: one button on at a time, each change stored and announced.
    for (GVPaletteToggleButton *button : modeButtons()) {
        button->setButtonType(ns::Button::ButtonType::OnOff);
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { selectionModeChangedAction(button); });
    }
    // Modes 1 to 3 are restored through the same action as a click, so the notification is posted
    // for them. For mode 0 or an unknown number just the button is switched on, with nothing
    // posted or stored.
    const qint64 stored = ns::UserDefaults::standardUserDefaults().integerForKey(kLastSelectionMode);
    if (stored == 3)
        selectionModeChangedAction(controls->selectionIntersectButton);
    else if (stored == 2)
        selectionModeChangedAction(controls->selectionSubtractButton);
    else if (stored == 1)
        selectionModeChangedAction(controls->selectionAddButton);
    else
        controls->selectionNormalButton->setState(ns::Button::OnState);

    // Feather and expansion: field and stepper follow each other and the mask.
    controls->featherTextField->setText(QStringLiteral("0"));
    controls->expandSelectionTextField->setText(QStringLiteral("0"));
    for (ns::Stepper *stepper : {controls->featherStepper, controls->expandSelectionStepper})
        stepper->setTarget(this);
    // The actions are found by name: the text before the colon must match a Q_INVOKABLE method of
    // this class, so a renamed method needs its string changed too.
    controls->featherStepper->setAction(QStringLiteral("featherDidChange:"));
    controls->expandSelectionStepper->setAction(QStringLiteral("expansionDidChange:"));
    // editingFinished rather than textChanged, so the mask isn't changed at each keystroke: typing
    // 12 applies 12 once and not 1 first.
    connect(controls->featherTextField, &QLineEdit::editingFinished, this,
            [this, controls] { featherDidChange(controls->featherTextField); });
    connect(controls->expandSelectionTextField, &QLineEdit::editingFinished, this,
            [this, controls] { expansionDidChange(controls->expandSelectionTextField); });
    connect(controls->commitFeatherButton, &QPushButton::clicked, this, [this] { bakeFeatherWidth(); });
    connect(controls->commitExpandSelectionButton, &QPushButton::clicked, this,
            [this] { bakeExpansionWidth(); });
    connect(controls->selectionResizeButton, &QPushButton::clicked, this,
            [this] { resizeSelectionAction(); });

    // The wand and the marquee read these preferences when they run.
    auto &values = ns::UserDefaultsController::sharedUserDefaultsController();
    // The bound controls read and write the defaults themselves. The key path is the preference's
    // key after "values.", so it has to agree with the plain key the stepper actions write.
    ns::bind(controls->wandToleranceField, ns::ValueBinding, &values,
             QStringLiteral("values.magicTolerance"));
    ns::bind(controls->wandContiguousButton, ns::ValueBinding, &values,
             QStringLiteral("values.contiguousSelectionWand"));
    ns::bind(controls->selectionCornerRadiusField, ns::ValueBinding, &values,
             QStringLiteral("values.selectionCornerRadius"));
    ns::bind(controls->selectionCornerRadiusLabel, ns::ValueBinding, &values,
             QStringLiteral("values.selectionHasCornerRadius"));
    controls->wandToleranceStepper->setTarget(this);
    controls->wandToleranceStepper->setAction(QStringLiteral("wandToleranceStepped:"));
    controls->selectionCornerRadiusStepper->setTarget(this);
    controls->selectionCornerRadiusStepper->setAction(QStringLiteral("cornerRadiusStepped:"));
    // Keeps a stepper at the number in its field, so that the next step starts from what was
    // typed. The way back has no connection here: the step actions write the preference and leave
    // the field to its binding.
    auto syncStepper = [](QLineEdit *field, ns::Stepper *stepper) {
        connect(field, &QLineEdit::textChanged, stepper,
                [stepper](const QString &text) { stepper->setDoubleValue(text.toDouble()); });
        // The signal reports later changes only, so the text the field holds now is copied once by
        // hand.
        stepper->setDoubleValue(field->text().toDouble());
    };
    syncStepper(controls->wandToleranceField, controls->wandToleranceStepper);
    syncStepper(controls->selectionCornerRadiusField, controls->selectionCornerRadiusStepper);

    auto &center = ns::NotificationCenter::defaultCenter();
    // The callbacks hold a guarded pointer and do nothing once the controller is gone. The
    // registrations themselves are kept in observers_ until jettison() clears them.
    QPointer<GVSelectionPaletteViewController> self(this);
    for (const QString &name :
         {QStringLiteral("GVDocumentDidChangeNotification"), GVCanvasSelectionDidChangeNotification,
          QStringLiteral("GVCanvasBorderRulerOriginDidChangeNotification"),
          GVCanvasBorderRulerUnitsDidChangeNotification})
        observers_.emplace_back(center,
                                center.addObserver(this, name, nullptr, [self](const ns::Notification &) {
                                    if (self) self->updatePaletteSelectionInformation();
                                }));
    updateButtonStatesForSelectedTool();
    updatePaletteSelectionInformation();
}

// The tool or the selection may have changed while the palette was not showing, so both sets of
// states are read afresh.
void GVSelectionPaletteViewController::willLoadInPalette() {
    updateButtonStatesForSelectedTool();
    updatePaletteSelectionInformation();
}

// Cuts the ties to things that outlive the view: the running count, the bindings to the shared
// defaults controller and the notification observers. This comes before the base class's
// jettison(), while selectionView() can still give the controls to unbind.
void GVSelectionPaletteViewController::jettison() {
    countGeneration_->fetch_add(1);
    if (GVSelectionPaletteView *v = selectionView())
        for (QObject *control :
             {static_cast<QObject *>(v->wandToleranceField), static_cast<QObject *>(v->wandContiguousButton),
              static_cast<QObject *>(v->selectionCornerRadiusField),
              static_cast<QObject *>(v->selectionCornerRadiusLabel)})
            ns::unbind(control, ns::ValueBinding);
    observers_.clear();
    GVPaletteViewController::jettison();
}

// ---- The mode ----

int GVSelectionPaletteViewController::selectionMode() const {
    GVSelectionPaletteView *v = selectionView();
    // Without a view there are no buttons to ask, so the stored mode answers; a number outside 1
    // to 3 counts as 0.
    if (!v) {
        const qint64 stored = ns::UserDefaults::standardUserDefaults().integerForKey(kLastSelectionMode);
        return stored >= 1 && stored <= 3 ? int(stored) : 0;
    }
    if (v->selectionAddButton->state() == ns::Button::OnState) return 1;
    if (v->selectionSubtractButton->state() == ns::Button::OnState) return 2;
    if (v->selectionIntersectButton->state() == ns::Button::OnState) return 3;
    return 0;
}

void GVSelectionPaletteViewController::setSelectionMode(int mode) {
    GVSelectionPaletteView *v = selectionView();
    // Without a view the call has no effect; the stored mode stays as it was.
    if (!v) return;
    switch (mode) {
    case 1:
        selectionModeChangedAction(v->selectionAddButton);
        break;
    case 2:
        selectionModeChangedAction(v->selectionSubtractButton);
        break;
    case 3:
        selectionModeChangedAction(v->selectionIntersectButton);
        break;
    default:
        selectionModeChangedAction(v->selectionNormalButton);
        break;
    }
}

// The single place where the mode changes. All buttons go off before one goes on, so exactly one
// is on afterwards, and a click on the button that is already on leaves it on.
void GVSelectionPaletteViewController::selectionModeChangedAction(GVPaletteToggleButton *button) {
    GVSelectionPaletteView *v = selectionView();
    if (!v) return;
    for (GVPaletteToggleButton *each : modeButtons())
        each->setState(ns::Button::OffState);
    (button ? button : v->selectionNormalButton)->setState(ns::Button::OnState);
    // Posted after the buttons are set, so an observer that asks selectionMode() gets the new
    // mode. The stored preference follows after the post and is derived from the same button
    // states.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionModeDidChangeNotification,
                                                                 nullptr);
    ns::UserDefaults::standardUserDefaults().setInteger(selectionMode(), kLastSelectionMode);
}

void GVSelectionPaletteViewController::updateSelectionModeStatesForCurrentModifierKeys() {
    updateSelectionModeStatesForModifierKeys(QGuiApplication::queryKeyboardModifiers());
}

// Shows a temporary mode while keys are held and returns to the earlier one at their release. With
// mode 2 on, pressing Shift stashes 2 and shows 1; adding Alt shows 3 with the stash still 2;
// releasing both brings 2 back and empties the stash.
void GVSelectionPaletteViewController::updateSelectionModeStatesForModifierKeys(Qt::KeyboardModifiers held) {
    // Other modifier bits, such as the keypad's, are masked out, since they would make the exact
    // comparisons below fail.
    const Qt::KeyboardModifiers keys =
        held & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    if (keys) {
        // Stashed at the first key only. A second key pressed during the hold would otherwise
        // stash the temporary mode in place of the user's own.
        if (stashedMode_ == -1) stashedMode_ = selectionMode();
        if (keys == Qt::ShiftModifier)
            setSelectionMode(1);
        else if (keys == Qt::AltModifier)
            setSelectionMode(2);
        else if (keys == (Qt::ShiftModifier | Qt::AltModifier))
            setSelectionMode(3);
        // Combinations with Control or Meta choose no mode: the buttons stay as they are, but the
        // stash is kept until all four keys are up.
        return;
    }
    if (stashedMode_ != -1) {
        setSelectionMode(stashedMode_);
        stashedMode_ = -1;
    }
}

void GVSelectionPaletteViewController::updateKeyAppearance(double alpha) {
    GVPaletteViewController::updateKeyAppearance(alpha);
    for (GVPaletteToggleButton *button : modeButtons())
        button->setWindowOpacity(alpha);
}

// ---- Feather, expansion, resize ----

void GVSelectionPaletteViewController::featherDidChange(QObject *sender) {
    // Feather and expansion changes take the same path: read the sender, copy the number to the
    // other control of the pair, pass it to the mask if there is one, then refresh the palette
    // from the mask.
    GVSelectionPaletteView *v = selectionView();
    if (!v) return;
    const int value = fieldValue(sender);
    // Only the partner is written. Any sender other than the field, normally the stepper, leads to
    // the field's text being set.
    if (sender == v->featherTextField)
        v->featherStepper->setDoubleValue(value);
    else
        v->featherTextField->setText(QString::number(value));
    if (GVCanvas *canvas = currentGVCanvas())
        if (auto mask = canvas->selectionMaskLayerIfExists()) mask->setFeatherWidth(value);
    updatePaletteSelectionInformation();
}

// The refresh after the bake reads the mask's feather again, so the field, the stepper and the
// state of the commit button follow what the bake left there.
void GVSelectionPaletteViewController::bakeFeatherWidth(QObject *) {
    if (GVCanvas *canvas = currentGVCanvas())
        if (auto mask = canvas->selectionMaskLayerIfExists()) mask->bakeFeatherWidth();
    updatePaletteSelectionInformation();
}

void GVSelectionPaletteViewController::expansionDidChange(QObject *sender) {
    GVSelectionPaletteView *v = selectionView();
    if (!v) return;
    const int value = fieldValue(sender);
    if (sender == v->expandSelectionTextField)
        v->expandSelectionStepper->setDoubleValue(value);
    else
        v->expandSelectionTextField->setText(QString::number(value));
    if (GVCanvas *canvas = currentGVCanvas())
        if (auto mask = canvas->selectionMaskLayerIfExists()) mask->setExpansionWidth(value);
    updatePaletteSelectionInformation();
}

void GVSelectionPaletteViewController::bakeExpansionWidth(QObject *) {
    if (GVCanvas *canvas = currentGVCanvas())
        if (auto mask = canvas->selectionMaskLayerIfExists()) mask->bakeExpansionWidth();
    updatePaletteSelectionInformation();
}

void GVSelectionPaletteViewController::resizeSelectionAction(QObject *) {
    // The click brings no canvas event with it, so an empty event pointer is passed.
    if (GVCanvas *canvas = currentGVCanvas()) canvas->beginResizingSelectionWithHandle(0, GVEventPtr());
}

// Writes the preference and not the field: the field is bound to the same key, and its textChanged
// brings the stepper along.
void GVSelectionPaletteViewController::wandToleranceStepped(QObject *sender) {
    ns::UserDefaults::standardUserDefaults().setInteger(fieldValue(sender), QStringLiteral("magicTolerance"));
}

void GVSelectionPaletteViewController::cornerRadiusStepped(QObject *sender) {
    ns::UserDefaults::standardUserDefaults().setDouble(fieldValue(sender),
                                                       QStringLiteral("selectionCornerRadius"));
}

// ---- What the selection is ----

void GVSelectionPaletteViewController::updatePaletteSelectionInformation() {
    GVSelectionPaletteView *v = selectionView();
    if (!v) return;
    GVCanvas *canvas = currentGVCanvas();
    QRectF r;
    // A shape selection being moved takes precedence over the settled selection, so the read-outs
    // follow the drag. Each of its four values is rounded down by itself: x 10.7 and width 20.9
    // become 10 and 20.
    if (canvas && canvas->movingShapeSelectionPath() && !canvas->movingShapeSelectionPath()->isEmpty()) {
        const QRectF b = canvas->movingShapeSelectionPath()->bounds();
        r = QRectF(std::floor(b.x()), std::floor(b.y()), std::floor(b.width()), std::floor(b.height()));
    } else if (canvas && canvas->hasSelection()) {
        r = canvas->selectionBounds();
    }
    // With neither source r stays empty; the conversion is skipped and the width of 0 hides the
    // read-outs further down.
    if (r.width() > 0)
        if (auto document = canvas->document()) r = document->convertRectToUserCoordinates(r);
    // Whole pixels (cut), shown in the unit and resolution of the canvas's document.
    const auto document = canvas ? canvas->document() : nullptr;
    const auto units = document ? document->measurementFormatter() : nullptr;
    const std::pair<ns::TextField *, double> readOuts[] = {{v->selectionWidthField, r.width()},
                                                           {v->selectionHeightField, r.height()},
                                                           {v->selectionXField, r.x()},
                                                           {v->selectionYField, r.y()}};
    for (const auto &[field, value] : readOuts) {
        // The formatter has to know the document's units before the value is set, as it turns the
        // pixel number into the text shown. The cast to qint64 drops any fraction.
        if (auto formatter = std::dynamic_pointer_cast<KLMeasurementFieldFormatter>(field->formatter()))
            formatter->setMeasurementFormatter(units);
        field->setIntegerValue(qint64(value));
    }
    const bool hidden = !(r.width() > 0);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             v->selectionWidthField, v->selectionHeightField, v->selectionXField, v->selectionYField,
             v->selectionWidthFieldLabel, v->selectionHeightFieldLabel, v->selectionXFieldLabel,
             v->selectionYFieldLabel, v->selectionPixelsField, v->selectionPixelsFieldLabel,
             v->selectionResizeButton})
        widget->setHidden(hidden);
    // Stands in until the new count arrives, so that an old number isn't shown beside a changed
    // selection.
    v->selectionPixelsField->setText(QStringLiteral("…"));

    auto mask = canvas ? canvas->selectionMaskLayerIfExists() : nullptr;
    const bool selected = canvas && canvas->hasSelection();
    const double feather = mask ? mask->featherWidth() : 0;
    const double expansion = mask ? mask->expansionWidth() : 0;
    v->featherStepper->setEnabled(bool(mask));
    v->featherTextField->setEnabled(bool(mask));
    v->expandSelectionStepper->setEnabled(bool(mask));
    v->expandSelectionTextField->setEnabled(bool(mask));
    // A field with the focus keeps its text, since a refresh may come while the user is typing in
    // it. The steppers are set in any case. Both show the integer part, so a feather of 2.7 reads
    // 2.
    if (mask) {
        if (!v->featherTextField->hasFocus()) v->featherTextField->setText(QString::number(int(feather)));
        v->featherStepper->setDoubleValue(int(feather));
        if (!v->expandSelectionTextField->hasFocus())
            v->expandSelectionTextField->setText(QString::number(int(expansion)));
        v->expandSelectionStepper->setDoubleValue(int(expansion));
    }
    // Tests the mask's own value, not the truncated one on show: a feather of 0.5 reads 0 in the
    // field but can still be made permanent.
    v->commitFeatherButton->setEnabled(selected && feather > 0);
    v->commitExpandSelectionButton->setEnabled(selected && expansion > 0);
    // A bake button that can act takes the accent colour.
    for (QPushButton *button : {v->commitFeatherButton, v->commitExpandSelectionButton}) {
        // Starts from the view's palette each time, so a button that becomes disabled loses the
        // accent colour set by an earlier pass.
        QPalette palette = v->palette();
        if (button->isEnabled()) palette.setColor(QPalette::Button, GVControlAccentColor());
        button->setPalette(palette);
    }
    if (selected) schedulePixelCount();
}

// Zero and negative counts give the same ellipsis as a count still pending. Otherwise, in a US
// English locale, 1234567 becomes "1,234,567 pixels".
QString GVSelectionPaletteViewController::pixelCountText(qint64 count, const QLocale &locale) {
    if (count <= 0) return QStringLiteral("…");
    QLocale grouped = locale;
    // The grouping is switched on in a copy, because a locale may carry the option to leave
    // separators out, as Qt's C locale does.
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return KLLocalizedString("%1 pixels").arg(grouped.toString(count));
}

void GVSelectionPaletteViewController::schedulePixelCount() {
    // Every request supersedes the earlier ones: only the newest result is shown.
    const quint64 generation = countGeneration_->fetch_add(1) + 1;
    // The closures share ownership of the counter, so the background work can use it even after
    // the controller has been destroyed.
    std::shared_ptr<std::atomic<quint64>> current = countGeneration_;
    QPointer<GVSelectionPaletteViewController> self(this);
    QPointer<GVCanvas> canvas(currentGVCanvas());
    // The name contains this object's address, which keeps the requests of two controllers apart.
    // Calls within the short delay are meant to fold into one, so a burst of notifications doesn't
    // start a count for each.
    KLCoalesceIn(
        [self, canvas, current, generation] {
            // First of two checks, before any costly work. If request 8 was made after request 7,
            // the counter holds 8 and the closure of 7 stops here.
            if (!self || !canvas || current->load() != generation) return;
            auto mask = canvas->selectionMaskLayerIfExists();
            GVImageAccumulator::Ptr pixels = mask ? mask->drawableAccumulator() : nullptr;
            if (!pixels) return;
            // The closure holds the buffer's shared pointer, so the pixels stay alive during the
            // count even if the mask lets go of them. The controller is only passed along here,
            // not used off the main thread.
            ns::dispatchBackground([self, pixels, current, generation] {
                qint64 count = 0;
                // The main thread may be writing the mask: read it under the buffer's read lock.
                pixels->readCGContextWithBlock([&count](const cg::BitmapContextRef &context) {
                    count = GVCountOfPixelsAboveHalfLight(context);
                });
                // Widgets may be touched only on the main thread, so the result goes back there.
                // The generation is compared again because a newer request, jettison() or the
                // destructor may have raised it during the count.
                ns::dispatchAsyncMain([self, current, generation, count] {
                    if (!self || current->load() != generation) return;
                    if (GVSelectionPaletteView *v = self->selectionView())
                        v->selectionPixelsField->setText(pixelCountText(count, QLocale()));
                });
            });
        },
        QStringLiteral("%1-updatePaletteSelectionInformation").arg(quintptr(this), 0, 16), 0.01);
}

// ---- The tool ----

void GVSelectionPaletteViewController::updateButtonStatesForSelectedTool() {
    GVSelectionPaletteView *v = selectionView();
    if (!v) return;
    // Without a palette controller the stored tool tag decides which controls are enabled.
    const qint64 tool =
        paletteController()
            ? paletteController()->selectedToolTag()
            : ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("selectedToolTag"));
    const bool wand = tool == GVToolTag::MagicWandSelect;
    // The label is dimmed by colour and not disabled. The colour comes from the view's palette,
    // because the label's own holds whatever the previous call put there.
    QPalette labels = v->wandToleranceLabel->palette();
    labels.setColor(QPalette::WindowText,
                    v->palette().color(wand ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    v->wandToleranceLabel->setPalette(labels);
    v->wandToleranceField->setEnabled(wand);
    v->wandToleranceStepper->setEnabled(wand);
    v->wandContiguousButton->setEnabled(wand);
    const bool rectangle = tool == GVToolTag::RectangularSelect;
    v->selectionCornerRadiusLabel->setEnabled(rectangle);
    v->selectionCornerRadiusField->setEnabled(rectangle);
    v->selectionCornerRadiusStepper->setEnabled(rectangle);
}

void GVRegisterSelectionPaletteClass() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVSelectionPaletteViewController"),
                                                  [] { return new GVSelectionPaletteViewController; });
    auto &services = GVWindowServices::shared();
    // Hooks that let window code use this palette through the base class. A palette of another
    // class gives mode 0, and its modifier key changes are ignored.
    services.selectionPaletteMode = [](GVPaletteViewController &palette) {
        auto *selection = qobject_cast<GVSelectionPaletteViewController *>(&palette);
        return selection ? selection->selectionMode() : 0;
    };
    services.selectionPaletteModifierKeysChanged = [](GVPaletteViewController &palette) {
        if (auto *selection = qobject_cast<GVSelectionPaletteViewController *>(&palette))
            selection->updateSelectionModeStatesForCurrentModifierKeys();
    };
}
