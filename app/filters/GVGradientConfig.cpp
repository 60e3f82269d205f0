/*
 * Holds a linear or radial gradient as two index-matched lists, colours and locations, plus its
 * geometry, and saves, loads, draws and transforms it. A dictionary is the common stored form: the
 * archive and the pasteboard each wrap one, and reading either goes through
 * loadPropertyListRepresentation. One mutex guards the fields, but drawing and saving read them
 * through accessors that lock one at a time, so those values are not a single snapshot. Points are
 * kept relative to the top-left of the graphic's bounds and shifted by it when drawn or written as
 * code.
 */
#include "filters/GVGradientConfig.h"

#include "cg/Gradient.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "foundation/GVTracour.h"
#include "foundation/KLBitmapContext.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLFileUtilities.h"
#include "ns/KeyedArchive.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"

#include <QMimeData>

#include <QStringList>
#include <algorithm>
#include <cmath>

// ---- Points as text ----

QString GVStringFromPoint(QPointF point) {
    // The shortest digits that read back as the same double, so saving and loading a point does
    // not drift. (1.5, 2) becomes "{1.5, 2}".
    return QStringLiteral("{%1, %2}")
        .arg(QString::number(point.x(), 'g', QLocale::FloatingPointShortest),
             QString::number(point.y(), 'g', QLocale::FloatingPointShortest));
}

// Braces and surrounding spaces are optional. Text without exactly two finite numbers gives (0,
// 0), which a caller cannot tell from a real origin: "{3}" and "{0, 0}" read the same.
QPointF GVPointFromString(const QString &text) {
    QString body = text.trimmed();
    if (body.startsWith('{')) body.remove(0, 1);
    if (body.endsWith('}')) body.chop(1);
    const QStringList parts = body.split(',');
    if (parts.size() != 2) return {};
    bool okX = false, okY = false;
    const double x = parts[0].trimmed().toDouble(&okX), y = parts[1].trimmed().toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) return {};
    return {x, y};
}

// ---- Creation and copies ----

GVGradientConfigPtr GVGradientConfig::gradientConfig() {
    return std::make_shared<GVGradientConfig>();
}

GVGradientConfigPtr GVGradientConfig::gradientConfigWithDictionary(const QVariantMap &dictionary,
                                                                   const cg::ColorSpaceRef &colorSpace) {
    // The config is returned even when no stop could be read. addPresetDictionary relies on this
    // and checks for empty colours instead of null.
    GVGradientConfigPtr config = gradientConfig();
    config->loadPropertyListRepresentation(dictionary, colorSpace);
    return config;
}

GVGradientConfigPtr GVGradientConfig::gradientConfigWithArchivedData(const QByteArray &data,
                                                                     const cg::ColorSpaceRef &colorSpace) {
    if (!ns::KeyedArchive::isKeyedArchive(data)) return nullptr;
    // Limits decoding to the plain types a gradient dictionary is built from. QByteArray is among
    // them because each colour is stored as its own archived data.
    const QVariant value = GVUnarchiveDataOfClasses(
        data, {QMetaType::fromType<QString>(), QMetaType::fromType<qint64>(), QMetaType::fromType<double>(),
               QMetaType::fromType<bool>(), QMetaType::fromType<QVariantMap>(),
               QMetaType::fromType<QVariantList>(), QMetaType::fromType<QByteArray>()});
    if (value.metaType().id() != QMetaType::QVariantMap) return nullptr;
    return gradientConfigWithDictionary(value.toMap(), colorSpace);
}

GVGradientConfigPtr GVGradientConfig::copy() const {
    GVGradientConfigPtr c = gradientConfig();
    // Only this object's mutex is needed: the new config is not yet visible to anyone else, so its
    // fields can be written directly.
    std::lock_guard lock(mutex_);
    c->colors_ = colors_;
    c->locations_ = locations_;
    c->colorSpace_ = colorSpace_;
    c->gradientType_ = gradientType_;
    c->radius_ = radius_;
    c->startPoint_ = startPoint_;
    c->endPoint_ = endPoint_;
    c->colorInterpolation_ = colorInterpolation_;
    return c;
}

