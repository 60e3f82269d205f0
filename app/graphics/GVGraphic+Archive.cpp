// The property-list form of a graphic and the registry that makes graphics from it. The stored
// "Class" names a factory registered here and nothing else: no value in a file or on the pasteboard
// chooses what is instantiated. Colour data is read only by the restricted archive readers. A value
// of the wrong kind for a key (a "Bounds" that is no string, "DrawsFill" a number, a NaN or infinite
// number) is treated as absent for that key and never stops the other keys or graphics.

#include "graphics/GVGraphic.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVLog.h"
#include "foundation/GVSimpleErrorReport.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLFileUtilities.h"
#include "layers/GVDocumentInterface.h"
#include "ns/PropertyList.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <map>

namespace {

// The writer and the loader share these constants, so changing the spelling of one makes that
// value in already stored graphics read as absent.
const QString kClass = QStringLiteral("Class");
const QString kBounds = QStringLiteral("Bounds");
const QString kRotationAngle = QStringLiteral("RotationAngle");
const QString kDrawsFill = QStringLiteral("DrawsFill");
const QString kFillColor = QStringLiteral("FillColor");
// Fill, stroke and shadow colours are each stored under two keys. The loader reads the V6 one
// second, so it wins whenever it decodes, and the plain one remains as the fallback.
const QString kFillColorV6 = QStringLiteral("FillColorV6");
const QString kStrokeColor = QStringLiteral("StrokeColor");
const QString kStrokeColorV6 = QStringLiteral("StrokeColorV6");
const QString kDrawsStroke = QStringLiteral("DrawsStroke");
const QString kStrokeLineWidth = QStringLiteral("StrokeLineWidth");
const QString kHasShadow = QStringLiteral("HasShadow");
const QString kShadowOffset = QStringLiteral("ShadowOffset");
const QString kShadowBlurRadius = QStringLiteral("ShadowBlurRadius");
const QString kShadowColor = QStringLiteral("ShadowColor");
const QString kShadowColorV6 = QStringLiteral("ShadowColorV6");
const QString kBlendMode = QStringLiteral("BlendMode");
const QString kHasCornerRadius = QStringLiteral("HasCornerRadius");
const QString kSuperellipse = QStringLiteral("SuperellipseCornerRadius");
const QString kCornerRadius = QStringLiteral("CornerRadius");
const QString kSnapToPixels = QStringLiteral("GVSnapToPixelsKey");
const QString kStrokeStyle = QStringLiteral("StrokeStyle");
const QString kCustomDash = QStringLiteral("CustomStrokeStyleDash");
const QString kCustomGap = QStringLiteral("CustomStrokeStyleGap");
const QString kAntiAlias = QStringLiteral("AntiAlias");
const QString kSubPixelAntiAlias = QStringLiteral("SubPixelAntiAlias");
const QString kLineJoin = QStringLiteral("LineJoinStyle");
const QString kLineCap = QStringLiteral("LineCapStyle");
const QString kStrokeAlign = QStringLiteral("StrokeAlignStyle");
const QString kGradientConfig = QStringLiteral("GradientConfig");
const QString kGraphicDictionary = QStringLiteral("GraphicDictionary");
const QString kJSShader = QStringLiteral("JSShader");
const QString kMetaDataID = QStringLiteral("MetaDataID");
const QString kMetaDataKeyValues = QStringLiteral("MetaDataKeyValues");

// The counterpart of yesValue, which accepts exactly this "YES". Flags written as real booleans go
// through boolValue instead.
QString yesNo(bool flag) {
    return flag ? QStringLiteral("YES") : QStringLiteral("NO");
}

// A finite number from a number or a numeric text; none for anything else.
std::optional<double> numberValue(const QVariant &value) {
    double result = 0;
    // Stays false for kinds the switch does not list, including the invalid QVariant that a map
    // returns for a missing key. This is why the loader can pass d.value(key) without asking first
    // whether the key exists.
    bool ok = false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        result = value.toBool() ? 1 : 0;
        ok = true;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        result = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        // The C locale keeps "1.50" reading the same whatever the user's decimal separator is. The
        // stroke width depends on this branch, since it is written as text.
        result = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        break;
    default:
        break;
    }
    // Texts such as "inf" and "nan" can parse successfully, so success alone is not enough.
    if (!ok || !std::isfinite(result)) return std::nullopt;
    return result;
}

