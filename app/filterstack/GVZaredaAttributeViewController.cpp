// The input rows of the filter palette: the common base (title, writing through the layer, value
// observation, reset), the number and angle rows and the menu row.

#include "filterstack/GVZaredaAttributeViewController.h"
#include "filterstack/GVZaredaAttributeColorViewController.h"
#include "filterstack/GVZaredaAttributeImageViewController.h"
#include "filterstack/GVZaredaAttributeMultiStopGradientViewController.h"
#include "filterstack/GVZaredaAttributePositionViewController.h"
#include "filterstack/GVZaredaAttributePullDownPresetInputKeyController.h"
#include "filterstack/GVZaredaFilterViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"
#include "foundation/GVActionLabel.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/UndoManager.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"

#include <QHBoxLayout>
#include <QHashFunctions>
#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <map>

namespace {

// The table from class name to maker that registerClass, hasClass and controllerForClassName
// share. As a local static it is built on the first call, so a registration made during program
// start-up finds it ready whatever the order of initialisation.
std::map<QString, GVZaredaAttributeViewController::Maker> &classRegistry() {
    static std::map<QString, GVZaredaAttributeViewController::Maker> registry;
    return registry;
}

constexpr int kRowHeight = 26;
// The angle row's filter values are in radians and its slider and field work in degrees, so values
// are multiplied by the first factor on the way in and by the second on the way out.
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kDegreesToRadians = 0.017453292519943295;

// Three decimals at most, trailing zeros trimmed.
QString formatNumber(double value) {
    // The C locale gives a decimal point whatever the user's settings, which is the form
    // leadingNumber reads back. 2.5 passes through "2.500" to "2.5", 3 through "3.000" and "3." to
    // "3", and -0.0001 through "-0.000" and "-0" to "0".
    QString text = QLocale::c().toString(value, 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// The leading number of a field's text ("12 px", "45%").
double leadingNumber(const QString &text, bool *ok) {
    // A sign counts only as the first character, and reading stops at the first character that
    // cannot belong to a number, so "-12 px" gives -12 and "1e3" gives 1. An empty text or one
    // such as "1.2.3" fails the conversion and sets ok to false, which callers must check before
    // using the result.
    QString digits;
    for (QChar c : text.trimmed()) {
        if (c.isDigit() || c == QLatin1Char('.') ||
            ((c == QLatin1Char('-') || c == QLatin1Char('+')) && digits.isEmpty()))
            digits += c;
        else
            break;
    }
    return QLocale::c().toDouble(digits, ok);
}

// The slider and the field of a number row, side by side under the title.
QWidget *makeNumberRow(GVActionLabel *&title, ns::Slider *&slider, QLineEdit *&field) {
    // The row has no parent yet; the caller keeps it in view_. The three controls are its children
    // and go with it. The margins and the title width match those of the menu row, so the titles
    // line up from row to row.
    auto *row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(22, 1, 8, 1);
    layout->setSpacing(6);
    title = new GVActionLabel(row);
    title->setFixedWidth(104);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    slider = new ns::Slider(row);
    slider->setOrientation(Qt::Horizontal);
    field = new QLineEdit(row);
    field->setFixedWidth(58);
    field->setAlignment(Qt::AlignRight);
    layout->addWidget(title);
    layout->addWidget(slider, 1);
    layout->addWidget(field);
    return row;
}

} // namespace

// One gesture on a slider is one undo step: the changes between press and release share a group.
void GVZaredaAttributeViewController::groupSliderGesture(ns::Slider *slider, bool *dragging) {
    // The handlers hold the bare pointer to the flag, so it must live as long as the row; both
    // callers pass a member of the row. The row is also the connections' context, so Qt drops them
    // when it is destroyed.
    GVZaredaAttributeViewController *row = this;
    QObject::connect(slider, &QSlider::sliderPressed, row, [row, dragging] {
        *dragging = true;
        if (auto layer = row->workingLayer())
            if (ns::UndoManager *manager = layer->undoManager()) manager->beginUndoGrouping();
    });
    QObject::connect(slider, &QSlider::sliderReleased, row, [row, dragging] {
        // A release without a press seen here closes nothing. The grouping level is checked too,
        // so that a manager with no open group is not asked to end one.
        if (!*dragging) return;
        *dragging = false;
        if (auto layer = row->workingLayer())
            if (ns::UndoManager *manager = layer->undoManager(); manager && manager->groupingLevel() > 0)
                manager->endUndoGrouping();
    });
}

// ---- Base ----

void GVZaredaAttributeViewController::registerClass(const QString &className, Maker maker) {
    // A second registration under the same name replaces the first maker.
    classRegistry()[className] = std::move(maker);
}

bool GVZaredaAttributeViewController::hasClass(const QString &className) {
    return classRegistry().count(className) > 0;
}

std::unique_ptr<GVZaredaAttributeViewController>
GVZaredaAttributeViewController::controllerForClassName(const QString &className,
                                                        const QVariantMap &attributes, const QString &key) {
    // An unknown name or an empty maker gives null, so callers must test the result. The lookup
    // uses find because operator[] would add an empty entry, which hasClass would then report as a
    // class.
    const auto it = classRegistry().find(className);
    if (it == classRegistry().end() || !it->second) return nullptr;
    return it->second(attributes, key);
}

GVZaredaAttributeViewController::GVZaredaAttributeViewController(const QVariantMap &attributes,
                                                                 const QString &key)
    : attributes_(attributes), attributeKey_(key) {}

// During destruction a virtual call reaches only this class's version. A subclass whose cleanup
// does more must therefore call it from its own destructor, as the blend mode row does. cleanup
// then runs twice, which the emptied token list allows.
GVZaredaAttributeViewController::~GVZaredaAttributeViewController() {
    cleanup();
}

QString GVZaredaAttributeViewController::titleForAttributes(const QVariantMap &attributes) {
    // The title comes from the attribute's display name, or a localised "Unknown" when there is
    // none. Two run-together names are split by hand, so "ShadowAmount" becomes "Shadow Amount:".
    QString name = attributes.value(ci::kCIAttributeDisplayName).toString();
    if (name.isEmpty()) name = KLLocalizedString("Unknown");
    if (name == QLatin1String("HighlightAmount")) name = QStringLiteral("Highlight Amount");
    if (name == QLatin1String("ShadowAmount")) name = QStringLiteral("Shadow Amount");
    return name + QLatin1Char(':');
}

// Subclasses build their controls and set attributeTitle_ before calling this; with no title there
// is nothing to set up. A double click on the title is wired to resetValue.
void GVZaredaAttributeViewController::loadView() {
    if (!attributeTitle_) return;
    attributeTitle_->setText(titleForAttributes(attributes_));
    const QString description = attributes_.value(ci::kCIAttributeDescription).toString();
    if (!description.isEmpty()) attributeTitle_->setToolTip(description);
    attributeTitle_->clickCountToTrigger = 2;
    attributeTitle_->setTarget(this);
    attributeTitle_->setAction(QStringLiteral("resetValue:"));
}

void GVZaredaAttributeViewController::cleanup() {
    for (quint64 token : filterObserverTokens_)
        ci::removeValueObserver(token);
    // Emptying the list makes a second call harmless, since no token is removed twice.
    filterObserverTokens_.clear();
}

// The layer is looked up through the filter controller and the palette on each call and not kept,
// so the row follows whatever the palette is working on. Null at any link gives null, and callers
// treat that as nothing to do.
std::shared_ptr<GVLayer> GVZaredaAttributeViewController::workingLayer() const {
    GVZaredaViewController *palette = filterController_ ? filterController_->zaredaViewController() : nullptr;
    return palette ? palette->workingLayer() : nullptr;
}

std::shared_ptr<ci::CIFilter> GVZaredaAttributeViewController::cifilter() const {
    if (!filterController_ || !filterController_->filter()) return nullptr;
    return filterController_->filter()->cifilter();
}

// Without a filter this is an invalid QVariant, which the rows' numeric conversions turn into 0.
QVariant GVZaredaAttributeViewController::currentValue() const {
    auto filter = cifilter();
    return filter ? filter->valueForKey(attributeKey_) : QVariant();
}

QString GVZaredaAttributeViewController::filterName() const {
    auto filter = cifilter();
    return filter ? filter->name() : QString();
}

// Committed edits from the rows come through here and are handed to the layer along with the key
// and the filter entry. Without a layer or an entry the edit is dropped silently. The blend mode
// preview is the one path here that bypasses this and sets the image filter directly.
void GVZaredaAttributeViewController::writeValue(const QVariant &value) {
    auto layer = workingLayer();
    if (!layer || !filterController_ || !filterController_->filter()) return;
    layer->setStyleChainValue(value, attributeKey_, filterController_->filter());
}

// The observer is attached to the filter found now, and nothing is registered if there is none, so
// the filter controller must be in place before loadView. The refresh functions hold a bare
// pointer to their row; the guarded pointer checked in the observer keeps them from running after
// the row is gone. The token is kept for cleanup to remove.
void GVZaredaAttributeViewController::observeValue(std::function<void(const QVariant &)> refresh) {
    auto filter = cifilter();
    if (!filter || !refresh) return;
    QPointer<GVZaredaAttributeViewController> self(this);
    const quint64 token = ci::addValueObserverForKey(
        *filter, attributeKey_, [self, refresh](ci::CIFilter &observed, const QString &key) {
            // A handle drag's steps are shown on the canvas; the row follows its commit.
            if (self && !GVZaredaFilterViewController::isDraggingHandleOfFilter(&observed))
                refresh(observed.valueForKey(key));
        });
    filterObserverTokens_.push_back(token);
}

void GVZaredaAttributeViewController::resetValue(QObject *) {
    GVZaredaViewController *palette = filterController_ ? filterController_->zaredaViewController() : nullptr;
    auto entry = filterController_ ? filterController_->filter() : nullptr;
    if (!palette || !entry) return;
    // The defaults are applied to a copy and only this row's key is read back from it. The entry's
    // other inputs stay as they are, and the reset goes through writeValue like any other edit.
    auto copy = std::dynamic_pointer_cast<GVZaredaFilter>(entry->copy());
    if (!copy) return;
    palette->applyZaredaDefaultsToFilter(*copy);
    writeValue(copy->valueForKey(attributeKey_));
}

// ---- Numbers ----

bool GVZaredaAttributeScalarViewController::filterShouldHaveEmptyScalarMeasurement(const QString &f) const {
    // Decides which inputs show a bare number instead of " px". Some filters add a key to the
    // general rule, while GVPerlinNoise, CILineOverlay, CIStarShineGenerator and
    // GVSimpleFilmGrainFilter replace it: for those even an integer input is unitless only if its
    // key is named here.
    const QString &k = attributeKey();
    auto general = [&] {
        if (attributeDictionary().value(ci::kCIAttributeType).toString() == ci::kCIAttributeTypeInteger)
            return true;
        return f == QLatin1String("CIColorPosterize") || f == QLatin1String("CIGammaAdjust") ||
               f == QLatin1String("CIVibrance") || f == QLatin1String("CIDocumentEnhancer");
    };
    if (f == QLatin1String("GVRandomNoise")) return k == QLatin1String("inputSeed") || general();
    if (f == QLatin1String("GVSunburstFilter")) return k == QLatin1String("inputCount") || general();
    if (f == QLatin1String("CISunbeamsGenerator") || f == QLatin1String("CILenticularHaloGenerator"))
        return k == QLatin1String("inputTime") || general();
    if (f == QLatin1String("GVPerlinNoise"))
        return k == QLatin1String("inputScale") || k == QLatin1String("inputPower") ||
               k == QLatin1String("inputSeed");
    if (f == QLatin1String("CILineOverlay")) return k == QLatin1String("inputNRNoiseLevel");
    if (f == QLatin1String("CIStarShineGenerator")) return k == QLatin1String("inputEpsilon");
    if (f == QLatin1String("GVSimpleFilmGrainFilter")) return k == QLatin1String("inputSeed");
    return general();
}

bool GVZaredaAttributeScalarViewController::filterShouldUsePercentageMeasurementAndMultiply(
    const QString &f) {
    // Besides answering, this sets pm_, the factor between the stored value and the percentage
    // shown, when a table rule matches. The earlier returns leave pm_ alone and rely on loadView
    // having set it to 100 just before the call.
    const QString &k = attributeKey();
    if (f == QLatin1String("CIExposureAdjust") || f == QLatin1String("CINoiseReduction")) return true;
    if (k == QLatin1String("inputScale") &&
        (f == QLatin1String("CIOpTile") || f == QLatin1String("CIBumpDistortionLinear") ||
         f == QLatin1String("CIPinchDistortion")))
        return true;
    if (k == QLatin1String("inputSharpness"))
        return QStringList{QStringLiteral("CIStripesGenerator"), QStringLiteral("CICircularScreen"),
                           QStringLiteral("CIDotScreen"), QStringLiteral("CIHatchedScreen"),
                           QStringLiteral("CILineScreen")}
            .contains(f);
    struct Rule {
        const char *filter;
        const char *key;
        double pm;
    };
    // The last column is the factor: a CIBloom intensity of 0.5 shows as 50%, a CIEdges intensity
    // of 2.5 as 25%, and with a factor of 1 a stored 3 shows as 3%.
    static const Rule rules[] = {
        {"CICMYKHalftone", "inputUCR", 100},
        {"CICMYKHalftone", "inputGCR", 100},
        {"CISunbeamsGenerator", "inputStriationStrength", 100},
        {"CISunbeamsGenerator", "inputStriationContrast", 100},
        {"CILenticularHaloGenerator", "inputStriationStrength", 100},
        {"CILenticularHaloGenerator", "inputStriationContrast", 100},
        {"CILenticularHaloGenerator", "inputHaloOverlap", 100},
        {"CIDepthOfField", "inputUnsharpMaskIntensity", 10},
        {"CIDepthOfField", "inputSaturation", 10},
        {"CIBloom", "inputIntensity", 100},
        {"CIGloom", "inputIntensity", 100},
        {"GVCIBevelFilter", "inputScale", 1},
        {"CIStarShineGenerator", "inputCrossScale", 1},
        {"CIStarShineGenerator", "inputCrossWidth", 10},
        {"CIStarShineGenerator", "inputCrossOpacity", 100},
        {"CIEdges", "inputIntensity", 10},
        {"CIHighlightShadowAdjust", "inputShadowAmount", 100},
        {"CIHighlightShadowAdjust", "inputHighlightAmount", 100},
        {"CITriangleKaleidoscope", "inputDecay", 100},
        {"CILineOverlay", "inputNRSharpness", 100},
        {"CILineOverlay", "inputThreshold", 100},
        {"CILineOverlay", "inputEdgeIntensity", 1},
        {"CILineOverlay", "inputContrast", 1},
        {"GVTiltShiftFilter", "inputIntensity", 100},
        {"GVTiltShiftFilter", "inputWidth", 100},
        {"GVTiltShiftFilter", "inputLargeBlurRadius", 1},
        {"GVTiltShiftFilter", "inputSmallBlurRadius", 1},
    };
    for (const Rule &rule : rules)
        if (f == QLatin1String(rule.filter) && k == QLatin1String(rule.key)) {
            pm_ = rule.pm;
            return true;
        }
    return false;
}

bool GVZaredaAttributeScalarViewController::filterShouldUseDegreeMeasurement(const QString &f) const {
    return f == QLatin1String("GVAffineRotateFilter") && attributeKey() == QLatin1String("inputAngle");
}

QString GVZaredaAttributeScalarViewController::fieldText(double value) const {
    // Percentages round to the nearest whole number, on loading and on every refresh alike.
    const QString number =
        shouldMultiplyPercentage_ ? formatNumber(std::round(value * pm_)) : formatNumber(value);
    return unit_.isEmpty() ? number : number + unit_;
}

void GVZaredaAttributeScalarViewController::loadView() {
    GVActionLabel *title = nullptr;
    ns::Slider *slider = nullptr;
    QLineEdit *field = nullptr;
    view_ = makeNumberRow(title, slider, field);
    attributeTitle_ = title;
    slider_ = slider;
    textField_ = field;
    // The base needs attributeTitle_, so it is called only after the controls are stored.
    GVZaredaAttributeViewController::loadView();

    const QVariantMap &a = attributeDictionary();
    const QString f = filterName();
    const QString &key = attributeKey();
    // These stay 0 when the attributes give no slider range, although the slider itself then runs
    // from 0 to 1. Such a row is neither floored nor taken for a 0 to 1 percentage by the tests
    // below.
    double sliderMin = 0, sliderMax = 0;
    slider->setMinValue(0);
    slider->setMaxValue(1);
    if (a.contains(ci::kCIAttributeSliderMax)) {
        sliderMax = a.value(ci::kCIAttributeSliderMax).toDouble();
        if ((f == QLatin1String("CIRadialGradient") || f == QLatin1String("GVRadialMultistopGradient")) &&
            (key == QLatin1String("inputRadius0") || key == QLatin1String("inputRadius1")))
            if (auto layer = workingLayer())
                if (auto document = layer->document()) {
                    const QSizeF size = document->canvasBounds().size();
                    // Gradient radii scale with the canvas instead of the attribute's fixed limit:
                    // on an 800 by 600 canvas the slider reaches 1600. Without a layer or a
                    // document the attribute's value stands.
                    sliderMax = 2 * std::max(size.width(), size.height());
                }
        slider->setMaxValue(sliderMax);
        fieldMax_ = sliderMax;
    }
    if (a.contains(ci::kCIAttributeSliderMin)) {
        sliderMin = a.value(ci::kCIAttributeSliderMin).toDouble();
        slider->setMinValue(sliderMin);
        fieldMin_ = sliderMin;
    }
    // The slider's range is only the fallback for the field. An input with a slider maximum of 10
    // and a maximum of 100 can be dragged to 10 but typed up to 100.
    if (a.contains(ci::kCIAttributeMax)) fieldMax_ = a.value(ci::kCIAttributeMax).toDouble();
    if (a.contains(ci::kCIAttributeMin)) {
        fieldMin_ = a.value(ci::kCIAttributeMin).toDouble();
        // The slider must not offer values below the input's own minimum, so a slider minimum of 0
        // with a minimum of 1 starts at 1.
        if (fieldMin_ > sliderMin) slider->setMinValue(fieldMin_);
    }
    // On wide ranges the slider gives whole numbers: with 0 to 100 a drag to 37.8 stores 37. A
    // range of exactly 20 still keeps fractions.
    shouldFloorSliderInputs_ = sliderMax - sliderMin > 20;
    // This must come before the percentage test, which may replace it with a table factor. When
    // GVDisplayAsPercentage is set, the || skips that test and the factor stays 100.
    pm_ = 100;
    bool percentage = a.value(QStringLiteral("GVDisplayAsPercentage")).toBool() ||
                      filterShouldUsePercentageMeasurementAndMultiply(f) ||
                      f == QLatin1String("GVRemoveColorCastFilter") || f == QLatin1String("CIColorControls");
    bool unitless =
        a.value(QStringLiteral("GVIsPlainDisplay")).toBool() || filterShouldHaveEmptyScalarMeasurement(f);
    shouldMultiplyPercentage_ =
        percentage || (sliderMin < 0.00001 && std::fabs(sliderMax - 1) <= 0.000001 &&
                       (f == QLatin1String("CIUnsharpMask") ||
                        (f == QLatin1String("CIVignetteEffect") &&
                         (key == QLatin1String("inputIntensity") || key == QLatin1String("inputFalloff")))));
    if (shouldMultiplyPercentage_) {
        double upper = a.contains(ci::kCIAttributeMax) ? a.value(ci::kCIAttributeMax).toDouble() : sliderMax;
        double lower = a.contains(ci::kCIAttributeMin) ? a.value(ci::kCIAttributeMin).toDouble() : sliderMin;
        // For these two filters the field is held to the slider's range even when the attributes
        // allow more.
        if (f == QLatin1String("CIExposureAdjust") || f == QLatin1String("CINoiseReduction")) {
            upper = sliderMax;
            lower = sliderMin;
        }
        // The limits stay in stored units, not percent; textFieldDidChange divides by pm_ before
        // it clamps.
        fieldMax_ = upper;
        fieldMin_ = lower;
        unit_ = QStringLiteral("%");
    } else if ((a.value(ci::kCIAttributeMax).toInt() == 360 && a.value(ci::kCIAttributeMin).toInt() == 0 &&
                a.contains(ci::kCIAttributeMax)) ||
               filterShouldUseDegreeMeasurement(f)) {
        unit_ = QStringLiteral("°");
    } else {
        unit_ = unitless ? QString() : QStringLiteral(" px");
    }
    isInteger_ = a.value(ci::kCIAttributeType).toString() == ci::kCIAttributeTypeInteger;
    if (isInteger_) {
        // A range of 0 to 10 gets 11 marks, one for each whole number, and the slider stops only
        // on marks.
        slider->setNumberOfTickMarks(int(sliderMax + 1));
        slider->setAllowsTickMarkValuesOnly(true);
    }
    // The stored value goes in before the signals are connected, so filling the row cannot write
    // back to the filter.
    refresh(currentValue());

    groupSliderGesture(slider, &dragging_);
    connect(slider, &ns::Slider::userChangedValue, this, [this](double v) { sliderDidChange(v); });
    connect(field, &QLineEdit::editingFinished, this, [this] { textFieldDidChange(); });
    observeValue([this](const QVariant &value) { refresh(value); });
}

// Runs at loading, after field edits and from the value observer. A field with the keyboard focus
// is left alone so that a change arriving meanwhile does not overwrite what is being typed.
void GVZaredaAttributeScalarViewController::refresh(const QVariant &value) {
    const double v = value.toDouble();
    if (slider_) slider_->setDoubleValue(v);
    if (textField_ && !textField_->hasFocus()) textField_->setText(fieldText(v));
}

void GVZaredaAttributeScalarViewController::sliderDidChange(double value) {
    // Flooring comes before the write, so the stored value and the text agree. The text is set
    // directly here, even if the field has the focus that would make refresh skip it.
    if (shouldFloorSliderInputs_) value = std::floor(value);
    writeValue(value);
    if (textField_) textField_->setText(fieldText(value));
}

void GVZaredaAttributeScalarViewController::textFieldDidChange() {
    if (!textField_) return;
    bool ok = false;
    double value = leadingNumber(textField_->text(), &ok);
    if (!ok) {
        refresh(currentValue());
        return;
    }
    // The steps must keep this order: typed percent to stored units, then the wrap, then the
    // clamp. With a factor of 100 and a maximum of 1, "150%" becomes 1.5 and is stored as 1.
    if (shouldMultiplyPercentage_) value /= pm_;
    // Degrees from zero wrap around: with a maximum of 360, 370 becomes 10 and 360 becomes 0. fmod
    // keeps the sign, so -10 stays -10 and the clamp below makes it 0.
    if (unit_ == QStringLiteral("°") && fieldMin_ == 0 && fieldMax_ > 0) value = std::fmod(value, fieldMax_);
    // std::clamp requires a lower bound no greater than the upper one; the min keeps that true
    // even if the attributes give a minimum above the maximum.
    value = std::clamp(value, std::min(fieldMin_, fieldMax_), fieldMax_);
    writeValue(value);
    refresh(currentValue());
    // The field keeps the keyboard after Return; it shows the stored value in its own form.
    textField_->setText(fieldText(currentValue().toDouble()));
}

// ---- Angles ----

void GVZaredaAttributeAngleViewController::loadView() {
    GVActionLabel *title = nullptr;
    ns::Slider *slider = nullptr;
    QLineEdit *field = nullptr;
    view_ = makeNumberRow(title, slider, field);
    attributeTitle_ = title;
    slider_ = slider;
    textField_ = field;
    GVZaredaAttributeViewController::loadView();
    const QVariantMap &a = attributeDictionary();
    // Attribute limits are in radians, so a slider minimum of about -3.14159 becomes -180, the
    // same as the fallback used when there is none.
    slider->setMinValue(a.contains(ci::kCIAttributeSliderMin)
                            ? a.value(ci::kCIAttributeSliderMin).toDouble() * kRadiansToDegrees
                            : -180);
    slider->setMaxValue(a.contains(ci::kCIAttributeSliderMax)
                            ? a.value(ci::kCIAttributeSliderMax).toDouble() * kRadiansToDegrees
                            : 180);
    // The field's limits are kept in degrees, because the typed number is wrapped and clamped
    // before it is converted back to radians.
    if (a.contains(ci::kCIAttributeMin))
        fieldMin_ = a.value(ci::kCIAttributeMin).toDouble() * kRadiansToDegrees;
    if (a.contains(ci::kCIAttributeMax))
        fieldMax_ = a.value(ci::kCIAttributeMax).toDouble() * kRadiansToDegrees;
    refresh(currentValue());
    groupSliderGesture(slider, &dragging_);
    connect(slider, &ns::Slider::userChangedValue, this,
            [this](double v) { writeValue(v * kDegreesToRadians); });
    connect(field, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        double degrees = leadingNumber(textField_->text(), &ok);
        if (ok) {
            // Only a range that starts at zero and has a real upper limit wraps: with 0 to 360,
            // 370 becomes 10. Other ranges, such as -180 to 180, are just clamped.
            if (fieldMin_ == 0 && fieldMax_ > 0 && fieldMax_ < 1e300) degrees = std::fmod(degrees, fieldMax_);
            degrees = std::clamp(degrees, std::min(fieldMin_, fieldMax_), fieldMax_);
            writeValue(degrees * kDegreesToRadians);
        }
        // This runs for unreadable text too, so the slider returns to the stored angle whether or
        // not anything was written.
        refresh(currentValue());
    });
    observeValue([this](const QVariant &value) { refresh(value); });
}

void GVZaredaAttributeAngleViewController::refresh(const QVariant &value) {
    const double degrees = value.toDouble() * kRadiansToDegrees;
    if (slider_) slider_->setDoubleValue(degrees);
    if (textField_ && !textField_->hasFocus())
        textField_->setText(formatNumber(std::round(degrees)) + QStringLiteral("°"));
}

// ---- Menus ----

void GVZaredaAttributePopupViewController::loadView() {
    auto *row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(22, 1, 8, 1);
    layout->setSpacing(6);
    auto *title = new GVActionLabel(row);
    title->setFixedWidth(104);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    popUpButton_ = new ns::PopUpButton(row);
    layout->addWidget(title);
    layout->addWidget(popUpButton_, 1);
    view_ = row;
    attributeTitle_ = title;
    GVZaredaAttributeViewController::loadView();

    popUpButton_->removeAllItems();
    const QVariantMap &a = attributeDictionary();
    if (a.contains(QStringLiteral("GVMenuOptions"))) {
        // With titles alone, the stored value is the item's position: for three titles a value of
        // 1 selects the second.
        hasValues_ = false;
        for (const QVariant &title : a.value(QStringLiteral("GVMenuOptions")).toList())
            popUpButton_->addItemWithTitle(title.toString());
    } else {
        hasValues_ = true;
        // Title, value, title, value…; the program's filters write each pair as a list of its own.
        QVariantList pairs;
        // Both layouts end up as one flat list: [["Low", 0], ["High", 2]] and ["Low", 0, "High",
        // 2] give the same two items. An entry that is not a list of exactly two is appended as it
        // stands.
        for (const QVariant &entry : a.value(QStringLiteral("GVMenuOptionsAndValues")).toList()) {
            const QVariantList pair =
                entry.typeId() == QMetaType::QVariantList ? entry.toList() : QVariantList();
            if (pair.size() == 2)
                pairs << pair[0] << pair[1];
            else
                pairs << entry;
        }
        // The value travels as the item's tag, so it need not match the item's position. A last
        // title without a value is left out.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            if (ns::MenuItem *item = popUpButton_->addItemWithTitle(pairs[i].toString()))
                item->setTag(pairs[i + 1].toLongLong());
    }
    select(currentValue());
    connect(popUpButton_, &ns::PopUpButton::activated, this,
            [this](ns::MenuItem *) { optionDidChangeAction(); });
    observeValue([this](const QVariant &value) { select(value); });
}

// hasValues_ must already be right, since it decides whether the number is read as a tag or a
// position. An invalid value converts to 0, meaning tag 0 or the first item.
void GVZaredaAttributePopupViewController::select(const QVariant &value) {
    if (!popUpButton_) return;
    if (hasValues_)
        popUpButton_->selectItemWithTag(value.toLongLong());
    else
        popUpButton_->selectItemAtIndex(value.toInt());
}

void GVZaredaAttributePopupViewController::optionDidChangeAction() {
    // With nothing selected there is no value to store. The write below mirrors select: the tag
    // when items carry values, otherwise the position.
    if (!popUpButton_ || !popUpButton_->selectedItem()) return;
    if (hasValues_)
        writeValue(qlonglong(popUpButton_->selectedItem()->tag()));
    else
        writeValue(popUpButton_->indexOfSelectedItem());
}

// ---- Blend modes ----

GVZaredaAttributeBlendModePopupViewController::~GVZaredaAttributeBlendModePopupViewController() {
    // The base destructor would run only the base cleanup and leave the button's menu pointing at
    // a delegate that no longer exists, so the delegate is taken off here first.
    cleanup();
}

void GVZaredaAttributeBlendModePopupViewController::loadView() {
    GVZaredaAttributePopupViewController::loadView();
    if (!popUpButton_) return;
    // The input has neither option list: the menu editor left the button empty and works by tag.
    hasValues_ = true;
    GVLoadCompositingModesToButton(popUpButton_, {{QStringLiteral("isBrush"), false},
                                                  {QStringLiteral("showCopy"), true},
                                                  {QStringLiteral("showIcons"), true},
                                                  {QStringLiteral("showPassThrough"), false},
                                                  {QStringLiteral("useBitmapModes"), true}});
    // The base loadView made its selection while the button was still empty, so it is repeated now
    // that the modes are there.
    select(currentValue());
    popUpButton_->setMenuDelegate(this);
}

void GVZaredaAttributeBlendModePopupViewController::cleanup() {
    if (popUpButton_) popUpButton_->setMenuDelegate(nullptr);
    GVZaredaAttributePopupViewController::cleanup();
}

void GVZaredaAttributeBlendModePopupViewController::preview(const QVariant &mode) {
    auto filter = cifilter();
    if (!filter) return;
    // Straight into the image filter: no undo step, no change notification.
    filter->setValue(mode, attributeKey());
    // Because the value is set without a notification, the redraw has to be requested explicitly.
    if (auto layer = workingLayer()) layer->setStyleChainNeedsDisplay();
}

void GVZaredaAttributeBlendModePopupViewController::menuWillOpen(ns::Menu *) {
    // A second call while the menu is open is ignored; otherwise a mode being previewed could be
    // recorded as the value to restore.
    if (menuOpen_) return;
    menuOpen_ = true;
    valueBeforeMenu_ = currentValue();
    previewed_ = false;
}

void GVZaredaAttributeBlendModePopupViewController::menuDidClose(ns::Menu *) {
    menuOpen_ = false;
    // The mode from before comes back; a choice arrives after the close and is one change from it.
    if (previewed_) preview(valueBeforeMenu_);
    previewed_ = false;
    // This must follow the restore, because it reads the filter. If the mode was 0 and 5 was
    // highlighted, the filter goes back to 0 first and the button then shows 0 until a choice is
    // written.
    select(currentValue());
}

void GVZaredaAttributeBlendModePopupViewController::menuWillHighlightItem(ns::Menu *, ns::MenuItem *item) {
    // Separators and a null item leave the last previewed mode on the canvas. previewed_ is set
    // only past this test, so a menu closed without a highlight restores nothing.
    if (!menuOpen_ || !item || item->isSeparatorItem()) return;
    previewed_ = true;
    preview(qlonglong(item->tag()));
}

// This must run before controllerForClassName is asked for any of these names, or it returns null.
// Each maker returns a controller without a view; loadView builds that later. The calls at the end
// register the rows kept in other sources.
void GVRegisterZaredaAttributeClasses() {
    auto add = [](const QString &name, auto make) {
        GVZaredaAttributeViewController::registerClass(name, make);
    };
    add(QStringLiteral("GVZaredaAttributeScalarViewController"), [](const QVariantMap &a, const QString &k) {
        return std::unique_ptr<GVZaredaAttributeViewController>(
            new GVZaredaAttributeScalarViewController(a, k));
    });
    add(QStringLiteral("GVZaredaAttributeAngleViewController"), [](const QVariantMap &a, const QString &k) {
        return std::unique_ptr<GVZaredaAttributeViewController>(
            new GVZaredaAttributeAngleViewController(a, k));
    });
    add(QStringLiteral("GVZaredaAttributePopupViewController"), [](const QVariantMap &a, const QString &k) {
        return std::unique_ptr<GVZaredaAttributeViewController>(
            new GVZaredaAttributePopupViewController(a, k));
    });
    add(QStringLiteral("GVZaredaAttributeBlendModePopupViewController"),
        [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaAttributeBlendModePopupViewController(a, k));
        });
    add(QStringLiteral("GVZaredaAttributePullDownPresetInputKeyController"),
        [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaAttributePullDownPresetInputKeyController(a, k));
        });
    GVRegisterZaredaPositionClasses();
    GVRegisterZaredaColorAndSwitchClasses();
    GVRegisterZaredaImageClass();
    GVRegisterZaredaGradientAndSamplerClasses();
}