GVGradientConfigPtr GVGradientConfig::newConfigWithCS(const cg::ColorSpaceRef &space,
                                                      bool shouldMatch) const {
    // The copy brings over all other fields, the colour space included; only the colours are
    // replaced, one for one, so they still line up with the locations.
    GVGradientConfigPtr c = copy();
    std::vector<cg::Color> converted;
    for (const cg::Color &color : colors()) {
        // Without a target space, or for an invalid colour, the stop passes through untouched
        // instead of being dropped, which would shift the later ones.
        if (!space || !color.isValid()) {
            // Matching converts the colour to keep its look. Assigning keeps the numbers and reads
            // them in the new space, which works only for grey or three-component colours going to
            // a three-component space; other cases are converted as well.
            converted.push_back(color);
        } else if (shouldMatch || space->numberOfComponents() != 3 ||
                   (color.numberOfComponents() != 2 && color.numberOfComponents() != 4)) {
            converted.push_back(color.convertedTo(space));
        } else if (color.numberOfComponents() == 2) {
            // Grey is one level plus alpha, so the level is repeated for the three components:
            // (0.5, 1) becomes (0.5, 0.5, 0.5, 1).
            const double w = color.components()[0];
            converted.push_back(cg::Color(space, {w, w, w, color.alpha()}));
        } else {
            converted.push_back(cg::Color(space, color.components()));
        }
    }
    c->setColors(std::move(converted));
    return c;
}

GVGradientConfigPtr
GVGradientConfig::gradientConfigByMatchingToColorSpace(const cg::ColorSpaceRef &space) const {
    return newConfigWithCS(space, true);
}

GVGradientConfigPtr
GVGradientConfig::gradientConfigByAssigningToColorSpace(const cg::ColorSpaceRef &space) const {
    return newConfigWithCS(space, false);
}

// ---- Stops ----

long GVGradientConfig::addColor(const cg::Color &color, double location) {
    // Both lists grow under one lock, so no reader holding the lock sees a colour without its
    // location. Stops are appended, not sorted; the returned index is the position in the lists,
    // not along the gradient.
    std::lock_guard lock(mutex_);
    colors_.push_back(color);
    locations_.push_back(location);
    return long(colors_.size()) - 1;
}

void GVGradientConfig::removeColorAtIndex(long index) {
    std::lock_guard lock(mutex_);
    // An index out of range is ignored. The locations get their own check below because setColors
    // and setLocations can leave that list shorter.
    if (index < 0 || size_t(index) >= colors_.size()) return;
    colors_.erase(colors_.begin() + index);
    if (size_t(index) < locations_.size()) locations_.erase(locations_.begin() + index);
}

cg::Color GVGradientConfig::firstColor() const {
    std::lock_guard lock(mutex_);
    if (colors_.empty()) return {};
    cg::Color found = colors_.front();
    // Starting at 1 with a strict comparison means a stop at 1 never wins, and if none is lower
    // the first in the list is returned. On a tie the earlier stop wins: locations 0.5, 0.2, 0.2
    // give index 1.
    double minimum = 1;
    for (size_t i = 0; i < colors_.size() && i < locations_.size(); ++i)
        if (locations_[i] < minimum) {
            minimum = locations_[i];
            found = colors_[i];
        }
    return found;
}

cg::Color GVGradientConfig::lastColor() const {
    std::lock_guard lock(mutex_);
    if (colors_.empty()) return {};
    cg::Color found = colors_.back();
    // The mirror of firstColor: it starts at 0 and falls back to the last in the list. A tie still
    // goes to the earlier stop, so 0, 0.8, 0.8 gives index 1.
    double maximum = 0;
    for (size_t i = 0; i < colors_.size() && i < locations_.size(); ++i)
        if (locations_[i] > maximum) {
            maximum = locations_[i];
            found = colors_[i];
        }
    return found;
}

// ---- Forms ----

QVariantMap GVGradientConfig::propertyListRepresentationIncludeColorSpace(bool includeColorSpace) const {
    // Each colour is written twice, in an older and a newer form, at the same index as its
    // location. The flag affects only the newer form. The config's own colour space is not stored;
    // whoever loads the dictionary supplies one.
    QVariantList colors, colorsV6, locations;
    for (const cg::Color &color : this->colors()) {
        colors << GVArchiveObject(QVariant::fromValue(color));
        colorsV6 << gvArchiveDataShouldIncludeColorSpace(color, includeColorSpace);
    }
    for (double location : this->locations())
        locations << location;
    return {{"colors", colors},
            {"colorsV6", colorsV6},
            {"locations", locations},
            {"gradientType", gradientType()},
            {"radius", radius()},
            {"startPoint", GVStringFromPoint(startPoint())},
            {"endPoint", GVStringFromPoint(endPoint())},
            {"colorInterpolation", colorInterpolation()}};
}

