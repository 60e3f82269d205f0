#pragma once

#include <QColor>
#include <QPointF>
#include <memory>

class KLMeasurementFormatter;
class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class QWidget;

// The dynamic property that marks a palette window (inspector, tools window): such windows always
// draw their active look. The window classes set it on their windows.
inline constexpr const char *GVPaletteWindowProperty = "orviaPaletteWindow";

// True when the view's window is the active window, is a palette window, or when the view has no
// window yet.
bool klShouldDrawKey(const QWidget *view);

// A view that can offer its document's measurement formatter implements this interface.
class GVMeasurementFormatterProvider {
public:
    virtual ~GVMeasurementFormatterProvider() = default;
    virtual std::shared_ptr<KLMeasurementFormatter> currentOrviaMeasurementFormatter() const = 0;
};
// The view's formatter when it offers one, else null.
std::shared_ptr<KLMeasurementFormatter> currentOrviaMeasurementFormatter(const QWidget *view);

// Whether the pointer is in the view's bounds (low edges inside, high edges outside).
bool GVMouseIsInView(const QWidget *view);

// A new shadow with the blur radius, the offset (x, y; y up) and the colour. The caller owns it.
QGraphicsDropShadowEffect *shadowWidthRadius(double radius, double x, double y, const QColor &color);

// A new field with the prototype's frame and look (editable and selectable flags, frame,
// background, font, text colour, alignment) and no text: for stamping out labels in one look.
// Parented like the prototype.
QLineEdit *klcopy(const QLineEdit *prototype);
QLabel *klcopy(const QLabel *prototype);
