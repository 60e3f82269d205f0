/*
 * Finds the drawing's size by scanning text, with no XML parser. parseSVGDimensions asks
 * rootTagStart for the offset of the root tag, cuts the tag out there and hands that text to
 * extractAttr and viewBoxSize. Both turn their pieces into numbers through wholeNumber, and the
 * larger value then wins on each side.
 */
#include "SVGDimensions.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// A number written wholly in the C locale's notation; nothing for anything else (blanks and line
// breaks included) and for values that are not finite.
std::optional<double> wholeNumber(const QString &text) {
    for (const QChar c : text)
        if (c.isSpace()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Where the first "<svg" outside comments, CDATA sections and processing instructions starts; -1
// when there is none.
qsizetype rootTagStart(const QString &text) {
    struct Skip {
        QLatin1StringView open, close;
    };
    static const Skip skips[] = {{QLatin1StringView("<!--"), QLatin1StringView("-->")},
                                 {QLatin1StringView("<![CDATA["), QLatin1StringView("]]>")},
                                 {QLatin1StringView("<?"), QLatin1StringView("?>")}};
    qsizetype from = 0;
    for (;;) {
        const qsizetype tag = text.indexOf(QLatin1StringView("<svg"), from);
        if (tag < 0) return -1;
        // The earliest section that opens before the tag hides it when it closes after it.
        const Skip *first = nullptr;
        // Starting from the tag's own position means that only a section opening before the tag
        // can be chosen.
        qsizetype firstOpen = tag;
        for (const Skip &skip : skips) {
            const qsizetype open = text.indexOf(skip.open, from);
            if (open >= 0 && open < firstOpen) {
                first = &skip;
                firstOpen = open;
            }
        }
        if (!first) return tag;
        const qsizetype close = text.indexOf(first->close, firstOpen + first->open.size());
        if (close < 0) return -1; // everything after stays inside the unclosed section
        // The search resumes behind the closed section, so a "<svg" inside it is passed over; from
        // grows on each round, which ends the loop.
        from = close + first->close.size();
    }
}

// The capture stops at the first character that is neither digit nor full stop: "10em" gives 10,
// "1e3" gives 1, and "auto" gives nothing. The name goes into the pattern unescaped, so it must
// hold no regex characters.
std::optional<double> extractAttr(const QString &name, const QString &tag) {
    const QRegularExpression pattern(QStringLiteral("(?<=\\s)") + name + QStringLiteral("=[\"']([0-9.]+)"));
    if (!pattern.isValid()) return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch()) return std::nullopt;
    // Captured text such as "1.2.3" counts as 0 rather than absent, so the other attribute still
    // counts and the view box can raise this side.
    return wholeNumber(match.captured(1)).value_or(0);
}

std::optional<QSizeF> viewBoxSize(const QString &tag) {
    static const QRegularExpression pattern(QStringLiteral("viewBox=[\"']([^\"']+)[\"']"));
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch()) return std::nullopt;
    // Tabs and line breaks do not separate, so they stay inside a piece, which wholeNumber then
    // refuses.
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    QList<double> numbers;
    for (const QString &piece : match.captured(1).split(separators, Qt::SkipEmptyParts))
        if (const auto number = wholeNumber(piece)) numbers.append(*number);
    if (numbers.size() != 4) return std::nullopt;
    return QSizeF(numbers[2], numbers[3]);
}

} // namespace

std::optional<QSizeF> parseSVGDimensions(const QString &text) {
    const qsizetype start = rootTagStart(text);
    if (start < 0) return std::nullopt;
    static const QRegularExpression tagPattern(QStringLiteral("<svg[^>]*>"));
    const QRegularExpressionMatch match = tagPattern.match(text, start, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch()) return std::nullopt;
    const QString tag = match.captured(0);
    const auto width = extractAttr(QStringLiteral("width"), tag);
    const auto height = extractAttr(QStringLiteral("height"), tag);
    const auto viewBox = viewBoxSize(tag);
    double w = 0, h = 0;
    // A lone width or height is ignored. With 400 × 50 and a view box of 300 × 200, w stays 400
    // and h rises to 200.
    if (width && height) {
        w = *width;
        h = *height;
    }
    if (viewBox) {
        if (viewBox->width() > w) w = viewBox->width();
        if (viewBox->height() > h) h = viewBox->height();
    }
    // A negative view box side never exceeds the starting 0, so -10 × 20 leaves w at 0 and yields
    // nothing.
    if (w > 0 && h > 0) return QSizeF(w, h);
    return std::nullopt;
}