// The boolean of a number or a text ("YES", "true", a non-zero number); none for other kinds.
std::optional<bool> boolValue(const QVariant &value) {
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // From here on a text always yields an answer: empty or unreadable text is false, not
        // absent, and so overrides the value the graphic had.
        if (text.isEmpty()) return false;
        const QChar c = text.at(0);
        // Only the first letter counts, so "Yes" and "true" are both true. Other texts are tried
        // as numbers: "0.5" is true, while "0" and "no" are false.
        if (c == u'Y' || c == u'y' || c == u'T' || c == u't') return true;
        if (const auto n = numberValue(value)) return *n != 0;
        return false;
    }
    if (const auto n = numberValue(value)) return *n != 0;
    return std::nullopt;
}

// "YES" exactly; a value that is not a string counts as absent.
std::optional<bool> yesValue(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QString) return std::nullopt;
    // The comparison is case-sensitive: "yes" or "1" gives false rather than none, so the loader
    // switches the flag off instead of leaving it alone.
    return value.toString() == QLatin1String("YES");
}

// The finite numbers of a text form such as "{{x, y}, {w, h}}" or "{w, h}"; none when the text
// does not hold exactly `count` of them.
std::optional<std::vector<double>> numbersOfText(const QVariant &value, int count) {
    if (value.metaType().id() != QMetaType::QString) return std::nullopt;
    // Braces and commas are not checked, only the numbers between them are collected. "{{10, 20},
    // {30, 40}}" gives 10, 20, 30, 40 and passes for a count of 4, while "{30, 40}" does not. The
    // pattern is static so that it is built once.
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    std::vector<double> numbers;
    const QString text = value.toString();
    // Checked before the scan, so an overlong text costs no matching. Four numbers at full
    // precision stay far below this length.
    if (text.size() > 512) return std::nullopt;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        bool ok = false;
        const double v = QLocale::c().toDouble(it.next().captured(), &ok);
        // A number can match the pattern and still overflow, such as 1e999. The whole text is then
        // refused, because dropping one number would shift the others into the wrong places.
        if (!ok || !std::isfinite(v)) return std::nullopt;
        numbers.push_back(v);
    }
    if (int(numbers.size()) != count) return std::nullopt;
    return numbers;
}

QString rectString(const QRectF &r) {
    // Seventeen significant digits bring a double back exactly. The 'g' format may produce an
    // exponent, as in 1e-07, which the pattern in numbersOfText accepts.
    const auto n = [](double v) { return QString::number(v, 'g', 17); };
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}

QString sizeString(QSizeF s) {
    const auto n = [](double v) { return QString::number(v, 'g', 17); };
    return QStringLiteral("{%1, %2}").arg(n(s.width()), n(s.height()));
}

// A colour from the platform archiver's data (old or keyed form, or our colour archive).
std::optional<cg::Color> archivedColor(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QByteArray) return std::nullopt;
    // The list of permitted types holds the colour alone. The type is tested again below because a
    // failed decode also comes back as a QVariant, and value() on another type would quietly give
    // a default colour.
    const QVariant decoded =
        GVUnarchiveDataOfClasses(value.toByteArray(), {QMetaType::fromType<cg::Color>()});
    if (decoded.metaType() != QMetaType::fromType<cg::Color>()) return std::nullopt;
    const cg::Color color = decoded.value<cg::Color>();
    if (!color.isValid()) return std::nullopt;
    return color;
}

