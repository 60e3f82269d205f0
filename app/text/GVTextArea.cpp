// The box text graphic: its text storage and transaction copy, the snapshot the drawing thread reads,
// settings, measurement against the box, colours between the graphic and the runs, copies and names.

#include "text/GVTextArea.h"

#include "filters/GVGradientConfig.h"
#include "ns/HTMLText.h"
#include "ns/ParagraphStyle.h"
#include "text/GVTextView.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Starting side of the shared text container. `measure` sets its own size before each layout, so
// this value matters to code that uses the container before a measurement.
constexpr double kHuge = 10000000.0;

// Falls back to a null font when the character has no font attribute or it holds another type, so
// callers test `isNull()`. The callers here make sure the text is not empty before asking for
// index 0.
const ns::Font fontAt(const ns::AttributedString &text, qsizetype index) {
    const QVariant v = text.attribute(ns::FontAttributeName, index);
    return v.canConvert<ns::Font>() && v.isValid() ? v.value<ns::Font>() : ns::Font();
}

} // namespace

QColor GVTextColorFromColor(const cg::Color &color) {
    return color.toQColor();
}
cg::Color GVColorFromTextColor(const QColor &color) {
    return cg::Color::fromQColor(color);
}

// The observer is registered with no particular sender, so it hears the edits of other text
// storages too and `contentsChanged` sorts them out. That way it also covers the transaction copy,
// which is created and destroyed while the area lives.
GVTextArea::GVTextArea() : storage_(std::make_unique<ns::TextStorage>()) {
    observer_ = ns::NotificationCenter::defaultCenter().addObserverForName(
        ns::TextStorage::DidProcessEditingNotification, nullptr,
        [this](const ns::Notification &n) { contentsChanged(n); });
    setLineJoinStyle(1);
    textPadding_ = 0;
    clipFirstLineWithShortLineHeight_ = false;
    setTextDrawsFill(true);
    setDrawsFill(false);
    // The base setter is named explicitly to store the colour alone; this class's override would
    // also go through the text runs.
    GVGraphic::setTextFillColor(cg::Color::rgb(0, 0, 0));
    setTextStrokeColor(cg::Color::rgb(1, 1, 1));
}

GVTextArea::~GVTextArea() {
    // A text area that goes while edited takes its editor with it.
    if (GVTextView *view = editor_.data()) {
        // The order matters. The weak pointer is cleared first so that nothing reached from the
        // calls below finds the editor through this area, then the view lets go of the area, the
        // delegate and the storage before those members are destroyed.
        editor_ = nullptr;
        view->clearTextArea();
        view->setDelegate(nullptr);
        view->setTextStorage(nullptr);
        // A widget deleted inside its own event handler would be returned to after it is gone, so
        // in that case deletion waits for the event loop.
        if (view->isHandlingEvent())
            view->deleteLater();
        else
            delete view;
    }
    // The registered lambda holds a bare `this`, so the registration must not outlive the object.
    ns::NotificationCenter::defaultCenter().removeObserver(observer_);
}

// ---- The text ----

ns::TextStorage &GVTextArea::contents() {
    // Most operations go through here and so follow the transaction copy while it exists. Code
    // that names `storage_` directly means the committed text, whatever the transaction has done.
    return directContents_ ? *directContents_ : *storage_;
}
const ns::TextStorage &GVTextArea::contents() const {
    return directContents_ ? *directContents_ : *storage_;
}

// The copy is made once per transaction: a second call returns the same storage with the edits
// made so far. `commitChangeTransaction` applies it and `rollbackTransaction` drops it.
ns::TextStorage &GVTextArea::makeDirectContents() {
    if (!directContents_) {
        directContents_ = std::make_unique<ns::TextStorage>(storage_->snapshot());
        publishSnapshot();
    }
    return *directContents_;
}

void GVTextArea::contentsChanged(const ns::Notification &notification) {
    const void *object = notification.object();
    // Matches the sender by address, which lets through the stored text and the current
    // transaction copy.
    if (object != storage_.get() && object != directContents_.get()) return;
    publishSnapshot();
    // An edit of the transaction copy refreshes the snapshot but does not report a change of the
    // graphic from here; that is left to the code running the transaction.
    if (object == storage_.get()) didChange();
}

void GVTextArea::publishSnapshot() {
    // The copy is taken before the lock, so a draw waiting in `textSnapshot` is held up just for
    // the move.
    ns::AttributedString text = contents().snapshot();
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    snapshot_ = std::move(text);
}