bool GVGradientConfig::loadPropertyListRepresentation(const QVariantMap &dictionary,
                                                      const cg::ColorSpaceRef &colorSpace) {
    // Becomes the config's colour space below as well as the target for the stops; sRGB when the
    // caller gives none.
    const cg::ColorSpaceRef space = colorSpace ? colorSpace : GVSharedSRGBColorSpace();
    const QVariantList locations = dictionary.value("locations").toList();
    // A colour without a location has no place in the gradient: it is skipped like one that does not decode.
    auto locationAt = [&](qsizetype i, double *out) {
        if (i >= locations.size()) return false;
        bool ok = false;
        *out = locations[i].toDouble(&ok);
        return ok;
    };
    // The newer list wins as soon as its key is present, even if it is empty or nothing in it
    // decodes; the older one is then not consulted. Stops are appended to those already held, so
    // load into a new config.
    if (dictionary.contains("colorsV6")) {
        const QVariantList entries = dictionary.value("colorsV6").toList();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const cg::Color color = gvColorFromArchivedData(entries[i].toByteArray(), space);
            double location = 0;
            // The location is looked up by position in the stored list, not by the number of stops
            // added, so a skipped colour does not shift the rest. With three colours and two
            // locations, the third colour is dropped.
            if (color.isValid() && locationAt(i, &location)) addColor(color, location);
        }
    } else {
        const QVariantList entries = dictionary.value("colors").toList();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The older form can decode to other types, so the type is checked before use. The
            // colour is converted to the space here, whereas the newer decoder is handed the space
            // directly.
            const QVariant value = GVUnarchiveDataOfClasses(entries[i].toByteArray());
            if (value.metaType() != QMetaType::fromType<cg::Color>()) continue;
            const cg::Color color = value.value<cg::Color>().convertedTo(space);
            double location = 0;
            if (color.isValid() && locationAt(i, &location)) addColor(color, location);
        }
    }
    // Missing keys read as zero: a linear gradient, radius 0 and both points at the origin. Only a
    // missing interpolation code leaves the current value in place.
    setGradientType(dictionary.value("gradientType").toLongLong());
    // A real number: the fraction of a radius is kept.
    const double radius = dictionary.value("radius").toDouble();
    setRadius(std::isfinite(radius) ? radius : 0);
    setStartPoint(GVPointFromString(dictionary.value("startPoint").toString()));
    setEndPoint(GVPointFromString(dictionary.value("endPoint").toString()));
    if (dictionary.contains("colorInterpolation"))
        setColorInterpolation(dictionary.value("colorInterpolation").toULongLong());
    setColorSpace(space);
    return true;
}

QByteArray GVGradientConfig::archivedData() const {
    // Read back by gradientConfigWithArchivedData. The colours are archived with the colour space
    // flag off, while the pasteboard form turns it on.
    return ns::KeyedArchive::archivedDataWithRootObject(propertyListRepresentationIncludeColorSpace(false));
}

void GVGradientConfig::writeToPasteboard(QMimeData &mimeData) const {
    mimeData.setData(ns::TypeIdentifier::preferredMIMEType(kUTTypeOrviaGradient),
                     ns::PropertyList::dataWithPropertyList(propertyListRepresentationIncludeColorSpace(true),
                                                            ns::PropertyList::Format::Binary));
}

GVGradientConfigPtr GVGradientConfig::gradientConfigFromPasteboard(const QMimeData &mimeData,
                                                                   const cg::ColorSpaceRef &colorSpace) {
    const QString type = ns::TypeIdentifier::preferredMIMEType(kUTTypeOrviaGradient);
    // Null when the data holds no gradient or its root is not a dictionary. The type must be the
    // one writeToPasteboard uses, and the content is a plain property list, not a keyed archive.
    if (!mimeData.hasFormat(type)) return nullptr;
    const QVariant plist = ns::PropertyList::propertyListWithData(mimeData.data(type));
    if (plist.metaType().id() != QMetaType::QVariantMap) return nullptr;
    return gradientConfigWithDictionary(plist.toMap(), colorSpace);
}

// ---- Drawing ----

