#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace ns {

// A displayed text with coloured runs: what a formatter hands a field for display.
struct AttributedDisplayString {
    struct ColorRun {
        int start = 0;
        int length = 0;
        QColor color;
    };
    QString string;
    std::vector<ColorRun> colorRuns;
};

// The text attributes a field passes to attributedStringForObjectValue (its own text colour).
struct TextAttributes {
    QColor foregroundColor;
};

// The formatter protocol of text fields: turns an object value into the text a field shows and the
// text it edits, checks text while it is being typed, and reads typed text back into a value.
// Values are QVariants (an invalid QVariant is no value). Main thread.
class Formatter {
public:
    virtual ~Formatter();

    // The text shown for the value; an empty text for a value the formatter does not handle.
    virtual QString stringForObjectValue(const QVariant &value) const = 0;
    // The text put into the field when editing starts; stringForObjectValue unless overridden.
    virtual QString editingStringForObjectValue(const QVariant &value) const;
    // The shown text with colours; the plain string in the default colour unless overridden.
    virtual AttributedDisplayString attributedStringForObjectValue(const QVariant &value,
                                                                   const TextAttributes &defaults) const;
    // Whether a partially typed text is acceptable; may propose a replacement in *newString. Accepts
    // everything unless overridden.
    virtual bool isPartialStringValid(const QString &partialString, QString *newString,
                                      QString *errorDescription) const;
    // Reads typed text. False refuses the text (the field keeps editing), with an optional reason.
    virtual bool getObjectValue(QVariant *value, const QString &string, QString *errorDescription) const = 0;
};

// The formatter of a control (a text field), held by the control. Null when none.
void setFormatter(QObject *control, std::shared_ptr<Formatter> formatter);
std::shared_ptr<Formatter> formatter(const QObject *control);

// The platform's number formatter, with the settings the system's fields use. Numbers are read and
// written in the C locale. The bounds are numbers or invalid (unset): an unset bound does not clamp
// or refuse.
class NumberFormatter : public Formatter {
public:
    enum class NumberStyle { None, Decimal };

    QVariant minimum() const { return minimum_; }
    QVariant maximum() const { return maximum_; }
    void setMinimum(const QVariant &minimum) { minimum_ = minimum; }
    void setMaximum(const QVariant &maximum) { maximum_ = maximum; }
    bool allowsFloats() const { return allowsFloats_; }
    void setAllowsFloats(bool allows) { allowsFloats_ = allows; }
    NumberStyle numberStyle() const { return numberStyle_; }
    void setNumberStyle(NumberStyle style) { numberStyle_ = style; }
    bool usesSignificantDigits() const { return usesSignificantDigits_; }
    void setUsesSignificantDigits(bool uses) { usesSignificantDigits_ = uses; }
    int minimumSignificantDigits() const { return minimumSignificantDigits_; }
    void setMinimumSignificantDigits(int digits) { minimumSignificantDigits_ = digits; }
    int maximumSignificantDigits() const { return maximumSignificantDigits_; }
    void setMaximumSignificantDigits(int digits) { maximumSignificantDigits_ = digits; }
    int maximumFractionDigits() const { return maximumFractionDigits_; }
    void setMaximumFractionDigits(int digits) { maximumFractionDigits_ = digits; }

    // The bounds as numbers: 0 for an unset bound (the reading of an unset bound as a number); the
    // integer forms saturate at the 64-bit range.
    double minimumDouble() const;
    double maximumDouble() const;
    qint64 minimumInteger() const;
    qint64 maximumInteger() const;
    bool hasMinimum() const { return minimum_.isValid(); }
    bool hasMaximum() const { return maximum_.isValid(); }

    // Numbers and numeric texts: None style prints the rounded integer; Decimal style prints with
    // the significant digits when they are used, else with up to maximumFractionDigits decimals.
    QString stringForObjectValue(const QVariant &value) const override;
    // A number in the C locale within the bounds (whole unless floats are allowed); a double, or a
    // 64-bit integer for whole-number formatters. Refuses anything else with a reason.
    bool getObjectValue(QVariant *value, const QString &string, QString *errorDescription) const override;

private:
    QVariant minimum_, maximum_;
    bool allowsFloats_ = true;
    NumberStyle numberStyle_ = NumberStyle::None;
    bool usesSignificantDigits_ = false;
    int minimumSignificantDigits_ = 1;
    int maximumSignificantDigits_ = 6;
    int maximumFractionDigits_ = 3;
};

// The integer value of a double, saturating at the 64-bit range (NaN gives 0): what "the integer
// value" of a number means wherever a double becomes an integer.
qint64 saturatingInteger(double value);

// The description of a value as the platform prints it: shortest round-trip text of a number,
// the text itself for a string.
QString describeValue(const QVariant &value);

// True when the variant holds a number (integer, floating point or boolean).
bool isNumber(const QVariant &value);

} // namespace ns
