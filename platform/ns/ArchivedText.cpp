/*
 * Turns an archived string with its encoded runs into an AttributedString.
 * attributedStringFromArchive() takes one of two paths: a single dictionary covers the whole
 * string, or a list of dictionaries serves as a table that the run table points into with pairs of
 * length and index. Both send each dictionary through converted(), which maps its values one at a
 * time with convertedValue() and leaves out those that come back invalid.
 */
#include "ns/ArchivedText.h"

#include "ns/Font.h"
#include "ns/LayoutManager.h"
#include "ns/ParagraphStyle.h"

#include <QColor>

namespace ns {

namespace {

QVariant convertedValue(const QString &key, const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<ArchivedFont>()) {
        const ArchivedFont f = value.value<ArchivedFont>();
        // A size of zero or less becomes 12, and a name that gives a null font falls back to the
        // default text font at the same size, so the attribute is kept.
        Font font = Font::fontWithName(f.name, f.size > 0 ? f.size : 12.0);
        if (font.isNull()) font = defaultTextFont().fontWithSize(f.size > 0 ? f.size : 12.0);
        return QVariant::fromValue(font);
    }
    if (value.metaType() == QMetaType::fromType<ArchivedColor>()) {
        const ArchivedColor c = value.value<ArchivedColor>();
        const auto &v = c.components;
        if (c.model == ArchivedColor::Model::RGB && v.size() >= 3)
            return QColor::fromRgbF(float(v[0]), float(v[1]), float(v[2]), float(v.size() >= 4 ? v[3] : 1.0));
        if (c.model == ArchivedColor::Model::White && !v.empty())
            return QColor::fromRgbF(float(v[0]), float(v[0]), float(v[0]), float(v.size() >= 2 ? v[1] : 1.0));
        // An invalid value makes converted() drop the attribute, so a colour with an unhandled
        // model or too few components (RGB with two, say) is left out.
        return {};
    }
    if (key == ParagraphStyleAttributeName && value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap m = value.toMap();
        ParagraphStyle s;
        const int alignment = m.value("NSAlignment", 4).toInt();
        if (alignment >= 0 && alignment <= 4) s.alignment = TextAlignment(alignment);
        s.minimumLineHeight = m.value("NSMinLineHeight").toDouble();
        s.maximumLineHeight = m.value("NSMaxLineHeight").toDouble();
        s.lineSpacing = m.value("NSLineSpacing").toDouble();
        s.paragraphSpacing = m.value("NSParagraphSpacing").toDouble();
        s.paragraphSpacingBefore = m.value("NSParagraphSpacingBefore").toDouble();
        s.headIndent = m.value("NSHeadIndent").toDouble();
        s.firstLineHeadIndent = m.value("NSFirstLineHeadIndent").toDouble();
        s.tailIndent = m.value("NSTailIndent").toDouble();
        s.lineHeightMultiple = m.value("NSLineHeightMultiple").toDouble();
        return QVariant::fromValue(s);
    }
    return value;
}

AttributeDictionary converted(const QVariantMap &archived) {
    AttributeDictionary a;
    for (auto it = archived.begin(); it != archived.end(); ++it) {
        const QVariant v = convertedValue(it.key(), it.value());
        if (v.isValid()) a.insert(it.key(), v);
    }
    return a;
}

bool readVarint(const QByteArray &data, qsizetype &at, quint64 &value) {
    value = 0;
    // Seven bits a byte, lowest group first, the high bit meaning that more follow: 0xAC 0x02
    // gives 0x2C + (2 << 7) = 300. At most nine bytes are read, so the value stays below 2^63.
    for (int shift = 0; shift < 63; shift += 7) {
        if (at >= data.size()) return false;
        const quint8 byte = quint8(data[at++]);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

} // namespace

std::optional<AttributedString> attributedStringFromArchive(const ArchivedAttributedString &archived) {
    const QString &s = archived.string;
    if (archived.attributes.metaType().id() == QMetaType::QVariantMap || !archived.attributes.isValid())
        return AttributedString(s, converted(archived.attributes.toMap()));
    const QVariantList dictionaries = archived.attributes.toList();
    std::vector<AttributeDictionary> table;
    for (const QVariant &d : dictionaries)
        table.push_back(converted(d.toMap()));
    MutableAttributedString out;
    qsizetype at = 0, covered = 0;
    while (at < archived.runTable.size()) {
        quint64 length = 0, index = 0;
        if (!readVarint(archived.runTable, at, length) || !readVarint(archived.runTable, at, index))
            return std::nullopt;
        // covered never passes s.size(), so the subtraction can't go negative, and comparing
        // before the casts below keeps length within the characters left.
        if (index >= table.size() || length > quint64(s.size() - covered)) return std::nullopt;
        out.appendAttributedString(AttributedString(s.mid(covered, qsizetype(length)), table[index]));
        covered += qsizetype(length);
    }
    if (covered != s.size()) return std::nullopt;
    return AttributedString(out);
}

} // namespace ns