std::optional<cg::Color> v6Color(const QVariant &value, const cg::ColorSpaceRef &space) {
    if (value.metaType().id() != QMetaType::QByteArray) return std::nullopt;
    // The target space goes to the decoder itself, so callers do not convert the result afterwards
    // as they do for archivedColor.
    const cg::Color color = gvColorFromArchivedData(value.toByteArray(), space);
    if (!color.isValid()) return std::nullopt;
    return color;
}

std::map<QString, GVGraphicFactory> &registry() {
    // A function-local static is built on first use, so a registration that runs during the static
    // initialisation of another source file still finds a constructed map.
    static std::map<QString, GVGraphicFactory> factories;
    return factories;
}

} // namespace

std::optional<double> GVArchiveNumber(const QVariant &value) {
    return numberValue(value);
}

std::optional<QPointF> GVArchivePoint(const QVariant &value) {
    // "{3, 4}" becomes the point (3, 4). Text with fewer or more than two numbers gives none, so a
    // rectangle's text is never taken for a point.
    const auto n = numbersOfText(value, 2);
    if (!n) return std::nullopt;
    return QPointF((*n)[0], (*n)[1]);
}

QString GVArchivePointString(QPointF p) {
    return QStringLiteral("{%1, %2}").arg(QString::number(p.x(), 'g', 17), QString::number(p.y(), 'g', 17));
}

void GVRegisterGraphicClass(const QString &storedName, GVGraphicFactory factory) {
    // Registering a name again replaces its earlier factory.
    registry()[storedName] = std::move(factory);
}

GVGraphicFactory GVGraphicFactoryForStoredName(const QString &storedName) {
    const auto it = registry().find(storedName);
    // An unknown name gives an empty std::function, which throws when called, so callers must test
    // the result first. The lookup uses find because operator[] would add an empty entry for each
    // unknown name.
    return it == registry().end() ? GVGraphicFactory() : it->second;
}

QStringList GVRegisteredGraphicClassNames() {
    QStringList names;
    // The map is ordered, so the names come out sorted and not in order of registration.
    for (const auto &entry : registry())
        names << entry.first;
    return names;
}

