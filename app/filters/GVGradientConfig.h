#pragma once

#include "bezier/GVGraphicBase.h"
#include "cg/BitmapContext.h"
#include "cg/Color.h"
#include "cg/Path.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <vector>

// The pasteboard and drag type of a gradient (its property-list form, colour spaces included).
inline const QString kUTTypeOrviaGradient = QStringLiteral("com.kestrelloom.orvia.GVGradient");
// The key of a graphic's gradient in the graphic's property list.
inline const QString GVGradientConfigKey = QStringLiteral("GradientConfig");

class GVGradientConfig;
class QMimeData;
using GVGradientConfigPtr = std::shared_ptr<GVGradientConfig>;

// The one colour gradient of the editor: colour stops (colours and locations, index-parallel, in
// insertion order, never sorted), a type (0 linear, any other value radial), a radius, start and end
// points relative to the origin of the bounds the gradient fills (y-up), an optional colour space
// (that of the document it belongs to) and a colour-interpolation code (see calculatedCSWithDefault).
//
// Forms: a property-list dictionary (graphic files, preferences, the pasteboard, the preset file), an
// archived form (a keyed archive of that dictionary, the input of the multi-stop gradient filters).
// Models are edited on the main thread; the whole-value accessors are atomic so that a reader on
// another thread never sees half a list or half a point. Two models are the same gradient only when
// they are the same object.
class GVGradientConfig {
public:
    GVGradientConfig() = default;
    GVGradientConfig(const GVGradientConfig &) = delete;
    GVGradientConfig &operator=(const GVGradientConfig &) = delete;

    static GVGradientConfigPtr gradientConfig();
    // A new model loaded from the dictionary (the load always succeeds).
    static GVGradientConfigPtr gradientConfigWithDictionary(const QVariantMap &dictionary,
                                                            const cg::ColorSpaceRef &colorSpace);
    // The archived form read back; nullptr when the data does not unarchive to a dictionary of plain
    // values (strings, numbers, dictionaries, lists, data) — nothing else is ever decoded.
    static GVGradientConfigPtr gradientConfigWithArchivedData(const QByteArray &data,
                                                              const cg::ColorSpaceRef &colorSpace);

    // A copy with its own lists (colours are values), the same colour space, type, radius, points and code.
    GVGradientConfigPtr copy() const;
    // Copies whose colours are converted into the space (matching) or keep their numbers re-tagged
    // with it (assigning); the copy keeps this model's colorSpace.
    GVGradientConfigPtr gradientConfigByMatchingToColorSpace(const cg::ColorSpaceRef &space) const;
    GVGradientConfigPtr gradientConfigByAssigningToColorSpace(const cg::ColorSpaceRef &space) const;
    GVGradientConfigPtr newConfigWithCS(const cg::ColorSpaceRef &space, bool shouldMatch) const;

    // ---- Stops ----
    // Appends a stop; answers its index.
    long addColor(const cg::Color &color, double location);
    void removeColorAtIndex(long index);
    // The colour at the smallest location below 1 (the first such stop on ties), else the first colour;
    // invalid for an empty model.
    cg::Color firstColor() const;
    // The colour at the largest location above 0 (the first such stop on ties), else the last colour.
    cg::Color lastColor() const;

    // ---- Forms ----
    // "colors", "colorsV6", "locations", "gradientType", "radius", "startPoint", "endPoint",
    // "colorInterpolation"; the colours' spaces go into "colorsV6" only with the flag.
    QVariantMap propertyListRepresentationIncludeColorSpace(bool includeColorSpace) const;
    // Appends the dictionary's stops ("colorsV6" when present, even empty, else "colors"), sets type,
    // radius (a real number), points and, when present, the code; last sets colorSpace to the given
    // space or sRGB. Entries that do not decode are skipped with their location. Answers true.
    bool loadPropertyListRepresentation(const QVariantMap &dictionary, const cg::ColorSpaceRef &colorSpace);
    QByteArray archivedData() const;
    // The pasteboard form: the dictionary with colour spaces, as a property list under the gradient
    // type's MIME type. Reading answers nullptr when the data holds no gradient dictionary.
    void writeToPasteboard(QMimeData &mimeData) const;
    static GVGradientConfigPtr gradientConfigFromPasteboard(const QMimeData &mimeData,
                                                            const cg::ColorSpaceRef &colorSpace);