ns::AttributedString GVTextArea::textSnapshot() const {
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    return snapshot_;
}

void GVTextArea::setContents(const ns::AttributedString &text) {
    // The undo step keeps the whole old text with its attributes. It runs through this same
    // method, which registers the text it replaces in turn.
    const ns::AttributedString old = storage_->snapshot();
    registerUndo([old](GVGraphic &g) { static_cast<GVTextArea &>(g).setContents(old); });
    {
        // The guard has its own block so that the counter is down again before the snapshot is
        // published and the change reported.
        EditingGuard guard(*this);
        storage_->setAttributedString(text);
    }
    publishSnapshot();
    didChange();
}

// Reads the stored text, so edits waiting in the transaction copy are not included.
QVariant GVTextArea::textContents() const {
    return QVariant::fromValue(storage_->snapshot());
}

void GVTextArea::setTextContents(const QVariant &text) {
    // A value of another type is ignored and leaves the text as it is.
    if (!text.canConvert<ns::AttributedString>()) return;
    {
        EditingGuard guard(*this);
        storage_->setAttributedString(text.value<ns::AttributedString>());
    }
    publishSnapshot();
    didChange();
}

void GVTextArea::setContents(const QString &plain) {
    setContents(ns::AttributedString(plain));
}

bool GVTextArea::setHTMLString(const QString &html) {
    const auto text = ns::attributedStringFromHTML(html.toUtf8());
    if (!text) return false;
    setContents(*text);
    return true;
}

// ---- Settings ----

void GVTextArea::setAlignment(ns::TextAlignment alignment) {
    ns::TextStorage &text = contents();
    if (text.isEmpty()) return;
    const ns::ParagraphStyle first =
        text.attributeValue<ns::ParagraphStyle>(ns::ParagraphStyleAttributeName, 0);
    if (first.alignment == alignment) return;
    const ns::TextAlignment old = first.alignment;
    registerUndo([old](GVGraphic &g) { static_cast<GVTextArea &>(g).setAlignment(old); });
    EditingGuard guard(*this);
    text.beginEditing();
    text.enumerateAttribute(
        ns::ParagraphStyleAttributeName, ns::makeRange(0, text.length()),
        [&](const QVariant &value, ns::Range range, bool *) {
            // Each range keeps its own style and has just the alignment replaced, so spacing and
            // indents that differ between paragraphs survive. A range without a style starts from
            // a default one.
            ns::ParagraphStyle style = value.canConvert<ns::ParagraphStyle>() && value.isValid()
                                           ? value.value<ns::ParagraphStyle>()
                                           : ns::ParagraphStyle();
            style.alignment = alignment;
            text.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(style), range);
        });
    text.endEditing();
}

void GVTextArea::setTextVerticalAlignment(int alignment) {
    // Returning early on an equal value keeps empty steps off the undo stack.
    if (alignment == textVerticalAlignment_) return;
    const int old = textVerticalAlignment_;
    registerUndo([old](GVGraphic &g) { static_cast<GVTextArea &>(g).setTextVerticalAlignment(old); });
    textVerticalAlignment_ = alignment;
    didChange();
}

void GVTextArea::setKeepBoundsWhenEditing(bool flag) {
    if (flag == keepBoundsWhenEditing_) return;
    const bool old = keepBoundsWhenEditing_;
    registerUndo([old](GVGraphic &g) { static_cast<GVTextArea &>(g).setKeepBoundsWhenEditing(old); });
    keepBoundsWhenEditing_ = flag;
    didChange();
}

// ---- Layout and measurement ----

ns::LayoutManager &GVTextArea::layoutManager() {
    if (!layoutManager_) {
        layoutManager_ = std::make_unique<ns::LayoutManager>();
        sharedContainer_ = std::make_shared<ns::TextContainer>(QSizeF(kHuge, kHuge));
        sharedContainer_->setLineFragmentPadding(textPadding_);
        layoutManager_->addTextContainer(sharedContainer_);
    }
    return *layoutManager_;
}

ns::TextContainer &GVTextArea::sharedContainer() {
    // Called for its side effect: the container is created together with the layout manager.
    layoutManager();
    return *sharedContainer_;
}

