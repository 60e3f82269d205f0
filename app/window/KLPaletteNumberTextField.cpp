/*
 * Keeps a number field's value within limits, formats it and steps it from the keyboard. Float and
 * double values set in code are clamped and written as text by setClampedValue(), unless a
 * measurement formatter leaves them to the base class. doubleValue() clamps again on reading,
 * because typed text need not obey the limits. textView() turns editor commands into steps and
 * writes the result to the bound object, or to the field itself followed by its action.
 * Notifications about ruler units end an open edit before the change and repaint after it.
 */
#include "window/KLPaletteNumberTextField.h"

#include "foundation/GVUnits.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLMeasurementFormatter.h"
#include "ns/Binding.h"
#include "ns/Log.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace {

bool isUpCommand(const QString &command) {
    // moveBackward: counts as up and moveForward: as down; textView() steps on these two just with
    // Option held.
    return command == QLatin1String("moveUp:") || command == QLatin1String("moveUpAndModifySelection:") ||
           command == QLatin1String("moveBackward:");
}

bool isDownCommand(const QString &command) {
    return command == QLatin1String("moveDown:") || command == QLatin1String("moveDownAndModifySelection:") ||
           command == QLatin1String("moveForward:");
}

// A format with exactly one floating-point conversion: anything else would read arguments that are
// not there.
bool isSingleFloatFormat(const QString &format) {
    // Literal text and %% may surround the conversion. "%5.2f" and "%.1f %%" pass; "%d", "%f %f",
    // "%*f" and "%Lf" do not, as they would read another type or a further argument.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[^%]|%%)*%[-+ #0]*\\d*(?:\\.\\d+)?[fFeEgG](?:[^%]|%%)*$"));
    return pattern.match(format).hasMatch();
}

} // namespace

KLPaletteNumberTextField::KLPaletteNumberTextField(QWidget *parent) : ns::TextField(parent) {
    stepSizeMultiplier = 1;
    minFloat = -100000;
    maxFloat = 100000;
    klRegisterDefaults();
}

KLPaletteNumberTextField::~KLPaletteNumberTextField() {
    // The observers capture this, so they must be gone before the field is.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void KLPaletteNumberTextField::klRegisterDefaults() {
    if (registered_) return;
    registered_ = true;
    auto &center = ns::NotificationCenter::defaultCenter();
    center.addObserver(this, GVCanvasBorderRulerUnitsDidChangeNotification, nullptr,
                       [this](const ns::Notification &note) { measurementsDidChange(note); });
    center.addObserver(this, GVCanvasBorderRulerUnitsWillChangeNotification, nullptr,
                       [this](const ns::Notification &note) { measurementsWillChange(note); });
}

void KLPaletteNumberTextField::measurementsWillChange(const ns::Notification &) {
    if (!currentEditor()) return;
    // The typed text is read in the old units; a text that cannot be read is dropped, since the edit
    // must end before the units change.
    if (!validateAndEndEditing()) abortEditing();
}

void KLPaletteNumberTextField::measurementsDidChange(const ns::Notification &) {
    update();
}

void KLPaletteNumberTextField::setBackgroundString(const QString &string,
                                                   const KLBackgroundStringAttributes &attributes,
                                                   double rightMargin) {
    setPlaceholderString(string);
    backgroundString_ = string;
    backgroundStringAttributes_ = attributes;
    backgroundStringRightMargin_ = rightMargin;
    update();
}

void KLPaletteNumberTextField::setRightAligned5MarginBackgroundString(const QString &string) {
    QFont smaller = font();
    // A font sized in pixels reports −1 here and keeps its size. The weight below is capped: 400
    // becomes 600, but 800 becomes 900 and not 1000.
    if (smaller.pointSizeF() > 1) smaller.setPointSizeF(smaller.pointSizeF() - 1);
    // Two steps heavier on the weight scale (regular becomes semibold).
    smaller.setWeight(QFont::Weight(std::min(int(smaller.weight()) + 200, int(QFont::Black))));
    KLBackgroundStringAttributes attributes;
    attributes.font = smaller;
    attributes.foregroundColor = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f);
    attributes.alignment = Qt::AlignRight;
    setBackgroundString(string, attributes, 5);
}

