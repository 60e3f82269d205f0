#pragma once

#include <QString>
#include <cstdint>

// Size unit codes of the size dialogs (the tags of their unit menus and the ruler unit's values).
constexpr unsigned long GVMeasurementPixels = 0;
constexpr unsigned long GVMeasurementInches = 1;
constexpr unsigned long GVMeasurementCentimeters = 2;
// Percent of the original pixel size (the image-size dialog only).
constexpr unsigned long GVMeasurementPercent = 78;
// Resolution unit codes: pixels per inch and pixels per centimetre.
constexpr unsigned long GVResolutionPerInch = 0;
constexpr unsigned long GVResolutionPerCentimeter = 1;

struct GVPixelDimensions {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool operator==(const GVPixelDimensions &) const = default;
};

// The model behind the image-size dialog: one width and height in the size unit the user chose, one
// resolution in the chosen resolution unit. It converts the values when a unit changes, keeps the
// original proportions when locked, and decides whether a change of physical size or resolution
// changes the pixel count (resampling) or only the resolution. The original pixel size and the
// aspect ratio are known only when the object is made in pixels. Main thread.
class GVMeasurementChange {
public:
    static GVMeasurementChange measurementWithWidth(double width, double height, unsigned long measurementTag,
                                                    double resolution, unsigned long resolutionTag);

    void changeMeasurementTag(unsigned long tag);
    void changeResolutionTag(unsigned long tag);
    // Without resampling (either flag false), inches and centimetres scale so that the pixel count
    // stays.
    void changeResolution(double resolution, bool shouldResample);
    // The resolution in pixels per inch.
    double dpi() const;
    void updateResolutionForResampleFlag();
    void changeWidth(double width, bool shouldKeepAspect);
    void changeHeight(double height, bool shouldKeepAspect);
    void changeWidthWithPixels(std::uint64_t pixels, bool shouldKeepAspect);
    void changeHeightWithPixels(std::uint64_t pixels, bool shouldKeepAspect);
    void changeKeepsOriginalAspectRatio(bool flag);
    void changeShouldResample(bool flag) { shouldResample_ = flag; }

    // In pixels rounded to the nearest whole number (ties to even).
    double width() const;
    double height() const;
    void setWidth(double width) { width_ = width; }
    void setHeight(double height) { height_ = height; }
    void setPixelHeight(std::uint64_t pixels);
    // Pixels for a value in the current unit; the current unit's value for a pixel count (−1 for an
    // unknown unit).
    std::uint64_t unitToPixel(double value, bool isWidth) const;
    double pixelToUnit(std::uint64_t pixels, bool isWidth) const;
    GVPixelDimensions pixelDimensions() const;

    unsigned long measurementTag() const { return measurementTag_; }
    void setMeasurementTag(unsigned long tag) { measurementTag_ = tag; }
    double resolution() const { return resolution_; }
    void setResolution(double resolution) { resolution_ = resolution; }
    unsigned long resolutionTag() const { return resolutionTag_; }
    void setResolutionTag(unsigned long tag) { resolutionTag_ = tag; }
    GVPixelDimensions originalPixelDimensions() const { return originalPixelDimensions_; }
    void setOriginalPixelDimensions(GVPixelDimensions dimensions) { originalPixelDimensions_ = dimensions; }
    bool keepsOriginalAspectRatio() const { return keepsOriginalAspectRatio_; }
    void setKeepsOriginalAspectRatio(bool flag) { keepsOriginalAspectRatio_ = flag; }
    double aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(double ratio) { aspectRatio_ = ratio; }
    bool shouldResample() const { return shouldResample_; }
    void setShouldResample(bool flag) { shouldResample_ = flag; }

    QString description() const;

    // Programmer's self-test of the conversions; a mismatch throws std::logic_error("Got …").
    static void testUnitConversions();

private:
    double pixelsPerInch() const { return dpi(); }
    double pixelsPerCentimeter() const { return dpi() / 2.54; }

    double width_ = 0;
    double height_ = 0;
    bool keepsOriginalAspectRatio_ = false;
    bool shouldResample_ = true;
    unsigned long measurementTag_ = GVMeasurementPixels;
    double resolution_ = 72;
    unsigned long resolutionTag_ = GVResolutionPerInch;
    double aspectRatio_ = 0;
    GVPixelDimensions originalPixelDimensions_;
};
