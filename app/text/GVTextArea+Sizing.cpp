// Keeping text and box in step: knob resizing (the box keeps its width afterwards; under Shift the
// text scales to the largest size that still fits, measured from the text as the Shift step began),
// transforms and scaling by factors (text always scales by the horizontal factor; shrunken text gets
// a little slack so it does not wrap differently), font changes, rotation (a text's gradient never
// turns with it) and wrapped-line counts. Rescaling always starts from a recorded copy, so repeated
// steps never accumulate rounding.

#include "text/GVTextArea.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLNSAffineTransformAdditions.h"
#include "ns/ParagraphStyle.h"

#include <cmath>
#include <limits>

namespace {

// Gate for every scale factor used here: NaN, infinities, zero and negatives are refused, and
// callers then return before touching any text or box.
bool usableFactor(double s) {
    return std::isfinite(s) && s > 0;
}

// Answers 0 when the character carries no font, which fontDidChange takes to mean that no size
// ratio can be formed. The index must lie inside the text, so callers make sure it isn't empty.
double fontSizeAt(const ns::AttributedString &text, qsizetype index) {
    const QVariant v = text.attribute(ns::FontAttributeName, index);
    return v.canConvert<ns::Font>() && v.isValid() ? v.value<ns::Font>().pointSize() : 0.0;
}

} // namespace

// Multiplies the size-like attributes of the given text in place, run by run, so mixed sizes keep
// their proportions: 12 and 24 at 0.5 become 6 and 12. The box adjustment works on the area's own
// contents(), not on the text passed in, so a detached copy must be scaled with adjustBounds
// false.
void GVTextArea::resizeTextStorage(ns::MutableAttributedString &text, double s, bool adjustBounds) {
    if (text.isEmpty() || !usableFactor(s)) return;
    EditingGuard guard(*this);
    text.beginEditing();
    // Read before the edit, because the choice at the end depends on the state before scaling:
    // text that was already clipped stays so instead of making the box grow.
    const bool wasClipped = clipped_;
    // Each run gets its own values scaled; a run without a font still has its other values scaled.
    text.updateAttributes(ns::makeRange(0, text.length()), [&](ns::AttributeDictionary &a) {
        const QVariant font = a.value(ns::FontAttributeName);
        if (font.canConvert<ns::Font>() && font.isValid() && !font.value<ns::Font>().isNull())
            a.insert(ns::FontAttributeName, QVariant::fromValue(font.value<ns::Font>().fontWithSize(
                                                font.value<ns::Font>().pointSize() * s)));
        const QVariant style = a.value(ns::ParagraphStyleAttributeName);
        if (style.canConvert<ns::ParagraphStyle>() && style.isValid()) {
            // This is a copy of the style, so it has to be inserted again below. Values of 0 stay
            // 0 and negative indents keep their sign.
            ns::ParagraphStyle p = style.value<ns::ParagraphStyle>();
            p.paragraphSpacing *= s;
            p.paragraphSpacingBefore *= s;
            p.lineSpacing *= s;
            p.headIndent *= s;
            p.firstLineHeadIndent *= s;
            p.tailIndent *= s;
            p.maximumLineHeight *= s;
            p.minimumLineHeight *= s;
            a.insert(ns::ParagraphStyleAttributeName, QVariant::fromValue(p));
        }
        // Runs without the key are left without it, rather than gaining an explicit zero.
        if (a.contains(ns::KernAttributeName))
            a.insert(ns::KernAttributeName, double(float(a.value(ns::KernAttributeName).toDouble()) * s));
        if (a.contains(ns::BaselineOffsetAttributeName))
            a.insert(ns::BaselineOffsetAttributeName,
                     double(float(a.value(ns::BaselineOffsetAttributeName).toDouble()) * s));
    });
    text.endEditing();
    if (adjustBounds && !wasClipped) scaleUpBoundsToUnclipText();
}

void GVTextArea::scaleText(double s) {
    resizeTextStorage(contents(), s, true);
    didChange();
}