QVariantMap GVGraphic::propertyListRepresentation() const {
    QVariantMap d;
    d.insert(kClass, className());
    d.insert(kBounds, rectString(bounds()));
    // Narrowing to float keeps about seven significant digits, so 0.1 is stored as roughly
    // 0.100000001. The value is widened again because the list holds doubles.
    d.insert(kRotationAngle, double(float(angle_)));
    d.insert(kDrawsFill, yesNo(drawsFill()));
    d.insert(kFillColor, GVArchiveObject(QVariant::fromValue(fillColor())));
    d.insert(kFillColorV6, gvArchiveDataShouldIncludeColorSpace(fillColor(), false));
    d.insert(kStrokeColor, GVArchiveObject(QVariant::fromValue(strokeColor())));
    d.insert(kStrokeColorV6, gvArchiveDataShouldIncludeColorSpace(strokeColor(), false));
    d.insert(kDrawsStroke, yesNo(drawsStroke()));
    // Text with two decimals: 1.256 is stored as "1.26", and 0.004 as "0.00", which loads as a
    // width of zero.
    d.insert(kStrokeLineWidth, QString::asprintf("%.2f", strokeWidth()));
    d.insert(kHasShadow, yesNo(hasShadow_));
    d.insert(kShadowOffset, sizeString(shadowOffset()));
    d.insert(kShadowBlurRadius, double(float(shadowBlurRadius_)));
    // The offset and blur are stored even for a shadow that is switched off, but its colour is
    // not, so switching a shadow off and saving loses the colour.
    if (hasShadow_ && shadowColor_) {
        d.insert(kShadowColor, GVArchiveObject(QVariant::fromValue(*shadowColor_)));
        d.insert(kShadowColorV6, gvArchiveDataShouldIncludeColorSpace(*shadowColor_, false));
    }
    d.insert(kBlendMode, qint64(blendMode_));
    // A real boolean, not "YES" or "NO". The loader must read it with boolValue, since yesValue
    // would treat it as absent.
    d.insert(kHasCornerRadius, hasCornerRadius_);
    d.insert(kSuperellipse, useSuperellipse_);
    d.insert(kCornerRadius, double(float(cornerRadius_)));
    d.insert(kSnapToPixels, snapToPixel_);
    d.insert(kStrokeStyle, qint64(strokeStyle_));
    d.insert(kCustomDash, double(float(customDash_)));
    d.insert(kCustomGap, double(float(customGap_)));
    d.insert(kAntiAlias, antiAlias_);
    d.insert(kSubPixelAntiAlias, subPixelAntiAlias_);
    d.insert(kLineJoin, qint64(lineJoinStyle_));
    d.insert(kLineCap, qint64(lineCapStyle_));
    d.insert(kStrokeAlign, qint64(strokeAlignStyle_));
    // The entries from here on are written only when they hold something. Leaving one out makes
    // the loader keep what the graphic already has.
    if (gradientConfig_)
        d.insert(kGradientConfig, gradientConfig_->propertyListRepresentationIncludeColorSpace(false));
    if (!graphicDictionary_.isEmpty()) d.insert(kGraphicDictionary, graphicDictionary_);
    if (!shader_.isEmpty()) d.insert(kJSShader, shader_);
    if (!metadataIdentifier_.isEmpty()) d.insert(kMetaDataID, metadataIdentifier_);
    if (!metadata_.empty()) {
        // A list of one-entry dictionaries keeps the order of the metadata. A single QVariantMap
        // would sort the entries by key.
        QVariantList list;
        for (const auto &entry : metadata_)
            list << QVariantMap{{entry.first, entry.second}};
        d.insert(kMetaDataKeyValues, list);
    }
    return d;
}