cg::ColorSpaceRef GVGradientConfig::calculatedCSWithDefault(const cg::ColorSpaceRef &defaultSpace) const {
    const cg::ColorSpaceRef own = colorSpace();
    // The gradient's own space takes precedence over the caller's default; both may be null.
    const cg::ColorSpaceRef either = own ? own : defaultSpace;
    const quint64 code = colorInterpolation();
    cg::ColorSpaceRef space;
    switch (code) {
    case 0:
        space = either ? either : cg::ColorSpace::genericRGB();
        break;
    case 1:
        // May stay null, unlike code 0, which quietly falls back to generic RGB. With no space at
        // all, code 1 ends in the logged fallback below.
        space = either;
        break;
    case 2:
        space = cg::ColorSpace::genericRGB();
        break;
    case 3:
        space = KLSharedGenericLinearRGBColorSpace();
        break;
    case 4:
        space = KLSharedExtendedLinearRGBColorSpace();
        break;
    case 5:
        space = either ? cg::ColorSpace::createExtended(either) : cg::ColorSpace::genericRGB();
        break;
    case 6:
        space = KLSharedExtendedLinearDisplayP3();
        break;
    default:
        break;
    }
    // Catches unknown codes as well as cases that found no space, so drawing goes on in generic
    // RGB instead of stopping.
    if (!space) {
        GVLog(QStringLiteral("GVGradientConfig can’t draw with %1").arg(code));
        space = cg::ColorSpace::genericRGB();
    }
    // Gradients are drawn only in three-component spaces, so a grey or CMYK document space is
    // replaced too.
    if (space->numberOfComponents() != 3) space = cg::ColorSpace::genericRGB();
    return space;
}

namespace {

// Fills the area before the first stop and past the last with the end colours. The fill is
// therefore not limited by the gradient's points; a clip has to do that.
constexpr unsigned kExtendBoth = cg::kGradientDrawsBeforeStartLocation | cg::kGradientDrawsAfterEndLocation;

} // namespace

void GVGradientConfig::drawInBounds(cg::BitmapContext &context, const QRectF &bounds, const cg::Path *path,
                                    const cg::ColorSpaceRef &colorProfile, bool shouldFlip) const {
    const cg::GradientRef gradient =
        cg::Gradient::create(calculatedCSWithDefault(colorProfile), colors(), locations());
    if (!gradient) return;
    auto place = [&](QPointF p) {
        // The flip mirrors y within the height before the offset is added. For bounds at (10, 20)
        // with height 50, the point (0, 10) lands on (10, 30), or on (10, 60) when flipped.
        if (shouldFlip) p.setY(bounds.height() - p.y());
        return p + bounds.topLeft();
    };
    // The clip below is part of the graphics state, so the save must come first and the restore
    // last, or it would affect later drawing. Without a path, only the caller's clip bounds the
    // fill.
    context.saveGState();
    if (path) path->clip(context);
    if (gradientType() != 0) {
        const QPointF centre = place(startPoint());
        // Both circles share the start point, growing from 0 to the radius, so the end point plays
        // no part in a radial gradient.
        cg::drawRadialGradient(context, *gradient, centre, 0, centre, radius(), kExtendBoth);
    } else {
        cg::drawLinearGradient(context, *gradient, place(startPoint()), place(endPoint()), kExtendBoth);
    }
    context.restoreGState();
}

void GVGradientConfig::drawInBezierPath(cg::BitmapContext &context, const cg::Path &path,
                                        const GVGraphicBase &graphic) const {
    drawInBounds(context, graphic.unrotatedBounds(), &path, graphic.documentColorSpace(), false);
}

void GVGradientConfig::drawInSwatchRect(cg::BitmapContext &context, const QRectF &rect) const {
    // A swatch ignores the stored points and radius, so a gradient shows its full range at any
    // size. Nothing is clipped here although the ends extend, so the caller must set the clip.
    const cg::GradientRef gradient =
        cg::Gradient::create(calculatedCSWithDefault(nullptr), colors(), locations());
    if (!gradient) return;
    if (gradientType() != 0)
        cg::drawRadialGradient(context, *gradient, rect.center(), 0, rect.center(), rect.width() * 0.5,
                               kExtendBoth);
    else
        cg::drawLinearGradient(context, *gradient, {1, 0}, {rect.x() + rect.width() - 2, 0}, kExtendBoth);
}

// ---- Geometry ----

void GVGradientConfig::translateStartEndEndPointsByPoint(QPointF offset) {
    // Both points move under one lock, so the direction and length between them cannot be seen
    // half changed.
    std::lock_guard lock(mutex_);
    startPoint_ += offset;
    endPoint_ += offset;
}

void GVGradientConfig::rotateAroundPoint(QPointF center, double angle) {
    std::lock_guard lock(mutex_);
    startPoint_ = GVRotatePointAroundCenterPointWithAngle(startPoint_, center, angle);
    // Radial drawing does not use the end point, so only a linear gradient turns it.
    if (gradientType_ == 0) endPoint_ = GVRotatePointAroundCenterPointWithAngle(endPoint_, center, angle);
}