// The container keeps this size and padding after the call, as just the text is detached. Code
// that lays out in the shared container afterwards must set its own.
GVTextArea::Measure GVTextArea::measure(const ns::AttributedString &text, QSizeF size, double padding) {
    ns::LayoutManager &lm = layoutManager();
    sharedContainer_->setSize(size);
    sharedContainer_->setLineFragmentPadding(padding);
    // Attached for this measurement only: the layout manager lays out a snapshot of the text.
    lm.setAttributedString(text);
    Measure m;
    const ns::Range glyphs = lm.glyphRangeForTextContainer(sharedContainer_.get());
    m.laidCharacters = qsizetype(lm.characterRangeForGlyphRange(glyphs).length);
    if (rangeEnd(glyphs) > 0) m.laidCharacters = rangeEnd(glyphs);
    m.used = lm.usedRectForTextContainer(sharedContainer_.get());
    m.ink = lm.boundingRectForGlyphRange(glyphs, sharedContainer_.get());
    // The rectangles have to be read before this point, since they describe the text that is
    // detached here.
    lm.setAttributedString(ns::AttributedString());
    return m;
}

// Gives a result when the first paragraph has a non-zero minimum line height and the first
// character has a font. With an ascender of 12, a descender of -4 and a minimum line height of 10,
// the offset is 12 + 4 - 10 = 6. Either pointer may be null; on an early return neither target is
// written, so callers must initialise them.
void GVTextArea::getFirstLineHeightOffset(double *offset, double *firstFontSize) const {
    const ns::TextStorage &text = contents();
    if (text.isEmpty()) return;
    const QVariant styleValue = text.attribute(ns::ParagraphStyleAttributeName, 0);
    if (!styleValue.canConvert<ns::ParagraphStyle>() || !styleValue.isValid()) return;
    const ns::ParagraphStyle style = styleValue.value<ns::ParagraphStyle>();
    if (!(std::abs(style.minimumLineHeight) > 1e-6)) return;
    const ns::Font font = fontAt(text, 0);
    if (font.isNull()) return;
    if (offset) *offset = font.ascender() - font.descender() - style.minimumLineHeight;
    if (firstFontSize) *firstFontSize = font.pointSize();
}

void GVTextArea::drawingFirstLineOffset(double *offset, double *firstFontSize) const {
    *offset = 0;
    *firstFontSize = 0;
    // Both results stay 0 when the first line is to be clipped. Unlike the method it calls, this
    // one needs two valid pointers.
    if (!clipFirstLineWithShortLineHeight_) getFirstLineHeightOffset(offset, firstFontSize);
}

double GVTextArea::textVerticalAlignmentOffsetNeedsLM(bool) {
    if (textVerticalAlignment_ == 0 || contents().isEmpty()) return 0;
    double offset = 0, firstSize = 0;
    drawingFirstLineOffset(&offset, &firstSize);
    const QRectF box = bounds();
    // Laid out at the box width without a height limit, so that overflowing text gives its full
    // height (and a negative offset).
    const Measure m = measure(contents(), QSizeF(box.width(), maxSize().height()), textPadding_);
    const double used = m.used.height();
    // Value 2 takes all the spare height and other non-zero values take half. In a box 100 high,
    // text 60 high is moved by 40 or 20; text 120 high gives -20 or -10.
    return textVerticalAlignment_ == 2 ? box.height() - used : (box.height() - used) * 0.5;
}

QSizeF GVTextArea::requiredSizeForWidth(double width) {
    QSizeF size = minSize();
    if (contents().isEmpty()) return size;
    const Measure m =
        measure(contents(), QSizeF(std::min(maxSize().width(), width), maxSize().height()), textPadding_);
    // The width gets 2 points of slack and both sides have a floor of 10: a used size of 48 by 30
    // gives 50 by 30, and 5 by 8 gives 10 by 10.
    return QSizeF(std::max(10.0, m.used.width() + 2), std::max(10.0, m.used.height()));
}

