// The text area's keys in the graphic archive. The text is stored as RTF under "RTFD"; older files
// hold a keyed archive under "Text", read only by the restricted keyed-archive reader. Text that does
// not decode leaves a valid empty text and one log line; the rest of the graphic still loads.

#include "text/GVTextArea.h"

#include "document/GVDocument.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVLog.h"
#include "foundation/KLColorArchive.h"
#include "ns/ArchivedText.h"
#include "ns/KeyedArchive.h"
#include "ns/RTF.h"

namespace {

// Writes the text, its padding and its fill and stroke style into the graphic's property list and
// restores them. Loading runs in a fixed order: the base class, the text into storage, the
// published snapshot, the plain settings, and last the text's colours and switches. Whether
// "TextDrawsFill" is present decides the last part: with it the style is read from the archive,
// without it the style is derived from the box's own fill and stroke.
const QString kRTFD = QStringLiteral("RTFD");
const QString kText = QStringLiteral("Text");
const QString kKeepBounds = QStringLiteral("KeepBoundsWhenEditing");
const QString kPadding = QStringLiteral("GVTextPadding");
const QString kClipFirstLine = QStringLiteral("GVClipFirstLineHeight");
const QString kTextDrawsFill = QStringLiteral("TextDrawsFill");
const QString kTextFillColor = QStringLiteral("TextFillColor");
const QString kTextDrawsStroke = QStringLiteral("TextDrawsStroke");
const QString kTextStrokeWidth = QStringLiteral("TextStrokeWidth");
const QString kTextStrokeColor = QStringLiteral("TextStrokeColor");
const QString kVerticalAlign = QStringLiteral("GVTextVerticalAlign");

std::optional<cg::Color> colourFrom(const QVariant &value, const cg::ColorSpaceRef &space) {
    // A missing key arrives as an invalid variant and fails this test, so absent, mistyped and
    // undecodable colours all give nullopt, and the caller keeps the colour it has.
    if (value.metaType().id() != QMetaType::QByteArray) return std::nullopt;
    const cg::Color color = gvColorFromArchivedData(value.toByteArray(), space);
    if (!color.isValid()) return std::nullopt;
    return color;
}

} // namespace

QVariantMap GVTextArea::propertyListRepresentation() const {
    QVariantMap d = GVBoxedShape::propertyListRepresentation();
    d.insert(kRTFD, ns::RTF::writeRTFD(contents().snapshot()));
    d.insert(kKeepBounds, keepBoundsWhenEditing_);
    d.insert(kPadding, textPadding_);
    d.insert(kClipFirstLine, clipFirstLineWithShortLineHeight_);
    d.insert(kTextDrawsFill, textDrawsFill());
    if (const auto &c = storedTextFillColor())
        d.insert(kTextFillColor, gvArchiveDataShouldIncludeColorSpace(*c, false));
    d.insert(kTextDrawsStroke, textDrawsStroke());
    d.insert(kTextStrokeWidth, textStroke());
    if (const auto &c = storedTextStrokeColor())
        d.insert(kTextStrokeColor, gvArchiveDataShouldIncludeColorSpace(*c, false));
    // Zero is left out of the archive; loading reads the missing key back as 0.
    if (textVerticalAlignment_ != 0) d.insert(kVerticalAlign, quint32(textVerticalAlignment_));
    return d;
}