// Applies the stored values one key at a time. Most absent keys leave the graphic's present value
// alone, but the fill and stroke colours are reset first. The order matters where one key
// qualifies another: V6 after plain colour, DrawsStroke after the width, CornerRadius after its
// flag. This base version reports no errors and answers true; an override may refuse.
bool GVGraphic::loadPropertyListRepresentation(const QVariantMap &d,
                                               const std::shared_ptr<GVDocumentInterface> &document,
                                               ns::Error *) {
    // Cleared again just before the return. An early return added in between would have to clear
    // it too, or the graphic would stay marked as loading.
    isLoadingPropList_ = true;
    // Colours and gradients are read into the colour space of the document they are loaded into.
    const cg::ColorSpaceRef space = document ? document->colorSpace() : nullptr;
    const auto inDocumentSpace = [&space](std::optional<cg::Color> color) {
        if (color && space) {
            const cg::Color converted = color->convertedTo(space);
            // When the conversion fails, the colour is kept in its own space instead of being
            // lost.
            if (converted.isValid()) color = converted;
        }
        return color;
    };
    const auto has = [&](const QString &key) { return d.contains(key); };

    if (const auto n = numbersOfText(d.value(kBounds), 4))
        setBounds(QRectF((*n)[0], (*n)[1], (*n)[2], (*n)[3]));
    if (const auto a = numberValue(d.value(kRotationAngle))) setAngle(*a);
    // Set unconditionally: a missing or unreadable plain colour passes none to the setter, and the
    // V6 colour then replaces it if it decodes.
    setFillColor(inDocumentSpace(archivedColor(d.value(kFillColor))));
    if (const auto c = v6Color(d.value(kFillColorV6), space)) setFillColor(*c);
    if (const auto f = yesValue(d.value(kDrawsFill))) setDrawsFill(*f);
    setStrokeColor(inDocumentSpace(archivedColor(d.value(kStrokeColor))));
    if (const auto c = v6Color(d.value(kStrokeColorV6), space)) setStrokeColor(*c);
    if (const auto w = numberValue(d.value(kStrokeLineWidth))) {
        setStrokeWidth(*w);
        // A positive width turns the stroke on for graphics stored without DrawsStroke. When that
        // key is present it is applied next and decides: "2.00" with "NO" ends without a stroke.
        if (storedStrokeWidth() > 0) drawsStroke_ = true;
    }
    if (const auto s = yesValue(d.value(kDrawsStroke))) setDrawsStroke(*s);
    if (const auto s = yesValue(d.value(kHasShadow))) setHasShadow(*s);
    if (const auto n = numbersOfText(d.value(kShadowOffset), 2)) setShadowOffset(QSizeF((*n)[0], (*n)[1]));
    if (const auto b = numberValue(d.value(kShadowBlurRadius))) setShadowBlurRadius(*b);
    if (has(kShadowColor))
        if (const auto c = archivedColor(d.value(kShadowColor))) setShadowColor(*c);
    if (const auto c = v6Color(d.value(kShadowColorV6), nullptr)) setShadowColor(*c);
    if (const auto m = numberValue(d.value(kBlendMode))) {
        // Blend modes are small numbers; anything outside the platform's range draws normally.
        setBlendMode(*m >= 0 && *m <= 64 ? int(*m) : 0);
    }
    if (const auto b = boolValue(d.value(kHasCornerRadius))) setHasCornerRadius(*b);
    if (const auto b = boolValue(d.value(kSuperellipse))) setUseSuperellipseCornerRadius(*b);
    // Tests the field just loaded, so the flag must be read first. A stored radius is ignored when
    // the flag is off.
    if (hasCornerRadius_)
        if (const auto r = numberValue(d.value(kCornerRadius))) setCornerRadius(*r);
    if (const auto b = boolValue(d.value(kSnapToPixels))) setSnapToPixels(*b);
    // The range is tested on the double, before the cast, because converting a double that does
    // not fit an int is undefined. 2.9 becomes 2, whereas 3.5 is out of range and becomes 0. The
    // join, cap and alignment styles follow the same pattern.
    if (const auto s = numberValue(d.value(kStrokeStyle))) setStrokeStyle(*s >= 0 && *s <= 3 ? int(*s) : 0);
    if (const auto v = numberValue(d.value(kCustomDash))) setCustomStrokeStyleDash(*v);
    if (const auto v = numberValue(d.value(kCustomGap))) setCustomStrokeStyleGap(*v);
    if (d.value(kGradientConfig).metaType().id() == QMetaType::QVariantMap)
        if (auto g = GVGradientConfig::gradientConfigWithDictionary(d.value(kGradientConfig).toMap(), space))
            setGradientConfig(g);
    if (d.value(kGraphicDictionary).metaType().id() == QMetaType::QVariantMap)
        graphicDictionary_ = d.value(kGraphicDictionary).toMap();
    if (d.value(kJSShader).metaType().id() == QMetaType::QString) setShader(d.value(kJSShader).toString());
    if (const auto b = boolValue(d.value(kAntiAlias))) setShouldAntiAlias(*b);
    if (const auto b = boolValue(d.value(kSubPixelAntiAlias))) setShouldSubPixelAntiAlias(*b);
    if (const auto v = numberValue(d.value(kLineJoin))) setLineJoinStyle(*v >= 0 && *v <= 2 ? int(*v) : 0);
    if (const auto v = numberValue(d.value(kLineCap))) setLineCapStyle(*v >= 0 && *v <= 2 ? int(*v) : 0);
    if (const auto v = numberValue(d.value(kStrokeAlign)))
        setStrokeAlignStyle(*v >= 0 && *v <= 2 ? int(*v) : 0);
    if (d.value(kMetaDataID).metaType().id() == QMetaType::QString)
        setMetadataIdentifier(d.value(kMetaDataID).toString());
    if (d.value(kMetaDataKeyValues).metaType().id() == QMetaType::QVariantList) {
        // Straight into the list (no undo, no notification); a later entry of a key replaces the
        // earlier one in place, so the keys stay unique and in order.
        QHash<QString, size_t> index;
        // Entries the graphic already holds are indexed as well, so the stored list merges into
        // them. Loading a=1, b=2, a=3 into an empty list leaves a=3, b=2.
        for (size_t i = 0; i < metadata_.size(); ++i)
            index.insert(metadata_[i].first, i);
        for (const QVariant &item : d.value(kMetaDataKeyValues).toList()) {
            if (item.metaType().id() != QMetaType::QVariantMap) continue;
            const QVariantMap entry = item.toMap();
            // firstKey() and first() must not be called on an empty map. Only the first key of an
            // entry is used, matching the single pair the writer puts in each.
            if (entry.isEmpty()) continue;
            const QString key = entry.firstKey();
            const auto found = index.constFind(key);
            if (found != index.constEnd()) {
                metadata_[*found].second = entry.first();
            } else {
                // The size before the append is the position the new entry will take, so the index
                // has to be updated first.
                index.insert(key, metadata_.size());
                metadata_.emplace_back(key, entry.first());
            }
        }
    }
    isLoadingPropList_ = false;
    return true;
}