// Widens by 1 and heightens by 0.5 until every character is laid out, at most 100 times, so the
// box gains no more than 100 by 50. Text that still overflows then is marked clipped.
void GVTextArea::scaleUpBoundsToUnclipText() {
    // While this is true, a nested resizeTextStorage would not start another round of growth. The
    // measured result replaces it after the loop.
    clipped_ = true;
    QRectF box = bounds();
    double w = box.width(), h = box.height();
    const ns::AttributedString text = contents().snapshot();
    Measure m = measure(text, QSizeF(w, h), textPadding_);
    for (int i = 0; i < 100 && m.laidCharacters < text.length(); ++i) {
        w += 1;
        h += 0.5;
        m = measure(text, QSizeF(w, h), textPadding_);
    }
    clipped_ = m.laidCharacters < text.length();
    // The grown box is stored only as direct bounds within a change transaction; otherwise the
    // measurement only decides clipped_.
    if (inChangeTransaction()) {
        setDirectBounds(GVIntegralRect(QRectF(box.topLeft(), QSizeF(w, h))));
        resetRotatedBoundsCache();
    }
}

int GVTextArea::resizeByMovingKnob(int knob, QPointF point, const Modifiers &modifiers) {
    setKeepBoundsWhenEditing(true);
    if (inChangeTransaction()) makeDirectContents();
    if (modifiers.shift) {
        // Recorded on the first Shift step only, before the knob moves the box. Later steps reuse
        // it, and a step without Shift drops it, so the next press starts from the text as it is
        // then.
        if (!resizeStartContents_) {
            resizeStartContents_ = contents().snapshot();
            resizeStartWidth_ = bounds().width();
            resizeStartTextFits_ = textFitsInSize(bounds().size());
        }
    } else {
        resizeStartContents_.reset();
    }
    const int result = GVBoxedShape::resizeByMovingKnob(knob, point, modifiers);
    // Has to follow the base class call, since the factor comes from the width after the move. The
    // lower limit avoids dividing by zero.
    if (modifiers.shift) didResizeToScale(bounds().width() / std::max(resizeStartWidth_, 1e-9));
    return result;
}

// Ignores its argument and recomputes the factor from the recorded width: 200 at the start and 300
// now gives 1.5. That factor stands if the text fits, or if it didn't fit at the start either;
// otherwise a smaller one is searched for.
void GVTextArea::didResizeToScale(double) {
    if (!resizeStartContents_ || !(resizeStartWidth_ > 0)) return;
    const double s = bounds().width() / resizeStartWidth_;
    if (!usableFactor(s)) return;
    const QSizeF size = bounds().size();
    // Every trial rescales a fresh copy of the text as the Shift step began.
    auto trial = [&](double factor) {
        ns::MutableAttributedString copy(*resizeStartContents_);
        // The box is fixed by the drag here, so only the text may change.
        resizeTextStorage(copy, factor, false);
        makeDirectContents().setAttributedString(copy);
        publishSnapshot();
    };
    trial(s);
    if (resizeStartTextFits_ && !textFitsInSize(size)) {
        double e = s;
        bool found = false;
        // Halves until something fits, down to s / 4096. With s = 1.5 the first try is 0.75.
        for (int i = 0; i < 12; ++i) {
            e /= 2;
            trial(e);
            if (textFitsInSize(size)) {
                found = true;
                break;
            }
        }
        if (found) {
            double upper = s;
            // Bisects with e always fitting and upper as the limit. From 0.75 and 1.5, 16 rounds
            // narrow the gap to about 0.00001.
            for (int i = 0; i < 16; ++i) {
                const double m = (e + upper) / 2;
                trial(m);
                if (textFitsInSize(size))
                    e = m;
                else
                    upper = m;
            }
            // The last trial may have been one that didn't fit, so the best factor is applied
            // again.
            trial(e);
        } else {
            // Nothing fitted, so the plain factor is restored instead of leaving the text at its
            // tiniest trial size.
            trial(s);
        }
    }
    didChange();
}