QSizeF GVTextArea::naturalSize() {
    const double W = bounds().width();
    const double floatMax = double(std::numeric_limits<float>::max());
    // A box narrower than 1 sets no wrapping width, so the text is measured on unwrapped lines.
    const bool unlimited = W < 1;
    double offset = 0, firstSize = 0;
    drawingFirstLineOffset(&offset, &firstSize);
    // The lines' optical width: the widest ink of a line laid out at the box width.
    ns::LayoutManager lines;
    auto container = std::make_shared<ns::TextContainer>(QSizeF(unlimited ? floatMax : W, floatMax));
    container->setLineFragmentPadding(0);
    lines.addTextContainer(container);
    lines.setAttributedString(contents());
    double widest = 0;
    for (const QRectF &ink : lines.lineInkBoundsForTextContainer(container.get()))
        widest = std::max(widest, ink.right());
    const Measure m = measure(contents(), QSizeF(unlimited ? floatMax : W, floatMax), textPadding_);
    // Ink can reach past the used width, as a slanted last letter does, so the wider of the two
    // counts: 99.3 used and 101.2 of ink give 102. For the height, 40.2 used with an offset of 6
    // and a first size of 12 gives 46.2, rounded up to 47.
    return QSizeF(std::ceil(std::max(m.used.width(), widest)),
                  std::ceil(m.used.height() - offset + firstSize));
}

void GVTextArea::makeNaturalSize() {
    const QSizeF natural = naturalSize();
    const QRectF old = bounds();
    // Canvas y points up, so the origin moves down by the growth to hold the top edge still. A box
    // at y 100 with height 50 that becomes 80 high moves to y 70, and its top stays at 150.
    setBounds(
        QRectF(old.x(), old.y() - (natural.height() - old.height()), natural.width(), natural.height()));
}

bool GVTextArea::textFitsInSize(QSizeF size) {
    // Empty text fits even a size of zero, so this test has to precede the one on the size.
    if (contents().isEmpty()) return true;
    if (size.width() <= 0 || size.height() <= 0) return false;
    double offset = 0, firstSize = 0;
    drawingFirstLineOffset(&offset, &firstSize);
    ns::LayoutManager fresh;
    // The height is left open so that the text is laid out in full and its real extent can be
    // compared with the size. The separate layout manager leaves the shared container untouched.
    auto container =
        std::make_shared<ns::TextContainer>(QSizeF(size.width(), std::numeric_limits<double>::max()));
    container->setLineFragmentPadding(textPadding_);
    fresh.addTextContainer(container);
    fresh.setAttributedString(contents());
    const ns::Range glyphs = fresh.glyphRangeForTextContainer(container.get());
    if (rangeEnd(glyphs) < contents().length()) return false;
    const QRectF used = fresh.usedRectForTextContainer(container.get());
    const QRectF ink = fresh.boundingRectForGlyphRange(glyphs, container.get());
    // Ink may hang below the used rectangle, so the lower bottom decides. With an offset of 6, a
    // used bottom of 60 and an ink bottom of 63, the size must be at least 69 high.
    return size.height() >= offset + std::max(used.bottom(), ink.bottom());
}

// Runs without a font are passed over, so the result is 0 for empty text and for text with no font
// at all.
double GVTextArea::maxFontSize() const {
    double largest = 0;
    for (const auto &run : contents().runs()) {
        const QVariant v = run.attributes.value(ns::FontAttributeName);
        if (v.canConvert<ns::Font>() && v.isValid())
            largest = std::max(largest, v.value<ns::Font>().pointSize());
    }
    return largest;
}

QRectF GVTextArea::maxBoundingBox() const {
    // A null rectangle adds nothing to `united`, so the first font's box is taken as it is and not
    // stretched to the origin.
    QRectF box(0, 0, 0, 0);
    for (const auto &run : contents().runs()) {
        const QVariant v = run.attributes.value(ns::FontAttributeName);
        if (v.canConvert<ns::Font>() && v.isValid())
            box = box.united(v.value<ns::Font>().boundingRectForFont());
    }
    return box;
}

// ---- Hit testing and bounds ----

QRectF GVTextArea::drawingBounds() const {
    QRectF r = GVBoxedShape::drawingBounds();
    // Uses the published snapshot and not the storage, in keeping with the rule for the drawing
    // thread.
    const ns::AttributedString text = textSnapshot();
    if (clipped_ && !text.isEmpty()) {
        // Clipped text gets one first-character font size of extra room below the box. At size 12,
        // bounds at y 100 with height 50 become y 88 with height 62.
        const ns::Font first = fontAt(text, 0);
        const double size = first.isNull() ? ns::defaultTextFont().pointSize() : first.pointSize();
        r.adjust(0, -size, 0, 0); // y down by the size, height up by it
    }
    return r;
}