QString KLPaletteNumberTextField::stringFormat() const {
    // arg() fills the lowest-numbered marker, %1, and leaves %5 as the width, so 3 decimal places
    // give "%5.3f". The formatter's places win over klFormat_, which wins over the default.
    if (const auto *floats = dynamic_cast<const KLFloatFormatter *>(formatter().get());
        floats && floats->numberOfDecimalPlaces > 0)
        return QStringLiteral("%5.%1f").arg(floats->numberOfDecimalPlaces);
    if (!klFormat_.isEmpty()) return klFormat_;
    return QStringLiteral("%5.2f");
}

void KLPaletteNumberTextField::debugLog(const QString &line) const {
    if (debugit) ns::log(line);
}

void KLPaletteNumberTextField::setClampedValue(double value, bool singlePrecision) {
    debugLog(QString::asprintf("in: %f", value));
    // A float value needs limits rounded to float as well. With a maximum of 0.1, float(0.1) is
    // slightly larger than the double 0.1 and would otherwise count as over the limit.
    const double maximum = singlePrecision ? double(float(maxFloat)) : maxFloat;
    const double minimum = singlePrecision ? double(float(minFloat)) : minFloat;
    if (value > maximum) {
        value = maximum;
        debugLog(QString::asprintf("reassign up to %f", value));
    } else if (value < minimum) {
        value = minimum;
        debugLog(QString::asprintf("reassign down to %f", value));
    }
    QString format = stringFormat();
    // asprintf gets exactly one double, so a format that does not fit is replaced. With "%5.2f"
    // and a maximum of 100, 123.456 becomes "100.00" and 3.5 becomes " 3.50", padded to 5
    // characters.
    if (!isSingleFloatFormat(format)) format = QStringLiteral("%5.2f");
    const QString text = QString::asprintf(format.toLatin1().constData(), value);
    debugLog(QStringLiteral("passing in: '%1'").arg(text));
    setStringValue(text);
    debugLog(QStringLiteral("string val: %1").arg(stringValue()));
}

void KLPaletteNumberTextField::setFloatValue(float value) {
    // With a measurement formatter the limits are not applied here; doubleValue() still applies
    // them on reading.
    if (dynamic_cast<const KLMeasurementFieldFormatter *>(formatter().get())) {
        ns::TextField::setFloatValue(value);
        return;
    }
    setClampedValue(value, true);
}

void KLPaletteNumberTextField::setDoubleValue(double value) {
    if (dynamic_cast<const KLMeasurementFieldFormatter *>(formatter().get())) {
        ns::TextField::setDoubleValue(value);
        return;
    }
    setClampedValue(value, false);
}

double KLPaletteNumberTextField::doubleValue() const {
    double value = ns::TextField::doubleValue();
    // The text itself stays as typed: with the default limits, 250000 reads as 100000.
    if (value > maxFloat) {
        value = maxFloat;
        debugLog(QString::asprintf("doubleValue out reassign up: %f", value));
    } else if (value < minFloat) {
        value = minFloat;
        debugLog(QString::asprintf("doubleValue out reassign down: %f", value));
    }
    debugLog(QString::asprintf("doubleValue out: %f", value));
    return value;
}

void KLPaletteNumberTextField::pauseFormatting() {
    // Pause and resume must alternate: a second pause overwrites the stored formatter, and a
    // second resume installs an empty one.
    pausedFormatter_ = formatter();
    ns::setFormatter(this, nullptr);
}

void KLPaletteNumberTextField::resumeFormatting() {
    ns::setFormatter(this, pausedFormatter_);
    pausedFormatter_.reset();
}

