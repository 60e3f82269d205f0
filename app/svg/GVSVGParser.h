#pragma once

#include "ns/Error.h"
#include "svg/GVCSSParser.h"
#include "svg/GVSVGCircle.h"
#include "svg/GVSVGDocument.h"
#include "svg/GVSVGEllipse.h"
#include "svg/GVSVGFilter.h"
#include "svg/GVSVGImage.h"
#include "svg/GVSVGLine.h"
#include "svg/GVSVGLinearGradient.h"
#include "svg/GVSVGPathPath.h"
#include "svg/GVSVGPolygon.h"
#include "svg/GVSVGPolyline.h"
#include "svg/GVSVGRadialGradient.h"
#include "svg/GVSVGRect.h"
#include "svg/GVSVGText.h"
#include "svg/GVXCSSParser.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QUrl>
#include <QVariant>
#include <variant>

// The attributes of one element as the XML parser delivers them: names exactly as written, prefixes
// kept ("xlink:href", "xml:space").
using GVSVGAttributes = QMap<QString, QString>;

// Error domain of the reader's own refusals; malformed XML comes in "NSXMLParserErrorDomain".
inline const QString GVSVGParserErrorDomain = QStringLiteral("GVSVGParserErrorDomain");
enum class GVSVGParserError : int {
    TooManyElements = 1,      // the tree (copies of use elements included) would pass the element limit
    NestingTooDeep = 2,       // groups nested deeper than the nesting limit
    TooMuchCopiedContent = 3, // use elements would copy more path elements than the copy limit
    NumberOutOfRange = 4,     // a number beyond the single-precision range (or not finite) in an attribute
};

// An image pattern as read: the image that replaces a rect filled with it.
struct GVSVGPatternRecord {
    QString patternContentUnits;
    bool hasPatternContentUnits = false;
    QString useHref;
    std::optional<QTransform> useTransform;
    QString directHref;
    std::optional<double> directWidth, directHeight;
};
using GVSVGPatternRecordRef = std::shared_ptr<GVSVGPatternRecord>;

// What the identifier table holds: an element, a gradient, a filter or a pattern record.
using GVSVGDefinition =
    std::variant<GVSVGElementRef, GVSVGGradientRef, GVSVGFilterRef, GVSVGPatternRecordRef>;

// Reads SVG text in one forward pass (Qt's stream reader, namespace processing off, CDATA sections
// dropped, no DTD or external entity loaded) and builds the element tree under a GVSVGDocument.
// Unknown elements and attributes are never errors. The tree is bounded: at most
// `kMaximumElementCount` elements (use copies included), `kMaximumGroupDepth` levels of groups and
// `kMaximumCopiedContentSize` path elements copied by use elements; data that would pass any of them
// ends the parse with an error and keeps nothing. Numbers are read in the
// C locale. One parser per parse, on one thread.
class GVSVGParser {
public:
    static constexpr qsizetype kMaximumElementCount = 1000000;
    static constexpr int kMaximumGroupDepth = 512;
    // Path elements (and text paths) that use elements may copy in all: a copied path is parsed
    // again, so a small path used through nested uses would otherwise multiply without bound.
    static constexpr qsizetype kMaximumCopiedContentSize = 2000000;

    GVSVGParser();

    // The document of the data, or null with the error.
    static GVSVGDocumentRef parseData(const QByteArray &data, ns::Error *error = nullptr);
    // Reads the whole file; null with the read error when that fails.
    static GVSVGDocumentRef parseURL(const QUrl &url, ns::Error *error = nullptr);
    GVSVGDocumentRef parse(const QByteArray &data, ns::Error *error = nullptr);

    // The reader's own path-data scanner (not the shared path-data coder): implicit repetition, arcs
    // as cubics; null for empty text or text that draws nothing.
    static KLBezierPathRef bezierPathFromDAttribute(const QString &text);

    // ---- Group stack ----
    GVSVGGroupRef currentGroup() const { return groupStack_.last(); }
    void pushGroup(const GVSVGGroupRef &group);
    void popGroup();

    // ---- Attribute resolution, styles and transforms ----
    GVSVGAttributes resolvedAttributesForElement(const GVSVGAttributes &attributes,
                                                 const QString &tagName = QString()) const;
    static void expandFontShorthand(const QString &font, GVSVGAttributes &into);
    void applyStylesToElement(GVSVGElement &element, const GVSVGAttributes &attributes);
    void resolveGradientReference(const QString &value, GVSVGElement &element, bool isFill);
    void resolvePendingGradientReferences();
    // A length in pixels: the leading number times the unit's factor (cm, mm, pt, px, in; "%" and
    // unknown units give the bare number); 0 when absent.
    static double floatValue(const std::optional<QString> &text);
    // The decimal number at the start of the text as a 32-bit float; 0 when there is none.
    static float leadingNumber(const QString &text);
    static double leadingNumberAsDouble(const QString &text);
    // The colour of a fill or stroke value other than "none" and url(), "currentColor" included.
    static cg::Color paintColor(const QString &paint, const GVSVGAttributes &resolved);
    static std::optional<QList<QPointF>> parsePointsString(const QString &text);
    static std::optional<QTransform> parseTransformAttribute(const QString &text,
                                                             QList<GVSVGTransformEntry> *entries = nullptr);