void GVGradientConfig::applyTransform(const QTransform &transform, const QRectF &bounds,
                                      const QVariantMap &info) {
    std::lock_guard lock(mutex_);
    // The original points are kept because the flip and linear scale rules start from them again
    // and overwrite the mapped ones.
    const QPointF S = startPoint_, E = endPoint_;
    startPoint_ = transform.map(S);
    endPoint_ = transform.map(E);
    const bool scaled = info.contains("xScale") || info.contains("yScale");
    // A missing factor reads as 0, so a caller that scales must give both, with 1 for an unchanged
    // axis.
    const double xScale = info.value("xScale").toDouble(), yScale = info.value("yScale").toDouble();
    const bool flip = info.contains("flip");
    const QPointF origin = bounds.topLeft();
    auto flipRule = [&] {
        // The points are relative to the bounds, but a flip acts in the coordinates the bounds lie
        // in, so they are shifted out, mapped and shifted back. With the origin at x 100 and a
        // mirror x' = 300 - x, 20 goes to 120, 180 and then 80.
        startPoint_ = transform.map(S + origin) - origin;
        endPoint_ = transform.map(E + origin) - origin;
    };
    if (gradientType_ == 1) {
        if (scaled) {
            // A circle has one radius, so the larger factor decides: 2 and 3 turn radius 10 into
            // 30. This branch returns before the flip is considered, whereas a linear gradient
            // puts the flip first.
            radius_ = std::max(xScale, yScale) * radius_;
            startPoint_ = QPointF(xScale * startPoint_.x(), yScale * startPoint_.y());
            return;
        }
        // A component that did not change length (0 / 0) or was collapsed counts as unchanged.
        auto ratio = [](double now, double before) {
            const double r = now / before;
            return std::isfinite(r) ? r : 1.0;
        };
        // Without given factors, the scale is derived from how far the points moved apart on each
        // axis. If their x distance goes from 10 to 20 and y is unchanged, the ratios are 2 and 1
        // and the radius doubles.
        const double rx = ratio(startPoint_.x() - endPoint_.x(), S.x() - E.x());
        const double ry = ratio(startPoint_.y() - endPoint_.y(), S.y() - E.y());
        radius_ = std::max(rx, ry) * radius_;
        if (flip) flipRule();
    } else if (gradientType_ == 0) {
        if (flip) {
            flipRule();
        } else if (scaled) {
            // Sizes scale by the absolute factor, and a negative one swaps the two ends on that
            // axis, which reverses the direction without negative coordinates. With xScale -2, x
            // values 10 and 40 become 80 for the start and 20 for the end.
            const double ax = std::fabs(xScale), ay = std::fabs(yScale);
            const QPointF A(S.x() * ax, S.y() * ay), Z(E.x() * ax, E.y() * ay);
            startPoint_.setX(xScale < 0 ? Z.x() : A.x());
            endPoint_.setX(xScale < 0 ? A.x() : Z.x());
            startPoint_.setY(yScale < 0 ? Z.y() : A.y());
            endPoint_.setY(yScale < 0 ? A.y() : Z.y());
        }
    }
}

// ---- Other ----

void GVGradientConfig::writeCodeToString(QString &out, const QRectF &graphicBounds, const QString &name,
                                         bool flip) const {
    const std::vector<cg::Color> colors = this->colors();
    const std::vector<double> locations = this->locations();
    QString list;
    // Stops are written from last to first as colour and location pairs. A colour without a
    // location is written with 0.
    for (size_t i = colors.size(); i-- > 0;) {
        list += GVTracour::stringFromColor(colors[i].toQColor()) + QStringLiteral(", ");
        list += QString::asprintf("%0.3f", i < locations.size() ? locations[i] : 0.0) + QStringLiteral(", ");
    }
    // The Objective-C initialiser takes a variable argument list, which must end in nil.
    list += QStringLiteral("nil");
    out += QStringLiteral("NSGradient *%1Gradient = [[NSGradient alloc] initWithColorsAndLocations:%2];\n")
               .arg(name, list);
    out += QStringLiteral("[NSGraphicsContext saveGraphicsState];\n");
    // The emitted code uses the name as an existing path, so the surrounding source has to declare
    // it. The clip sits between the save and restore lines for the same reason as in drawInBounds.
    out += QStringLiteral("[%1 addClip];\n").arg(name);
    if (gradientType() != 0) {
        out += QStringLiteral("// QUON HASN'T IMPLEMENTED RADIAL GRADIENTS YET\n");
    } else {
        // The same placement as in drawInBounds, so the generated code draws where the app does.
        auto place = [&](QPointF p) {
            if (flip) p.setY(graphicBounds.height() - p.y());
            return p + graphicBounds.topLeft();
        };
        out += QStringLiteral(
                   "[%1Gradient drawFromPoint:%2 toPoint:%3 options:NSGradientDrawsBeforeStartingLocation | "
                   "NSGradientDrawsAfterEndingLocation];\n")
                   .arg(name, GVTracour::stringForNSMakePoint(place(startPoint())),
                        GVTracour::stringForNSMakePoint(place(endPoint())));
    }
    out += QStringLiteral("[NSGraphicsContext restoreGraphicsState];\n");
}