// Reads the committed box, text and gradient and writes only the direct values, so each call in a
// drag replaces the previous result.
void GVTextArea::applyTransform(const QTransform &transform, const QVariantMap &info) {
    const QRectF committed = committedBounds();
    QRectF working = GVIntegralRect(klTransformRect(transform, GVIntegralRect(committed)));
    // A box of zero width has no ratio and counts as unscaled; an xScale in info takes precedence.
    double s = committed.width() != 0 ? working.width() / committed.width() : 1.0;
    if (info.contains(QStringLiteral("xScale"))) s = info.value(QStringLiteral("xScale")).toDouble();
    const ns::TextStorage &stored = *storage_;
    // The slack is 1 / s, at most 8: 2 at s = 0.5, and 8 at s = 0.1. It is added on the right,
    // which would shift the middle of centred text, so that gets none. The first character's style
    // decides for the whole text.
    if (s < 1 && !stored.isEmpty() && s > 0) {
        const QVariant style = stored.attribute(ns::ParagraphStyleAttributeName, 0);
        const bool centred = style.canConvert<ns::ParagraphStyle>() && style.isValid() &&
                             style.value<ns::ParagraphStyle>().alignment == ns::TextAlignment::Center;
        if (!centred) working.setWidth(working.width() + std::min(8.0, 1.0 / s));
    }
    setDirectBounds(working);
    resetRotatedBoundsCache();
    directStrokeWidth_ = strokeWidth() * s;
    directLocation_ = location() * s;
    directRadius_ = radius() * s;
    directContents_ = std::make_unique<ns::TextStorage>(storage_->snapshot());
    // Comes after the direct bounds are set, because the unclipping step starts from bounds().
    resizeTextStorage(*directContents_, s, true);
    publishSnapshot();
    if (const auto gradient = committedGradientConfig()) {
        auto transformed = gradient->copy();
        transformed->applyTransform(transform, committed, info);
        directGradientConfig_ = transformed;
    }
}

// The first factor scales text, position and both box dimensions; the second is unused. The old
// text is captured for undo before anything changes.
void GVTextArea::scaleXBy(double x, double) {
    if (!usableFactor(x)) return;
    const ns::AttributedString old = storage_->snapshot();
    registerUndo([old](GVGraphic &g) { static_cast<GVTextArea &>(g).setContents(old); });
    const bool wasClipped = clipped_;
    scaleText(x);
    const QRectF b = bounds();
    // Rounded up before scaling: x 10.2 and width 99.5 become 11 and 100, then 22 and 200 at a
    // factor of 2.
    const QRectF rounded(std::ceil(b.x()), std::ceil(b.y()), std::ceil(b.width()), std::ceil(b.height()));
    const QRectF scaled =
        GVIntegralRect(QRectF(rounded.x() * x, rounded.y() * x, rounded.width() * x, rounded.height() * x));
    setBounds(scaled);
    // With empty info the box rescaling in fontDidChange is skipped, so the bounds just set are
    // kept.
    fontDidChange({});
    if (!wasClipped) {
        clipped_ = true;
        double w = scaled.width();
        const ns::AttributedString text = storage_->snapshot();
        Measure m = measure(text, scaled.size(), textPadding_);
        // Only the width grows here, by at most 50; the height stays as scaled.
        for (int i = 0; i < 100 && m.laidCharacters < text.length(); ++i) {
            w += 0.5;
            m = measure(text, QSizeF(w, scaled.height()), textPadding_);
        }
        clipped_ = m.laidCharacters < text.length();
        setBounds(QRectF(scaled.topLeft(), QSizeF(w, scaled.height())));
    }
}

// Call before changing the font and hand the result to fontDidChange, which needs the old text and
// box to work out the ratio. Empty text records only its bounds.
QVariantMap GVTextArea::fontWillChange() {
    QVariantMap info;
    info.insert(QStringLiteral("oldBounds"), bounds());
    if (!storage_->isEmpty()) {
        info.insert(QStringLiteral("oldContents"), QVariant::fromValue(storage_->snapshot()));
        info.insert(QStringLiteral("wasClipped"), bool(clipped_));
    }
    return info;
}