bool GVTextArea::pointInGraphic(QPointF point) const {
    const QRectF box = bounds();
    const double a = angle();
    if (std::abs(a) <= 1e-6) return box.contains(point);
    const QPointF c = box.center();
    // Turns the point back by the box's angle about its centre and tests it against the upright
    // box. `QTransform` applies the last call first, so the list reads from the bottom up. For a
    // box from (0, 0) sized 100 by 20 and turned by 90 degrees, the point (50, 50) maps to (90,
    // 10) and is a hit.
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(-a);
    t.translate(-c.x(), -c.y());
    return box.contains(t.map(point));
}

// ---- Colours ----

cg::Color GVTextArea::textFillColor() const {
    // While `junkFillColor_` is set it hides the stored fill from readers and leaves the stored
    // value alone.
    return junkFillColor_ ? *junkFillColor_ : GVGraphic::textFillColor();
}

void GVTextArea::setTextFillColor(const std::optional<cg::Color> &color) {
    setTextFillColor(color, false);
}

// Text in one colour changes together with the graphic's own fill. Text in several colours is left
// as it is unless `ignoreMixed` is set; no colour means no change.
void GVTextArea::setTextFillColor(const std::optional<cg::Color> &color, bool ignoreMixed) {
    if (!color) return;
    if (isSolidColor()) {
        GVGraphic::setTextFillColor(color);
        ns::TextStorage &text = contents();
        if (!text.isEmpty()) {
            EditingGuard guard(*this);
            text.addAttribute(ns::ForegroundColorAttributeName, GVTextColorFromColor(*color),
                              ns::makeRange(0, text.length()));
        }
        return;
    }
    if (ignoreMixed) {
        // Recolours a copy and hands it to `setContents`, so that flattening the mixed colours can
        // be undone.
        ns::MutableAttributedString copy(contents().snapshot());
        copy.addAttribute(ns::ForegroundColorAttributeName, GVTextColorFromColor(*color),
                          ns::makeRange(0, copy.length()));
        setContents(copy);
    }
}

bool GVTextArea::isSolidColor() const {
    const ns::TextStorage &text = contents();
    if (text.isEmpty()) return true;
    const auto &runs = text.runs();
    // A missing colour is compared like a value: runs that all lack one count as solid, while one
    // coloured and one uncoloured run count as mixed.
    const QVariant first = runs.front().attributes.value(ns::ForegroundColorAttributeName);
    for (const auto &run : runs)
        if (run.attributes.value(ns::ForegroundColorAttributeName) != first) return false;
    return true;
}

// Answers for the first character alone; use `isSolidColor` to learn whether the rest agrees.
std::optional<cg::Color> GVTextArea::textColor() const {
    const ns::TextStorage &text = contents();
    if (text.isEmpty()) return std::nullopt;
    const QVariant v = text.attribute(ns::ForegroundColorAttributeName, 0);
    if (!v.canConvert<QColor>() || !v.isValid()) return std::nullopt;
    return GVColorFromTextColor(v.value<QColor>());
}

void GVTextArea::matchShapeColorsToTextRunsInDocument(const std::shared_ptr<GVDocumentInterface> &) {
    // Compares the first run's colour F with the graphic's stored fill T, in the committed text. F
    // opaque red with T half-transparent red gives the run T's colour; F blue with T red makes the
    // fill blue; no F with a translucent T gives the run T. No F and an opaque T changes nothing.
    ns::TextStorage &text = *storage_;
    if (text.isEmpty()) return;
    ns::Range first;
    const ns::AttributeDictionary attributes = text.attributesAtIndex(0, &first);
    const QVariant fv = attributes.value(ns::ForegroundColorAttributeName);
    const std::optional<QColor> F =
        fv.canConvert<QColor>() && fv.isValid() ? std::optional<QColor>(fv.value<QColor>()) : std::nullopt;
    const std::optional<cg::Color> stored = storedTextFillColor();
    const std::optional<QColor> T =
        stored ? std::optional<QColor>(GVTextColorFromColor(*stored)) : std::nullopt;
    EditingGuard guard(*this);
    if (F && T && T->alphaF() < 1 && std::abs(F->redF() - T->redF()) <= 1e-6 &&
        std::abs(F->greenF() - T->greenF()) <= 1e-6 && std::abs(F->blueF() - T->blueF()) <= 1e-6) {
        // The translucent fill colour wins over the run's opaque one.
        text.addAttribute(ns::ForegroundColorAttributeName, *T, first);
    } else if (F != T) {
        if (F)
            GVGraphic::setTextFillColor(GVColorFromTextColor(*F));
        else if (T && T->alphaF() < 1)
            text.addAttribute(ns::ForegroundColorAttributeName, *T, first);
    }
    const QVariant sv = attributes.value(ns::StrokeColorAttributeName);
    if (sv.canConvert<QColor>() && sv.isValid()) {
        const cg::Color stroke = GVColorFromTextColor(sv.value<QColor>());
        // Skips the setter when the stored stroke already has the run's colour.
        if (!storedStrokeColor() || storedStrokeColor()->toQColor() != sv.value<QColor>())
            setStrokeColor(stroke);
    }
}