QString GVGradientConfig::description() const {
    QStringList colorTexts, locationTexts;
    for (const cg::Color &color : colors()) {
        // Colours and locations are printed as separate lists, so a difference in their lengths
        // shows up.
        QStringList numbers;
        for (double c : color.components())
            numbers << QString::number(c, 'g', 6);
        colorTexts << QStringLiteral("    (%1)").arg(numbers.join(' '));
    }
    for (double location : locations())
        locationTexts << QStringLiteral("    %1").arg(QString::number(location, 'g', 6));
    const QString colorList = QStringLiteral("(\n%1\n)").arg(colorTexts.join(",\n"));
    const QString locationList = QStringLiteral("(\n%1\n)").arg(locationTexts.join(",\n"));
    const QString self = QString::asprintf("<GVGradientConfig: %p>", static_cast<const void *>(this));
    if (gradientType() == 0)
        return QStringLiteral("%1 linear %2-%3\n%4\n%5")
            .arg(self, GVStringFromPoint(startPoint()), GVStringFromPoint(endPoint()), colorList,
                 locationList);
    return QStringLiteral("%1 radial %2 %3\n%4\n%5")
        .arg(self, GVStringFromPoint(startPoint()), QString::asprintf("%f", radius()), colorList,
             locationList);
}

// ---- Accessors ----

std::vector<cg::Color> GVGradientConfig::colors() const {
    // Returns a copy, so callers can loop over it without holding the lock while others edit.
    std::lock_guard lock(mutex_);
    return colors_;
}
void GVGradientConfig::setColors(std::vector<cg::Color> colors) {
    // Replaces the colours alone. Stops pair up by index, so a caller changing their number must
    // set the locations to match.
    std::lock_guard lock(mutex_);
    colors_ = std::move(colors);
}
std::vector<double> GVGradientConfig::locations() const {
    std::lock_guard lock(mutex_);
    return locations_;
}
void GVGradientConfig::setLocations(std::vector<double> locations) {
    std::lock_guard lock(mutex_);
    locations_ = std::move(locations);
}
QPointF GVGradientConfig::startPoint() const {
    std::lock_guard lock(mutex_);
    return startPoint_;
}
void GVGradientConfig::setStartPoint(QPointF point) {
    std::lock_guard lock(mutex_);
    startPoint_ = point;
}
void GVGradientConfig::setRelativeStartPoint(QPointF point, const GVGraphicBase *graphic) {
    // Undoes the offset drawInBounds adds: with bounds at (10, 20), the point (30, 50) is stored
    // as (20, 30). Without a graphic it is taken as already relative.
    setStartPoint(graphic ? point - graphic->unrotatedBounds().topLeft() : point);
}
void GVGradientConfig::setRelativeEndPoint(QPointF point, const GVGraphicBase *graphic) {
    setEndPoint(graphic ? point - graphic->unrotatedBounds().topLeft() : point);
}
QPointF GVGradientConfig::endPoint() const {
    std::lock_guard lock(mutex_);
    return endPoint_;
}
void GVGradientConfig::setEndPoint(QPointF point) {
    std::lock_guard lock(mutex_);
    endPoint_ = point;
}
cg::ColorSpaceRef GVGradientConfig::colorSpace() const {
    std::lock_guard lock(mutex_);
    return colorSpace_;
}
void GVGradientConfig::setColorSpace(cg::ColorSpaceRef space) {
    // Null is allowed and makes drawing use the caller's default space. The stops are not
    // converted; newConfigWithCS does that on a copy.
    std::lock_guard lock(mutex_);
    colorSpace_ = std::move(space);
}
