#pragma once

#include "ns/ObjectRuntime.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace ns {

// The attributes of a run of characters: names (the platform's own strings below) to values. Values
// of unknown names are carried unchanged.
using AttributeDictionary = QVariantMap;

// Attribute names and the value each holds.
inline const QString FontAttributeName = QStringLiteral("NSFont");                       // ns::Font
inline const QString ForegroundColorAttributeName = QStringLiteral("NSColor");           // QColor
inline const QString BackgroundColorAttributeName = QStringLiteral("NSBackgroundColor"); // QColor
inline const QString ParagraphStyleAttributeName = QStringLiteral("NSParagraphStyle");   // ns::ParagraphStyle
inline const QString KernAttributeName = QStringLiteral("NSKern");                       // double, points
inline const QString BaselineOffsetAttributeName = QStringLiteral("NSBaselineOffset");   // double, points, up
inline const QString UnderlineStyleAttributeName =
    QStringLiteral("NSUnderline"); // int (1 single, 2 thick, 9 double)
inline const QString StrikethroughStyleAttributeName =
    QStringLiteral("NSStrikethrough"); // int (1 single, 2 thick, 9 double)
inline const QString StrokeColorAttributeName = QStringLiteral("NSStrokeColor"); // QColor
inline const QString StrokeWidthAttributeName = QStringLiteral("NSStrokeWidth"); // double, % of the font size

// A text range in UTF-16 code units.
inline qsizetype rangeEnd(const Range &range) {
    return qsizetype(range.location + range.length);
}
inline Range makeRange(qsizetype location, qsizetype length) {
    return Range{quint64(location), quint64(length)};
}

// UTF-16 text with attribute runs. Copies share their data until one is changed (copy on write), so a
// copy is a cheap immutable snapshot that another thread may read while the original is edited.
class AttributedString {
public:
    struct Run {
        qsizetype length = 0;
        AttributeDictionary attributes;
        bool operator==(const Run &) const = default;
    };

    AttributedString();
    explicit AttributedString(const QString &string, const AttributeDictionary &attributes = {});
    virtual ~AttributedString();
    AttributedString(const AttributedString &other);
    AttributedString &operator=(const AttributedString &other);

    const QString &string() const;
    qsizetype length() const;
    bool isEmpty() const { return length() == 0; }

    // The attributes of the character at `index` (empty past the end); `effectiveRange` gets the run
    // holding it (adjacent runs with equal attributes are one run).
    AttributeDictionary attributesAtIndex(qsizetype index, Range *effectiveRange = nullptr) const;
    // One attribute at `index` (invalid when absent); `effectiveRange` gets the longest range around
    // `index` over which the attribute has this value.
    QVariant attribute(const QString &name, qsizetype index, Range *effectiveRange = nullptr) const;
    template <class T> T attributeValue(const QString &name, qsizetype index, const T &fallback = T()) const {
        const QVariant v = attribute(name, index);
        return v.canConvert<T>() && v.isValid() ? v.value<T>() : fallback;
    }

    // The runs in order; their lengths add up to length().
    const std::vector<Run> &runs() const;

    AttributedString attributedSubstringFromRange(Range range) const;

    // Calls the block for each stretch of `range` over which the attribute (or all attributes) keeps
    // one value, in order; setting *stop ends the walk.
    void enumerateAttribute(const QString &name, Range range,
                            const std::function<void(const QVariant &, Range, bool *stop)> &block) const;
    void enumerateAttributes(
        Range range, const std::function<void(const AttributeDictionary &, Range, bool *stop)> &block) const;

    // Same characters and the same attributes over every character.
    bool isEqualToAttributedString(const AttributedString &other) const;
    bool operator==(const AttributedString &other) const { return isEqualToAttributedString(other); }
    bool operator!=(const AttributedString &other) const { return !isEqualToAttributedString(other); }

    // An independent copy of the characters and attributes (never a text storage's observers).
    AttributedString copy() const { return AttributedString(*this); }

    struct Data;

protected:
    std::shared_ptr<Data> d_;
    Data &mutableData();
};

// The platform's edit mask of a text storage.
enum TextStorageEditActions : unsigned { TextStorageEditedAttributes = 1, TextStorageEditedCharacters = 2 };

// An attributed string that can change. Every change goes through the two primitives, which report
// the edit to edited() so that a text storage hears each one.
class MutableAttributedString : public AttributedString {
public:
    MutableAttributedString() = default;
    explicit MutableAttributedString(const QString &string, const AttributeDictionary &attributes = {})
        : AttributedString(string, attributes) {}
    explicit MutableAttributedString(const AttributedString &other) : AttributedString(other) {}

    // Characters of a plain string take the attributes of the first replaced character, or of the one
    // before the range when it replaces nothing at the end (none in an empty text).
    void replaceCharactersInRange(Range range, const QString &string);
    void replaceCharactersInRange(Range range, const AttributedString &string);
    void setAttributes(const AttributeDictionary &attributes, Range range);

    void addAttribute(const QString &name, const QVariant &value, Range range);
    void addAttributes(const AttributeDictionary &attributes, Range range);
    void removeAttribute(const QString &name, Range range);
    void appendAttributedString(const AttributedString &string);
    void insertAttributedString(const AttributedString &string, qsizetype location);
    void deleteCharactersInRange(Range range);
    void setAttributedString(const AttributedString &string);
    void setString(const QString &string);
    // Changes the attributes of every run in the range through the function (run boundaries inside
    // the range are kept).
    void updateAttributes(Range range, const std::function<void(AttributeDictionary &)> &change);

    virtual void beginEditing() {}
    virtual void endEditing() {}

protected:
    // After each change: what changed, the range it now covers and the change in length.
    virtual void edited(unsigned /*mask*/, Range /*newRange*/, qsizetype /*changeInLength*/) {}
    // Out-of-range arguments are clamped to the text: a range never reaches past the end.
    Range clamped(Range range) const;
};

} // namespace ns

Q_DECLARE_METATYPE(ns::AttributedString)