void GVTextArea::fontDidChange(const QVariantMap &info) {
    const ns::AttributedString text = storage_->snapshot();
    if (!keepBoundsWhenEditing_ && !text.isEmpty() && info.contains(QStringLiteral("oldContents")) &&
        info.contains(QStringLiteral("oldBounds"))) {
        const auto oldText = info.value(QStringLiteral("oldContents")).value<ns::AttributedString>();
        const QRectF old = info.value(QStringLiteral("oldBounds")).toRectF();
        const double before = fontSizeAt(oldText, 0), now = fontSizeAt(text, 0);
        if (before > 0 && now > 0) {
            const double r = now / before;
            // Keeps y plus height constant: going from 12 to 18 points, a box at y 200 sized 100
            // by 40 becomes y 180 sized 150 by 60, and both end at 240. Only the first character's
            // sizes set the ratio.
            QRectF box(old.x(), old.y() - (old.height() * r - old.height()), old.width() * r,
                       old.height() * r);
            if (!info.value(QStringLiteral("wasClipped")).toBool()) {
                Measure m = measure(text, box.size(), textPadding_);
                for (int i = 0; i < 100 && m.laidCharacters < text.length(); ++i) {
                    box.setWidth(box.width() + 0.5);
                    box.setHeight(box.height() + 0.5);
                    m = measure(text, box.size(), textPadding_);
                }
                clipped_ = m.laidCharacters < text.length();
            }
            setBounds(box);
        }
    }
    didChange();
}

void GVTextArea::setAngle(double angle) {
    // Turning back to zero doesn't clear this flag.
    if (std::abs(angle) > 1e-6) keepBoundsWhenEditing_ = true;
    GVBoxedShape::setAngle(angle);
}

void GVTextArea::rotateToAngle(double angle) {
    directAngle_ = angle;
    resetRotatedBoundsCache();
}

void GVTextArea::rotateAroundPoint(QPointF point, double angle) {
    GVBoxedShape::rotateAroundPoint(point, angle);
    // Runs after the base class so that an unturned copy of the committed gradient is what
    // remains.
    if (const auto gradient = committedGradientConfig()) directGradientConfig_ = gradient->copy();
}

// Counts laid-out line fragments at the current bounds, so a paragraph wrapped onto three lines
// adds three.
unsigned GVTextArea::countOfWrappedLines() {
    const ns::AttributedString text = contents().snapshot();
    ns::LayoutManager &lm = layoutManager();
    sharedContainer_->setSize(bounds().size());
    sharedContainer_->setLineFragmentPadding(textPadding_);
    lm.setAttributedString(text);
    unsigned count = 0;
    lm.enumerateLineFragmentsForGlyphRange(
        ns::makeRange(0, text.length()),
        [&](QRectF, QRectF, ns::TextContainer *, ns::Range, bool *) { ++count; });
    // The layout manager is reused, so the text is taken out again once counted.
    lm.setAttributedString(ns::AttributedString());
    return count;
}

// Grows the box by 1 in both directions until the text takes at most n lines, giving up after 1002
// steps.
void GVTextArea::widdenToFitCountOfLines(unsigned n) {
    const ns::AttributedString text = storage_->snapshot();
    if (text.isEmpty()) return;
    const QRectF original = bounds();
    QRectF box = original;
    // The first character, measured with practically unlimited room, gives the height of one line,
    // used as the minimum box height.
    const ns::AttributedString first = text.attributedSubstringFromRange(ns::makeRange(0, 1));
    const Measure one = measure(first, QSizeF(1e7, 1e7), 0);
    const double h1 = one.used.height();
    if (box.height() < h1) box.setHeight(h1);
    // Each trial size is written to the committed bounds because countOfWrappedLines lays out
    // against bounds().
    setCommittedBoundsDirectly(box);
    resetRotatedBoundsCache();
    for (int i = 0; i < 1002 && countOfWrappedLines() > n; ++i) {
        box.setWidth(box.width() + 1);
        box.setHeight(box.height() + 1);
        setCommittedBoundsDirectly(box);
        resetRotatedBoundsCache();
    }
    // The original box is put back first, so setBounds sees one change from the real old size to
    // the final one.
    setCommittedBoundsDirectly(original);
    resetRotatedBoundsCache();
    if (box != original) setBounds(box);
}