    // ---- Style sheets ----
    void parseCSSFromAccumulatedText();

    // ---- Gradients, patterns and filters ----
    static std::optional<QString> patternIdFromFillString(const QString &fill);

    // ---- State, for tests ----
    const QList<GVCSSRule> &cssRules() const { return cssRules_; }
    const QHash<QString, GVSVGDefinition> &defs() const { return defs_; }

private:
    void startElement(const QString &name, const GVSVGAttributes &attributes);
    void endElement(const QString &name);

    void handleSVGElement(const GVSVGAttributes &attributes);
    void handleGroupElement(const GVSVGAttributes &attributes);
    void handleSymbolElement(const GVSVGAttributes &attributes);
    void handleShapeElement(const QString &name, const GVSVGAttributes &attributes);
    GVSVGElementRef createShapeElement(const QString &name, const GVSVGAttributes &attributes);
    void handleUseElement(const GVSVGAttributes &attributes);
    void resolveUseElement(const GVSVGAttributes &attributes, const GVSVGDefinition &referenced,
                           const GVSVGGroupRef &parentGroup);
    void resolvePendingUseElements();
    void copyInheritableAttributes(const GVSVGAttributes &resolved, GVSVGGroup &group);

    void handleLinearGradientStart(const GVSVGAttributes &attributes);
    void handleRadialGradientStart(const GVSVGAttributes &attributes);
    void takeOverCommonGradientAttributes(const GVSVGAttributes &attributes, GVSVGGradient &gradient);
    void handleGradientStop(const GVSVGAttributes &attributes);
    void finalizeCurrentGradient();
    void handlePatternStart(const GVSVGAttributes &attributes);
    void handlePatternChildUse(const GVSVGAttributes &attributes);
    void handlePatternChildImage(const GVSVGAttributes &attributes);
    void resolvePendingPatternFills();
    void handleFilterStart(const GVSVGAttributes &attributes);
    void handleFilterEnd();
    void handleFilterPrimitive(const QString &name, const GVSVGAttributes &attributes);

    void handleTextStart(const GVSVGAttributes &attributes);
    void handleTextEnd();
    void handleTSpanStart(const GVSVGAttributes &attributes);
    void handleTSpanEnd();
    void handleTextPathStart(const GVSVGAttributes &attributes);
    void handleTextPathEnd();
    void flushLooseTextAsSpan();
    static QString collapseWhitespace(const QString &text);

    // The limits: counts a new element (or a copied subtree) and checks the depth of a group; on a
    // breach records the error that ends the parse.
    bool admitElements(qsizetype count);
    bool admitDepth(int depth);
    bool admitCopiedContent(qsizetype size);
    void registerDefinition(const QString &identifier, const GVSVGDefinition &definition);
    template <class T> std::shared_ptr<T> definitionOfType(const QString &identifier) const;

    GVSVGDocumentRef document_;
    QList<GVSVGGroupRef> groupStack_;
    QHash<QString, GVSVGDefinition> defs_;
    QList<GVCSSRule> cssRules_;
    bool hasCSSRules_ = false;
    QString currentTextContent_;
    bool isInDefs_ = false;
    int symbolDepth_ = 0; // open symbol elements: their content is kept (not drawn) for use elements
    bool isInStyle_ = false;
    // What a use of a symbol needs beyond its content: the viewBox (empty when none), the alignment
    // ("preserveAspectRatio") and the symbol's own size, by the symbol group.
    struct SymbolViewport {
        QRectF viewBox;
        QString preserveAspectRatio;
        std::optional<QString> width, height;
    };
    QHash<const GVSVGElement *, SymbolViewport> symbols_;
    std::shared_ptr<GVSVGText> currentTextElement_;
    std::optional<GVSVGTSpan> currentTSpan_;
    GVSVGTextPathRef currentTextPath_;
    GVSVGGradientRef currentGradient_;
    QList<GVSVGGradientStop> currentGradientStops_;
    GVSVGFilterRef currentFilter_;
    qsizetype currentMergeIndex_ = -1; // index of the open merge primitive in the open filter
    GVSVGPatternRecordRef currentPattern_;
    struct PendingUse {
        GVSVGAttributes attrs;
        GVSVGGroupRef parentGroup;
    };
    QList<PendingUse> pendingUseElements_;
    struct PendingGradient {
        QString id;
        GVSVGElementRef element;
        bool isFill = true;
    };
    QList<PendingGradient> pendingGradientReferences_;
    struct PendingPattern {
        std::shared_ptr<GVSVGRect> rect;
        GVSVGGroupRef parentGroup;
        QString patternId;
    };
    QList<PendingPattern> pendingPatternFills_;
    qsizetype elementCount_ = 0;
    qsizetype copiedContentSize_ = 0;
    std::optional<ns::Error> limitError_;
};
