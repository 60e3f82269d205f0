#pragma once

#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "ci/CIImage.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <memory>

class GVImageAccumulator;

// Helpers of the regression scripts that developers run inside the program: comparisons that take
// images in memory as well as files (written as PNG with a new UUID name into the diagnostics'
// temporary folder, and left there), probes of image files and data, checks of the geometry
// helpers, a property-list parser, a probe of the graphic archive's error path, a unit conversion
// and debug viewers. Class methods only; the caller's thread (the comparisons' rows run in parallel).
class GVTestUtils {
public:
    // A comparison with the colour spaces to match. On a difference the files are opened as documents
    // (A, then B), the comparison window opens on them, the system beeps and the answer is false.
    static bool compareImageAtPath(const QString &pathA, const cg::ImageRef &withCGImage, int tolerance = 0);
    static bool compareCGImage(const cg::ImageRef &a, const cg::ImageRef &withCGImage, int tolerance = 0);

    static void viewCIImage(const ci::CIImagePtr &image);
    static void viewCGImage(const cg::ImageRef &image);
    static void viewCGContext(const cg::BitmapContextRef &context);
    static QRectF preciseExtentForCI(const QRectF &rect);
    // True when the two differ by at most 0.000001.
    static bool equalsFloat(double a, double withFloat);
    // True when GVIntegralRect of the rectangle is the expected one; otherwise logs both and the result.
    static bool testIntegralRect(const QRectF &rect, const QRectF &toRect);
    static QRectF opaqueBoundsForAccumulator(GVImageAccumulator &buffer);
    static QRectF opaqueBoundsForBitmapContext(const cg::BitmapContextRef &context);
    static int blendModeForString(const QString &name);

    // The decoder's properties of the first image, with "uti" added when the type is known; an
    // invalid value when the data can't be read.
    static QVariant propertiesForImageData(const QByteArray &data);
    static QVariant propertiesForImageAtPath(const QString &path);
    // Components of the first image's colour space; 0 when the data is not an image.
    static int numberOfChannelsForImageData(const QByteArray &data);
    // HasAlpha and Depth of the data decoded as PNG; false and 0 (with two log lines) for data that
    // gives no decoder.
    static bool imageDataHasAlpha(const QByteArray &data);
    static int bitsPerPixel(const QByteArray &data);
    // The UTF-8 text as a property list; an invalid value (and a log line) when it is not one.
    static QVariant dictOrArrayFromPlistString(const QString &text);
    // The error the graphic archive reports for the dictionary; empty when a graphic was made.
    static QString errorFromCreatingGraphicViaBadDictionary(const QVariantMap &dictionary);
    static double convertValue(double value, double resolution, int fromUnitTag, int toUnitTag);
};

// An image decoded from data, with the decoder's properties and type, for a script to assert on.
class GVTestImage {
public:
    static std::shared_ptr<GVTestImage> testImageWithData(const QByteArray &data);

    cg::ImageRef loadedImage() const { return loadedImage_; }
    QString loadedUTI() const { return loadedUTI_; }
    QVariantMap loadedProps() const { return loadedProps_; }
    // 0 (or false, or empty) when no image was decoded.
    size_t bitsPerComponent() const;
    size_t bitsPerPixel() const;
    bool hasAlpha() const;
    size_t numberOfChannelsInColorProfile() const;
    // The colour space's name when it has one, else its localized name.
    QString colorProfileName() const;

private:
    cg::ImageRef loadedImage_;
    QString loadedUTI_;
    QVariantMap loadedProps_;
};

// A process-wide marker that a scripted test is running: while one is current, commands end
// silently where they would only tell the user something in an alert (the trim to edges that finds
// nothing to trim). Main thread.
class GVTestContext {
public:
    static std::shared_ptr<GVTestContext> currentContext();
    static void setCurrentContext(const std::shared_ptr<GVTestContext> &context);
    // The current context, or a new one made current.
    static std::shared_ptr<GVTestContext> push();
    static void pop();

    bool ignoreModalWindowsAndCancel() const { return ignoreModalWindowsAndCancel_.load(); }
    void setIgnoreModalWindowsAndCancel(bool on) { ignoreModalWindowsAndCancel_ = on; }

private:
    std::atomic<bool> ignoreModalWindowsAndCancel_{false};
};