    // ---- Drawing ----
    // The colour space the model interpolates in, by its code; logs "GVGradientConfig can’t draw with
    // <code>" for unknown codes (and code 1 without any space) and answers generic RGB then. A space
    // without three colour components is replaced by generic RGB.
    cg::ColorSpaceRef calculatedCSWithDefault(const cg::ColorSpaceRef &defaultSpace) const;
    // Draws over the bounds (start and end relative to its origin, flipped within its height when
    // asked), extending both ends, clipped to the path when one is given. Nothing is drawn without a
    // stop. The context's state is as before afterwards.
    void drawInBounds(cg::BitmapContext &context, const QRectF &bounds, const cg::Path *path,
                      const cg::ColorSpaceRef &colorProfile, bool shouldFlip) const;
    void drawInBounds(cg::BitmapContext &context, const QRectF &bounds, const cg::ColorSpaceRef &colorProfile,
                      bool shouldFlip) const {
        drawInBounds(context, bounds, nullptr, colorProfile, shouldFlip);
    }
    // The gradient fill of a graphic: drawn over its unrotated bounds, clipped to the path, in its
    // document's colour space, unflipped.
    void drawInBezierPath(cg::BitmapContext &context, const cg::Path &path,
                          const GVGraphicBase &graphic) const;
    // The preview in a swatch: radial from the centre to half the width, linear horizontally.
    void drawInSwatchRect(cg::BitmapContext &context, const QRectF &rect) const;

    // ---- Geometry ----
    void translateStartEndEndPointsByPoint(QPointF offset);
    // Rotates the start point (and the end point of a linear gradient) counter-clockwise in degrees.
    void rotateAroundPoint(QPointF center, double angle);
    // Follows a transformed graphic; info keys "xScale", "yScale", "flip".
    void applyTransform(const QTransform &transform, const QRectF &bounds, const QVariantMap &info);

    // ---- Other ----
    // Appends drawing source code for a graphic whose unrotated bounds are given.
    void writeCodeToString(QString &out, const QRectF &graphicBounds, const QString &name, bool flip) const;
    void writeCodeToString(QString &out, const GVGraphicBase &graphic, const QString &name, bool flip) const {
        writeCodeToString(out, graphic.unrotatedBounds(), name, flip);
    }
    QString description() const;

    // ---- Accessors ----
    std::vector<cg::Color> colors() const;
    void setColors(std::vector<cg::Color> colors);
    std::vector<double> locations() const;
    void setLocations(std::vector<double> locations);
    qint64 gradientType() const { return gradientType_; }
    void setGradientType(qint64 type) { gradientType_ = type; }
    double radius() const { return radius_; }
    void setRadius(double radius) { radius_ = radius; }
    QPointF startPoint() const;
    void setStartPoint(QPointF point);
    // The point (canvas coordinates) relative to the origin of the graphic's unrotated bounds; the
    // point itself without a graphic.
    void setRelativeStartPoint(QPointF point, const GVGraphicBase *graphic);
    void setRelativeEndPoint(QPointF point, const GVGraphicBase *graphic);
    QPointF endPoint() const;
    void setEndPoint(QPointF point);
    cg::ColorSpaceRef colorSpace() const;
    void setColorSpace(cg::ColorSpaceRef space);
    quint64 colorInterpolation() const { return colorInterpolation_; }
    void setColorInterpolation(quint64 code) { colorInterpolation_ = code; }

    // ---- The preset file ("Gradients.plist", an XML list of gradient dictionaries) ----
    // Its place in the application-support folder.
    static QString presetFilePath();
    // The list; empty when the file is missing or unreadable.
    static QVariantList presetDictionaries(const QString &path = presetFilePath());
    // Writes the whole list atomically as an XML property list; false and the error on failure.
    static bool writePresetDictionaries(const QVariantList &presets, const QString &path = presetFilePath(),
                                        ns::Error *error = nullptr);
    // Appends a dictionary and writes the list; refused (false, error) unless it loads as a gradient
    // with at least one stop, or when the write fails.
    static bool addPresetDictionary(const QVariantMap &dictionary, const QString &path = presetFilePath(),
                                    ns::Error *error = nullptr);
    // Removes the entry at the index and writes the list.
    static bool removePresetAtIndex(int index, const QString &path = presetFilePath(),
                                    ns::Error *error = nullptr);
    static const QString PresetErrorDomain;
    enum PresetErrorCode { PresetNotAGradientError = 1, PresetIndexError = 2, PresetWriteError = 3 };

private:
    mutable std::mutex mutex_;
    std::vector<cg::Color> colors_;
    std::vector<double> locations_;
    qint64 gradientType_ = 0;
    double radius_ = 0;
    QPointF startPoint_;
    QPointF endPoint_;
    cg::ColorSpaceRef colorSpace_;
    quint64 colorInterpolation_ = 0;
};

// The "{x, y}" text of a point and back (C locale); a text that is no point gives (0, 0).
QString GVStringFromPoint(QPointF point);
QPointF GVPointFromString(const QString &text);
