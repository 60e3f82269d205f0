#pragma once

#include "ns/NotificationCenter.h"
#include "ns/TextField.h"

#include <QColor>
#include <QFont>
#include <optional>

// The text attributes of a field's background string.
struct KLBackgroundStringAttributes {
    std::optional<QFont> font;
    QColor foregroundColor;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The numeric field of the palettes, inspectors and dialogs. It keeps its value within
// [minFloat, maxFloat], shows given values with a printf-style format (a measurement field formatter
// formats by itself), lets the arrow keys step the value (writing a bound model object directly), can
// draw a dimmed unit text at its right edge and ends an edit when the rulers' units change.
//
// Steps: Up and Down step by 1, Shift by 10, Alt by 0.1; a step multiplier below 1 makes them
// fractional. A measurement field steps by a quarter inch, half a centimetre or one unit of any other
// unit (one pixel, one millimetre), in pixels. Stepped values stay within [minFloat, maxFloat] and
// within the formatter's bounds, for a bound object as for the field. Main thread.
class KLPaletteNumberTextField : public ns::TextField {
    Q_OBJECT
public:
    explicit KLPaletteNumberTextField(QWidget *parent = nullptr);
    ~KLPaletteNumberTextField() override;

    bool debugit = false;
    double minFloat = -100000;
    double maxFloat = 100000;
    double stepSizeMultiplier = 1;
    bool isPercentage = false;

    QString randomString() const { return randomString_; }
    void setRandomString(const QString &string) { randomString_ = string; }
    QString klFormat() const { return klFormat_; }
    void setKlFormat(const QString &format) { klFormat_ = format; }
    QString backgroundString() const { return backgroundString_; }
    void setBackgroundString(const QString &string) { backgroundString_ = string; }
    KLBackgroundStringAttributes backgroundStringAttributes() const { return backgroundStringAttributes_; }
    void setBackgroundStringAttributes(const KLBackgroundStringAttributes &attributes) {
        backgroundStringAttributes_ = attributes;
    }
    double backgroundStringRightMargin() const { return backgroundStringRightMargin_; }
    void setBackgroundStringRightMargin(double margin) { backgroundStringRightMargin_ = margin; }

    // Observes the rulers' unit notifications.
    void klRegisterDefaults();
    void measurementsWillChange(const ns::Notification &note);
    void measurementsDidChange(const ns::Notification &note);

    // Sets the placeholder to the string and stores the three properties.
    void setBackgroundString(const QString &string, const KLBackgroundStringAttributes &attributes,
                             double rightMargin);
    // Right-aligned, one point smaller and two weight steps heavier than the field's font, white 0.7,
    // 5 points from the right edge.
    void setRightAligned5MarginBackgroundString(const QString &string);

    // The printf format of shown values: "%5.<n>f" for a float formatter with n > 0 decimals, else
    // klFormat, else "%5.2f".
    QString stringFormat() const;

    void setFloatValue(float value) override;
    void setDoubleValue(double value) override;
    // The value clamped to [minFloat, maxFloat], whatever the formatter.
    double doubleValue() const override;
    float floatValue() const override { return float(doubleValue()); }

    void pauseFormatting();
    void resumeFormatting();

    // The field editor's command hook (the delegate is not asked): handles the arrow-key steps and
    // the "r " entries. True when handled.
    bool textView(QLineEdit *textView, const QString &doCommandBySelector) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void debugLog(const QString &line) const;
    void setClampedValue(double value, bool singlePrecision);

    QString randomString_;
    QString klFormat_;
    QString backgroundString_;
    KLBackgroundStringAttributes backgroundStringAttributes_;
    double backgroundStringRightMargin_ = 0;
    std::shared_ptr<ns::Formatter> pausedFormatter_;
    bool registered_ = false;
};

// The palette number field under the name the shape inspector recognises its fields by.
class GVPaletteNumberTextField : public KLPaletteNumberTextField {
    Q_OBJECT
public:
    using KLPaletteNumberTextField::KLPaletteNumberTextField;
};