bool GVTextArea::loadPropertyListRepresentation(const QVariantMap &d,
                                                const std::shared_ptr<GVDocumentInterface> &document,
                                                ns::Error *error) {
    // Comes first because later steps start from the box's stroke width, fill and stroke.
    GVBoxedShape::loadPropertyListRepresentation(d, document, error);
    const cg::ColorSpaceRef space = document ? documentColorSpace() : nullptr;

    // 1. The text.
    if (d.contains(kRTFD)) {
        ns::Error readError;
        const auto text = ns::RTF::readRTFD(d.value(kRTFD).toByteArray(), &readError);
        // The guard lives to the end of this block, so the storage is replaced under it whether or
        // not the text decoded.
        EditingGuard guard(*this);
        if (text) {
            storage_->setAttributedString(*text);
        } else {
            storage_->setAttributedString(ns::AttributedString());
            GVLog(QStringLiteral("Could not read the text of %1").arg(description()));
        }
    } else if (d.contains(kText)) {
        // The older form, read only by the restricted reader: attributed strings, strings,
        // dictionaries, arrays, numbers, data, colours and font descriptions. Any other class the data
        // names makes the whole value absent.
        ns::ArchiveReadLimits limits;
        limits.admitColors = true;
        limits.admitText = true;
        ns::Error readError;
        const QVariant value =
            ns::KeyedArchive::unarchivedRootObject(d.value(kText).toByteArray(), limits, &readError);
        std::optional<ns::AttributedString> text;
        if (value.metaType().id() == QMetaType::QString)
            text = ns::AttributedString(value.toString());
        else if (value.metaType() == QMetaType::fromType<ns::ArchivedAttributedString>())
            text = ns::attributedStringFromArchive(value.value<ns::ArchivedAttributedString>());
        EditingGuard guard(*this);
        storage_->setAttributedString(text.value_or(ns::AttributedString()));
        // Tests whether a value was decoded, not whether it has characters: an archived empty
        // string loads without a log line.
        if (!text) GVLog(QStringLiteral("Could not read the text of %1").arg(description()));
    }
    // Readers of the snapshot see the new text only from here on, so this follows both ways of
    // filling the storage.
    publishSnapshot();
    // 2.–5.
    if (d.contains(kKeepBounds)) setKeepBoundsWhenEditing(d.value(kKeepBounds).toBool());
    // The box's stroke width is the fallback. With a box width of 2 and no "TextStrokeWidth" the
    // text stroke is 2; a stored 0.5 replaces it on the next line.
    setTextStroke(storedStrokeWidth());
    if (d.contains(kTextStrokeWidth)) setTextStroke(float(d.value(kTextStrokeWidth).toDouble()));
    // A missing padding means 5 and a missing clip flag means true, whatever the object held
    // before. "KeepBoundsWhenEditing" differs: without its key the current value stays.
    textPadding_ = d.contains(kPadding) ? float(d.value(kPadding).toDouble()) : 5.0;
    clipFirstLineWithShortLineHeight_ = d.contains(kClipFirstLine) ? d.value(kClipFirstLine).toBool() : true;
    // 6.
    matchShapeColorsToTextRunsInDocument(document);
    // 7. The colour setters below remove the gradient; it is put back after them.
    const std::shared_ptr<GVGradientConfig> gradient = committedGradientConfig();
    // 8.
    if (d.contains(kTextDrawsFill)) {
        if (const auto c = colourFrom(d.value(kTextStrokeColor), space)) setTextStrokeColor(*c);
        // A missing switch reads as false, whereas a missing colour changes nothing.
        setTextDrawsStroke(d.value(kTextDrawsStroke).toBool());
        setTextStroke(d.value(kTextStrokeWidth).toDouble());
        if (const auto c = colourFrom(d.value(kTextFillColor), space)) setTextFillColor(*c);
        setTextDrawsFill(d.value(kTextDrawsFill).toBool());
    } else {
        auto *gvDocument = dynamic_cast<GVDocument *>(document.get());
        // False without a document or with one that is not a GVDocument. The comparison is strict,
        // so version 5 itself takes the second branch below.
        const bool upgradedFromAbove5 = gvDocument && gvDocument->majorVersionOfOrviaFileUgradedFrom() > 5;
        // Copied now because the first branch goes on to overwrite the box's fill with black and
        // its stroke with white.
        const cg::Color boxFill = fillColor(), boxStroke = strokeColor();
        if (upgradedFromAbove5) {
            const double s = textStroke();
            const bool f = drawsFillValue();
            // At least one switch ends up on. With the fill off, a width of 2 gives stroke only,
            // while a width of 0.1 gives fill only, so the text never loads with neither.
            setTextDrawsFill(f || s <= 0.1);
            setTextDrawsStroke(s > 0.1);
            setTextFillColor(boxFill);
            setTextStrokeColor(boxStroke);
            // The text now carries the box's colours, so the box stops drawing its own fill and
            // stroke.
            setDrawsFill(false);
            setDrawsStroke(false);
            setFillColor(cg::Color::rgb(0, 0, 0));
            setStrokeColor(cg::Color::rgb(1, 1, 1));
        } else {
            // Amounts to fill on or stroke off: a box with only a stroke gives stroked text, and a
            // box with neither gives filled text instead of none.
            setTextDrawsFill(drawsFillValue() || (!drawsFillValue() && !drawsStroke()));
            setTextDrawsStroke(drawsStroke());
            setTextFillColor(boxFill);
            setTextStrokeColor(boxStroke);
            setDrawsFill(false);
            setDrawsStroke(false);
        }
    }
    // 9.
    if (gradient) setGradientConfig(gradient);
    // 10.
    textVerticalAlignment_ = d.value(kVerticalAlign).toInt();
    // Text that could not be decoded does not change this answer; its error stays in the local
    // readError.
    return true;
}
