#pragma once

#include "ns/Formatter.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// Converts lengths kept in pixels to and from the unit the user chose for a document and prints
// them with the unit's mark. Measurement format codes:
//   0 pixels " px", 1 inches (pixels ÷ dpi) "\"", 2 centimetres (pixels ÷ (dpi ÷ 2.54)) " cm",
//   3 millimetres (pixels ÷ dpi × 25.4) " mm", 74 a plain number (angles, counts) without a mark;
//   any other code converts nothing and prints "%f?".
// A plain value object; copies are independent.
class KLMeasurementFormatter {
public:
    enum : quint64 { Pixels = 0, Inches = 1, Centimetres = 2, Millimetres = 3, PlainNumber = 74 };

    static std::shared_ptr<KLMeasurementFormatter> formatterWithFormat(quint64 code);
    // The current document's formatter when the installed provider offers one; otherwise a new
    // formatter for pixels at 72 dpi.
    static std::shared_ptr<KLMeasurementFormatter> currentMeasurementFormatter();
    // The document layer installs the provider of the current document's formatter at start-up.
    using CurrentProvider = std::function<std::shared_ptr<KLMeasurementFormatter>()>;
    static void setCurrentMeasurementFormatterProvider(CurrentProvider provider);

    double dpi() const { return dpi_; }
    void setDpi(double dpi) { dpi_ = dpi; }
    quint64 measurementFormat() const { return format_; }
    void setMeasurementFormat(quint64 code) { format_ = code; }

    double pixelsToMeasurement(qint64 pixels) const;
    double fractionalPixelsToMeasurement(double pixels) const;
    // Rounded to the nearest integer, halves to even.
    qint64 measurementToPixels(double measurement) const;
    double fractionalMeasurementToPixels(double measurement) const;
    QString pixelsToFormattedString(qint64 pixels) const;
    QString fractionalPixelsToFormattedString(double pixels) const;

    // The unit mark of the format (" px", "\"", " cm", " mm"), empty for the others.
    static QString markForFormat(quint64 code);

private:
    double dpi_ = 0;
    quint64 format_ = Pixels;
};

// Drops trailing zeros after a decimal point, then a trailing point ("1.500" → "1.5"); texts
// without a point keep their zeros.
QString stringByTrimmingForKLMeasurement(const QString &text);

// Typed measurement text: empty gives 0; "°", "%", "\"", "'", "cm" and "mm" are removed; the rest is
// evaluated as in a pixel field.
double KLMeasurementFieldFormatterEvaluate(const QString &text);

// The formatter of length fields: the field's value is always pixels; it shows and edits it in the
// active formatter's unit, draws the unit mark in light grey and accepts arithmetic. An angle field
// (degree symbol, minimum 0) wraps typed values around its range. Main thread.
class KLMeasurementFieldFormatter : public ns::NumberFormatter {
public:
    KLMeasurementFieldFormatter();

    bool usesFractionalPixels = false;
    bool shouldShowDegreeSymbol = false;
    bool shouldShowPercentSymbol = false;
    // The field's text is the value in the unit with its mark ("4.17\"", "10.58 cm"); otherwise the
    // plain number, the mark left to drawing.
    bool showsMarkInText = false;

    std::shared_ptr<KLMeasurementFormatter> measurementFormatter() const;
    void setMeasurementFormatter(std::shared_ptr<KLMeasurementFormatter> formatter);
    QString lastEditingString() const;
    void setLastEditingString(const QString &text) const;

    // measurementFormatter when set, else the current one (asked anew each time).
    std::shared_ptr<KLMeasurementFormatter> activeFormatter() const;

    // The colour of the unit mark.
    static QColor markColor();

    ns::AttributedDisplayString
    attributedStringForObjectValue(const QVariant &value, const ns::TextAttributes &defaults) const override;
    QString stringForObjectValue(const QVariant &value) const override;
    QString editingStringForObjectValue(const QVariant &value) const override;
    bool isPartialStringValid(const QString &partialString, QString *newString,
                              QString *errorDescription) const override;
    bool getObjectValue(QVariant *value, const QString &string, QString *errorDescription) const override;

    // A new field formatter with the same usesFractionalPixels and a copy of the measurement
    // formatter; the symbol flags start off.
    std::shared_ptr<KLMeasurementFieldFormatter> copy() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<KLMeasurementFormatter> measurementFormatter_;
    mutable QString lastEditingString_;
};