// Returns true for a command used up here and false for one left to the editor. A step starts from
// doubleValue(), adds the signed amount, clamps the sum and writes it to the binding or the field.
bool KLPaletteNumberTextField::textView(QLineEdit *editor, const QString &command) {
    const bool option = KLEventAdditions::optionKeyDown();
    // Alt-Up and Alt-Down also send these; the step has been made already.
    if ((command == QLatin1String("moveToBeginningOfParagraph:") ||
         command == QLatin1String("moveToEndOfParagraph:")) &&
        option)
        return true;

    randomString_.clear();
    if ((command == QLatin1String("insertNewline:") || command == QLatin1String("insertTab:")) &&
        editor->text().startsWith(QLatin1String("r "))) {
        // A text such as "r 5" ended with Return or Tab is kept as typed, and false lets the
        // command run its course. The next command that gets past the paragraph check clears it.
        randomString_ = editor->text();
        return false;
    }

    const bool up = isUpCommand(command);
    if (!up && !isDownCommand(command)) return false;

    double step = 1;
    double multiplier = stepSizeMultiplier;
    if (command == QLatin1String("moveBackward:") || command == QLatin1String("moveForward:")) {
        if (!option) return false;
        multiplier = 0.1;
    } else {
        step = KLEventAdditions::shiftKeyDown() ? 10 : 1;
    }

    const auto format = formatter();
    bool keepsFraction = false;
    if (const auto *measurement = dynamic_cast<const KLMeasurementFieldFormatter *>(format.get())) {
        if (const auto active = measurement->activeFormatter()) {
            // One step is a quarter inch, half a centimetre or 1 in other units, converted to
            // pixels. If an inch were 72 pixels, Up would add 18 and Shift-Up 180.
            const double unitStep = active->measurementFormat() == KLMeasurementFormatter::Inches ? 0.25
                                    : active->measurementFormat() == KLMeasurementFormatter::Centimetres ? 0.5
                                                                                                         : 1;
            step *= active->fractionalMeasurementToPixels(unitStep);
            keepsFraction = measurement->usesFractionalPixels;
        }
    }

    const auto binding = ns::infoForBinding(this, ns::ValueBinding);
    QObject *observed = binding ? binding->observedObject.data() : nullptr;
    const QString keyPath = binding ? binding->observedKeyPath : QString();
    const bool bound = observed && !keyPath.isEmpty();

    const double current = doubleValue();
    const double sign = up ? 1 : -1;
    double lower = minFloat, upper = maxFloat;

    if (multiplier < 1) {
        // std::clamp requires an upper bound not below the lower one, so a maximum under the
        // minimum gives way to the minimum. With a multiplier of 0.1, 5.0 steps to 5.1 or 4.9.
        const double value = std::clamp(current + sign * step * multiplier, lower, std::max(lower, upper));
        if (bound) {
            ns::setValueForKeyPath(observed, keyPath, QVariant(float(value)));
            return true;
        }
        setFloatValue(float(value));
    } else {
        if (const auto *numbers = dynamic_cast<const ns::NumberFormatter *>(format.get())) {
            // The formatter's limits are rounded outward to whole numbers and can narrow the
            // field's own range but not widen it: 0.5 to 99.5 counts as 0 to 100.
            if (numbers->hasMaximum()) upper = std::min(upper, std::ceil(numbers->maximumDouble()));
            if (numbers->hasMinimum()) lower = std::max(lower, std::floor(numbers->minimumDouble()));
        }
        upper = std::max(lower, upper);
        double value = std::clamp(current + sign * step, lower, upper);
        if (!keepsFraction && !isPercentage) {
            // Whole steps drop the fraction: 7.6 goes up to 8.6 and becomes 8. Truncation moves
            // toward zero and can leave the range: at a lower limit of 2.5 the value turns into 2
            // and is raised to 3, at an upper limit of −2.5 it turns into −2 and is lowered to −3.
            value = std::trunc(value);
            if (value < lower) value = std::ceil(lower);
            if (value > upper) value = std::floor(upper);
        }
        if (bound) {
            // The bound object receives a percentage as a fraction, so 51 is stored as 0.51.
            const QVariant stored = isPercentage    ? QVariant(float(value / 100))
                                    : keepsFraction ? QVariant(value)
                                                    : QVariant(qint64(value));
            ns::setValueForKeyPath(observed, keyPath, stored);
            return true;
        }
        if (isPercentage) {
            setFloatValue(float(value / 100));
        } else if (keepsFraction) {
            setDoubleValue(value);
        } else {
            setIntegerValue(qint64(value));
        }
    }
    // The bound paths return before this, so the action is sent just for a step written to the
    // field itself.
    sendAction();
    return true;
}

void KLPaletteNumberTextField::paintEvent(QPaintEvent *event) {
    ns::TextField::paintEvent(event);
    if (backgroundString_.isEmpty()) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRectF title = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    title = title.marginsRemoved(QMarginsF(margins));
    // Narrowing the rectangle pulls right-aligned text inward: with a margin of 5 it ends 5 short
    // of the content's right edge.
    title.setWidth(title.width() - backgroundStringRightMargin_);
    title.translate(0, 1);
    QPainter painter(this);
    if (backgroundStringAttributes_.font) painter.setFont(*backgroundStringAttributes_.font);
    painter.setPen(backgroundStringAttributes_.foregroundColor.isValid()
                       ? backgroundStringAttributes_.foregroundColor
                       : palette().color(QPalette::Text));
    painter.drawText(title, int(backgroundStringAttributes_.alignment | Qt::AlignVCenter), backgroundString_);
}
