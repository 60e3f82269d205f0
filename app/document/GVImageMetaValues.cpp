/*
 * Prepares metadata for storage and display by working on text alone: massageValue asks
 * isListKeyPath whether a text sits under a list-valued key and splits it if so, while
 * fixExifTitle turns a key into a row title independently of both.
 */
#include "document/GVImageMetaValues.h"

#include "io/ImageProperties.h"

#include <QSet>

namespace GVImageMeta {

bool isListKeyPath(const QString &keyPath) {
    // Built on the first call and only read afterwards. An entry is the group key, a dot and the
    // entry key, matched exactly and case-sensitively.
    static const QSet<QString> paths = [] {
        const auto join = [](const QString &group, const char *key) {
            return group + QLatin1Char('.') + QLatin1String(key);
        };
        const QString iptc = io::kPropertyIPTCDictionary, exif = io::kPropertyExifDictionary;
        return QSet<QString>{join(iptc, "Byline"),
                             join(iptc, "BylineTitle"),
                             join(iptc, "Scene"),
                             join(iptc, "Writer/Editor"),
                             join(iptc, "ObjectAttributeReference"),
                             join(iptc, "Keywords"),
                             join(exif, "ComponentsConfiguration"),
                             join(exif, "SubjectArea"),
                             join(exif, "LensSpecification"),
                             join(exif, "ISOSpeedRatings"),
                             join(exif, "ExifVersion"),
                             join(io::kPropertyPNGDictionary, "Chromaticities")};
    }();
    return paths.contains(keyPath);
}

QVariant massageValue(const QVariant &value, const QString &keyPath) {
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty() || !isListKeyPath(keyPath))
        return value;
    QVariantList parts;
    // Blank parts are dropped as well: "sea, ,sky " gives "sea" and "sky", and a text of commas
    // alone gives an empty list.
    for (const QString &part : value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) parts.append(part.trimmed());
    return parts;
}

QString fixExifTitle(const QString &key) {
    QString title;
    for (const QChar c : key) {
        if (c.isUpper()) title += QLatin1Char(' ');
        title += c;
    }
    // Has to follow the loop, which has just split the word into " I S O"; the leading blank stays
    // in the title.
    title.replace(QStringLiteral("I S O"), QStringLiteral("ISO"));
    return title;
}

} // namespace GVImageMeta