GVGraphicPtr GVGraphic::graphicWithPropertyListRepresentation(
    const QVariantMap &dictionary, const std::shared_ptr<GVDocumentInterface> &document, ns::Error *error) {
    if (dictionary.isEmpty()) {
        GVLog(QStringLiteral("graphicWithPropertyListRepresentation: missing dictionary"));
        return nullptr;
    }
    const QVariant name = dictionary.value(kClass);
    if (name.metaType().id() != QMetaType::QString) {
        GVLog(QStringLiteral("graphicWithPropertyListRepresentation: missing class name"));
        return nullptr;
    }
    const GVGraphicFactory factory = GVGraphicFactoryForStoredName(name.toString());
    // An unknown class gives null without a log line, unlike the two malformed cases above.
    if (!factory) return nullptr;
    GVGraphicPtr graphic = factory();
    // The load call is virtual, so a class can refuse to be restored by answering false, as
    // GVFreehandBezierShape does. The half-made graphic is then dropped.
    if (!graphic || !graphic->loadPropertyListRepresentation(dictionary, document, error)) return nullptr;
    return graphic;
}

void GVGraphic::ovv1to2Upgrade(GVGraphicLayer *) {
    const auto doc = document();
    const double canvasHeight = doc ? doc->canvasBounds().height() : 0;
    QRectF b = bounds_;
    // Mirrors the box vertically within the canvas, keeping its size: with a height of 100, a box
    // at y 10 and 20 high moves to 100 - 30 = 70. A second run would move it back to 10, so this
    // must be applied once per graphic.
    b.moveTop(canvasHeight - (b.y() + b.height()));
    setCommittedBoundsDirectly(b);
    resetRotatedBoundsCache();
}

void GVGraphicReportFailedPListCreation(const std::shared_ptr<GVDocumentInterface> &,
                                        const QVariantMap &dictionary, const QString &context) {
    const QString prefix = context.isEmpty() ? QString() : QStringLiteral("(%1) ").arg(context);
    ns::Error error;
    const QByteArray xml =
        ns::PropertyList::dataWithPropertyList(dictionary, ns::PropertyList::Format::XML, &error);
    // Empty XML means the serialisation failed, and the report then carries that error in place of
    // the dictionary.
    const QString text =
        xml.isEmpty() ? QStringLiteral("plist serialization failed: %1").arg(error.localizedDescription())
                      : QString::fromUtf8(xml);
    GVReportSimpleError(
        QStringLiteral("Unable to create graphic from property list: %1%2").arg(prefix, text));
}
