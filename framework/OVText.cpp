/*
 * Turns archived text into an attributed string once, at loading, and lays it out afresh at each
 * draw. The archive is read under limits that admit text and colours; a result that is neither an
 * attributed string nor a plain string leaves no contents, and drawing then paints no text.
 */
#include "OVText.h"

#include "OVLayer.h"
#include "ns/ArchivedText.h"
#include "ns/KeyedArchive.h"
#include "ns/LayoutManager.h"

void OVText::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    OVGraphic::loadPropertyListRepresentation(dictionary);
    // Cleared first, so that loading a second dictionary with unreadable text does not keep the
    // earlier text.
    contents_.reset();
    const QByteArray data = OVPropertyList::data(dictionary, QStringLiteral("Text")).value_or(QByteArray());
    // The text storage, old or keyed archive: characters, fonts, colours (and, keyed, paragraph styles).
    ns::ArchiveReadLimits limits;
    limits.admitText = true;
    limits.admitColors = true;
    const QVariant value = OVPropertyList::unarchived(data, limits);
    if (value.metaType() == QMetaType::fromType<ns::ArchivedAttributedString>())
        contents_ = ns::attributedStringFromArchive(value.value<ns::ArchivedAttributedString>());
    else if (value.typeId() == QMetaType::QString)
        contents_ = ns::AttributedString(value.toString());
}

void OVText::draw(cg::Context &context) {
    context.saveGState();
    if (hasShadow_) context.setShadow(shadowOffset_, shadowBlurRadius_);
    if (contents_ && !contents_->isEmpty()) {
        auto container = std::make_shared<ns::TextContainer>(QSizeF(1000000, 1000000));
        ns::LayoutManager layout;
        layout.addTextContainer(container);
        container->setSize(bounds_.size());
        layout.setAttributedString(*contents_);
        ns::Range range = layout.glyphRangeForTextContainer(container.get());
        // For example, 36-point text in bounds 100 wide and 10 high gets no glyphs at first; a
        // container of 100 by 5000 takes the line, and the clip cuts it to the 10 units of the
        // bounds.
        if (range.length == 0 && range.location == 0) {
            // Not even one line fits: lay it out taller and show what falls inside the bounds.
            container->setSize(QSizeF(bounds_.width(), 5000));
            range = layout.glyphRangeForTextContainer(container.get());
            context.clipToRect(bounds_);
        }
        if (range.length > 0) {
            layout.drawBackgroundForGlyphRange(range, bounds_.topLeft(), context);
            layout.drawGlyphsForGlyphRange(range, bounds_.topLeft(), context);
        }
    }
    if (hasShadow_) switchShadowOff(context);
    context.restoreGState();
}
