#pragma once

#include "cg/BitmapInfo.h"
#include "cg/ColorSpace.h"

#include <QColor>
#include <QMetaType>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace cg {

// A colour's components then alpha, read in place: a view into the colour, good while it lives and
// is not assigned to. Compares and converts to a std::vector<double>.
class ColorComponents {
public:
    using value_type = double;
    using const_iterator = const double *;
    using iterator = const double *;
    ColorComponents(const double *data, size_t size) : data_(data), size_(size) {}
    const double *begin() const { return data_; }
    const double *end() const { return data_ + size_; }
    const double *data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double operator[](size_t i) const { return data_[i]; }
    // Throws std::out_of_range past the end.
    double at(size_t i) const;
    double front() const { return data_[0]; }
    double back() const { return data_[size_ - 1]; }
    std::vector<double> toVector() const { return std::vector<double>(begin(), end()); }
    operator std::vector<double>() const { return toVector(); } // NOLINT(google-explicit-constructor)
    bool operator==(const ColorComponents &other) const;
    bool operator==(const std::vector<double> &other) const;

private:
    const double *data_;
    size_t size_;
};

// A colour: a colour space and its components followed by alpha. The components of grey, RGB, Lab
// and CMYK colours are kept in the colour itself, so copying one allocates nothing.
class Color {
public:
    Color() = default;
    // components = colour components of the space, then alpha; a missing alpha is 1.
    Color(ColorSpaceRef space, std::vector<double> components);
    Color(ColorSpaceRef space, std::initializer_list<double> components);
    Color(ColorSpaceRef space, ColorComponents components);
    static Color rgb(double r, double g, double b, double a = 1.0, ColorSpaceRef space = {}); // sRGB default
    static Color gray(double white, double a = 1.0, ColorSpaceRef space = {});                // device grey
    static Color cmyk(double c, double m, double y, double k, double a = 1.0, ColorSpaceRef space = {});
    static Color clear() { return gray(0, 0); }
    // An sRGB colour of a Qt colour (any Qt spec is first turned into RGB).
    static Color fromQColor(const QColor &color);

    bool isValid() const { return space_ != nullptr; }
    const ColorSpaceRef &colorSpace() const { return space_; }
    // Colour components then alpha.
    ColorComponents components() const { return ColorComponents(data(), count_); }
    size_t numberOfComponents() const { return count_; }
    double alpha() const { return count_ == 0 ? 0.0 : data()[count_ - 1]; }
    Color withAlpha(double alpha) const;

    // The colour in another space (alpha kept); extended spaces keep values outside 0...1.
    Color convertedTo(const ColorSpaceRef &space, RenderingIntent intent = RenderingIntent::Default) const;
    // The colour as a Qt colour in sRGB (extended values kept as Qt's extended RGB).
    QColor toQColor() const;

    bool operator==(const Color &other) const;

private:
    // Components and alpha of grey, RGB, Lab and CMYK colours; larger spaces keep theirs in overflow_.
    static constexpr size_t inlineCount = 5;
    void assign(const double *values, size_t count);
    const double *data() const { return count_ <= inlineCount ? inline_.data() : overflow_.data(); }
    double *data() { return count_ <= inlineCount ? inline_.data() : overflow_.data(); }

    ColorSpaceRef space_;
    std::array<double, inlineCount> inline_{};
    std::vector<double> overflow_;
    uint32_t count_ = 0;
};

} // namespace cg

Q_DECLARE_METATYPE(cg::Color)