// ---- Graphic protocol ----

void GVTextArea::copyTextInto(GVTextArea &c) const {
    // Takes the committed text, so a copy made during a transaction does not carry its pending
    // edits. The editor and the transaction copy stay with the original.
    c.setContents(storage_->snapshot());
    c.setTextStroke(textStroke());
    c.setKeepBoundsWhenEditing(keepBoundsWhenEditing_);
    c.textPadding_ = textPadding_;
    c.clipFirstLineWithShortLineHeight_ = clipFirstLineWithShortLineHeight_;
    c.textVerticalAlignment_ = textVerticalAlignment_;
}

GVGraphicPtr GVTextArea::copy() const {
    auto c = std::make_shared<GVTextArea>();
    copyBaseInto(*c);
    copyTextInto(*c);
    return c;
}

void GVTextArea::takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) {
    if (!other) return;
    GVGraphic::takeValuesFromGraphic(other, excludeGradient);
    // Runs after the base call so that a shadow, box fill or box stroke taken from the other
    // graphic is switched off again.
    setHasShadow(false);
    setDrawsFill(false);
    setDrawsStroke(false);
    // With neither fill nor stroke the glyphs would not show, so the fill is turned on.
    if (!textDrawsFill() && !textDrawsStroke()) setTextDrawsFill(true);
    const auto *area = dynamic_cast<const GVTextArea *>(other);
    // Keeps this text's characters and gives all of them the attributes of the other text's first
    // character. Both texts must have a character, since index 0 is read and there must be
    // something to style.
    if (area && !area->contents().isEmpty() && !contents().isEmpty())
        setContents(ns::AttributedString(contents().string(), area->contents().attributesAtIndex(0)));
}

QString GVTextArea::displayNameForContextMenu() const {
    const QString text = contents().string();
    if (text.isEmpty()) return QStringLiteral("Text");
    // Counts UTF-16 units: 12 are shown whole, while "Hello, world!" with 13 is cut to "Hello,
    // world" and an ellipsis.
    if (text.size() > 12) return QStringLiteral("Text “%1…”").arg(text.left(12));
    return QStringLiteral("Text “%1”").arg(text);
}

QString GVTextArea::description() const {
    return QStringLiteral("%1 '%2'").arg(GVBoxedShape::description(), contents().string());
}

void GVTextArea::beginChangeTransaction() {
    // A nested begin must keep the record made by the resize already under way, so it is cleared
    // just for the outermost one.
    if (!inChangeTransaction()) resizeStartContents_.reset();
    GVBoxedShape::beginChangeTransaction();
}

void GVTextArea::commitChangeTransaction() {
    if (isDisablingCommitTransactions()) return;
    // A copy equal to the stored text is dropped without an undo step.
    if (inChangeTransaction() && directContents_ && !(directContents_->snapshot() == storage_->snapshot())) {
        const ns::AttributedString result = directContents_->snapshot();
        // The copy must go before `setContents` runs, because `contents()` prefers it and the
        // snapshot published there would still come from the copy.
        directContents_.reset();
        setContents(result);
    }
    directContents_.reset();
    resizeStartContents_.reset();
    // Needed when the copy was dropped unapplied, so that the snapshot comes from the stored text
    // again.
    publishSnapshot();
    GVBoxedShape::commitChangeTransaction();
}

void GVTextArea::rollbackTransaction() {
    // Edits made through `contents()` went to the copy, so dropping it brings the stored text back
    // into view. The snapshot still holds the copy's text until it is published again, which is
    // why that precedes `didChange`.
    directContents_.reset();
    resizeStartContents_.reset();
    publishSnapshot();
    GVBoxedShape::rollbackTransaction();
    didChange();
}
