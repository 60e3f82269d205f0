// Editing a text area on the canvas: creation with the text tool, the editor's life (made, placed at
// the canvas zoom, given the keyboard, taken away), the box following the typed text, the caret, the
// selection and the editing ring drawn by the graphic for the invisible editor, and conversions
// between canvas points and the editor's layout. An edit that leaves the text empty removes the text
// area, unless the end comes from an undo. Main thread.

#include "text/GVTextArea.h"

#include "canvas/GVCanvas.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Clock.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "text/GVTextPaletteViewController.h"
#include "text/GVTextView.h"

#include <QApplication>
#include <QPalette>
#include <cmath>
#include <limits>

bool GVForTheLoveOfAllThatIsHolyDontTakeOnColorChangesRightNow = false;

void GVTextAreaEditorDelegate::textDidChange(ns::TextView &) {
    area_.textDidChange();
}

void GVTextAreaEditorDelegate::textViewDidChangeSelection(ns::TextView &view) {
    area_.drawInsertionPoint(true, area_.insertionPointRect());
    ns::NotificationCenter::defaultCenter().postNotificationName(GVTextViewDidChangeSelectionNotification,
                                                                 static_cast<GVTextView *>(&view));
}

namespace {

// The circle-text tool: a text on a circle is edited with it.
constexpr qint64 kCircleTextTool = 39;

QColor accentColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

ns::Font fontOf(const QVariant &v) {
    return v.canConvert<ns::Font>() && v.isValid() ? v.value<ns::Font>() : ns::Font();
}

// The text palette new text of the document starts from; none while no palette exists.
GVTextPaletteViewController *paletteFor(const GVTextArea &area) {
    const auto document = area.document();
    return GVTextPaletteViewController::paletteForDocument(dynamic_cast<const GVDocument *>(document.get()));
}

// The typing font of a new text: the text palette's font, or the user font at 18 points without one.
ns::Font typingFont(const GVTextArea &area) {
    if (GVTextPaletteViewController *palette = paletteFor(area)) {
        const ns::Font font = palette->selectedFont();
        if (!font.isNull()) return font;
    }
    return ns::Font::userFontOfSize(18);
}

GVCanvas *canvasWidgetOf(GVLayerCanvasServices *canvas) {
    return dynamic_cast<GVCanvas *>(canvas);
}

} // namespace

GVTextView *GVTextArea::editor() const {
    return editor_.data();
}

bool GVTextArea::hasEditor() const {
    return !editor_.isNull();
}

// A canvas widget that went (its window closed) while the text was edited is not used again.
static GVLayerCanvasServices *liveCanvas(GVLayerCanvasServices *canvas, bool isWidget,
                                         const QPointer<QWidget> &widget) {
    return isWidget && !widget ? nullptr : canvas;
}

// ---- Creation ----

ns::ParagraphStyle GVTextArea::modifyParagraphStyleForCreation(ns::ParagraphStyle style) const {
    // New box text takes the text palette's alignment (left keeps the style as it is).
    if (GVTextPaletteViewController *palette = paletteFor(*this)) {
        const int alignment = palette->paragraphAlignment();
        if (alignment != 0) style.alignment = ns::TextAlignment(alignment);
    }
    return style;
}

void GVTextArea::makeDefaultSize() {
    const ns::Font font = typingFont(*this);
    const double side = std::ceil(font.ascender() + std::abs(font.descender()));
    const QRectF box = bounds();
    setBounds(QRectF(box.x(), box.y() - std::floor(side * 0.5), side, side));
}

void GVTextArea::didFinishCreationDrag(int dragSteps, GVLayerCanvasServices *canvas) {
    setNeedsToSetParagraphStyleProperties(true);
    setKeepBoundsWhenEditing(false);
    const QRectF dragged = bounds();
    if (dragSteps < 2) {
        makeDefaultSize();
    } else if (dragged.width() > 50 && dragged.height() > 30) {
        setKeepBoundsWhenEditing(!ns::UserDefaults::standardUserDefaults().boolForKey(
            QStringLiteral("ignoreTextBoxStaticCreationBounds")));
    }
    setLineJoinStyle(1);
    if (keepBoundsWhenEditing_) return;
    // The box follows the typing: it is fitted to the (still empty) first line of the editor.
    GVTextView *view = makeEditor(canvas);
    view->layoutManager().ensureLayoutForTextContainer(&view->textContainer());
    QRectF used = view->layoutManager().usedRectForTextContainer(&view->textContainer());
    const QRectF extra = view->layoutManager().extraLineFragmentRect();
    const double lineHeight = view->caretRect().height();
    used.setHeight(std::max({used.height(), extra.isNull() ? 0.0 : extra.height(), lineHeight}));
    QRectF box = bounds();
    if (used.height() > box.height()) {
        box.moveTop(box.y() - (used.height() - box.height()));
        box.setHeight(used.height());
    }
    if (used.width() > box.width()) box.setWidth(used.width());
    setBounds(box);
}

// ---- The editor ----

QRectF GVTextArea::editorBounds(GVLayerCanvasServices *canvas) const {
    if (!canvas) return QRectF();
    const QRectF box = bounds();
    const QPointF a = canvas->canvasViewPointForCanvasPoint(box.topLeft());
    const QPointF b = canvas->canvasViewPointForCanvasPoint(box.bottomRight());
    return QRectF(a, b).normalized();
}

GVTextView *GVTextArea::makeEditor(GVLayerCanvasServices *canvas) {
    if (editor_) return editor_.data();
    auto self = std::static_pointer_cast<GVTextArea>(shared_from_this());
    QWidget *parent = dynamic_cast<QWidget *>(canvas);
    GVTextView *view = new GVTextView(self, parent);
    editor_ = view;
    editor_->setCanvas(canvas);
    editingCanvas_ = canvas;
    editingCanvasWidget_ = parent;
    editingCanvasIsWidget_ = parent != nullptr;
    editor_->textContainer().setLineFragmentPadding(textPadding_);
    editor_->textContainer().setSize(QSizeF(bounds().width(), 10000000));
    editor_->setTextStorage(&contents());

    // Typing undo goes to the document's undo manager, for this graphic, through a weak link.
    std::weak_ptr<GVTextArea> weak = self;
    ns::TextView::UndoSupport support;
    const auto document = this->document();
    support.manager = document ? document->undoManager() : nullptr;
    support.target = static_cast<const void *>(static_cast<GVGraphic *>(this));
    support.text = [weak]() -> ns::MutableAttributedString * {
        auto area = weak.lock();
        return area ? &area->contents() : nullptr;
    };
    support.changed = [weak] {
        if (auto area = weak.lock()) area->textDidChange();
    };
    editor_->setUndoSupport(std::move(support));

    // An empty text gets the typing attributes of a new text.
    if (contents().isEmpty()) {
        ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
        ns::ParagraphStyle style;
        style.paragraphSpacing = defaults.doubleForKey(QStringLiteral("lastParaParagraphSpacing"));
        style.minimumLineHeight = style.maximumLineHeight =
            defaults.doubleForKey(QStringLiteral("lastParaLineSpacing"));
        if (needsToSetParagraphStyleProperties_) {
            style = modifyParagraphStyleForCreation(style);
            needsToSetParagraphStyleProperties_ = false;
        }
        ns::AttributeDictionary attributes{
            {ns::FontAttributeName, QVariant::fromValue(typingFont(*this))},
            {ns::ParagraphStyleAttributeName, QVariant::fromValue(style)},
            {ns::ForegroundColorAttributeName, GVTextColorFromColor(textFillColor())},
            {ns::BaselineOffsetAttributeName, defaults.doubleForKey(QStringLiteral("lastBaselineOffset"))}};
        if (defaults.integerForKey(QStringLiteral("lastKernSpacing")) != 0)
            attributes.insert(ns::KernAttributeName,
                              defaults.doubleForKey(QStringLiteral("lastKernSpacing")));
        editor_->setTypingAttributes(attributes);
    } else {
        editor_->setTypingAttributes(contents().attributesAtIndex(0));
    }
    editorDelegate_ = std::make_unique<GVTextAreaEditorDelegate>(*this);
    editor_->setDelegate(editorDelegate_.get());
    return view;
}

void GVTextArea::scaleEditor(GVLayerCanvasServices *canvas) {
    if (!editor_) return;
    if (GVCanvas *view = canvasWidgetOf(canvas)) {
        // The focus widget covers the box as the canvas shows it (turned boxes: their bounding box).
        const QRectF rotated = rotatedBounds();
        const QPointF a =
            view->widgetPointFromViewPoint(canvas->canvasViewPointForCanvasPoint(rotated.topLeft()));
        const QPointF b =
            view->widgetPointFromViewPoint(canvas->canvasViewPointForCanvasPoint(rotated.bottomRight()));
        editor_->setGeometry(QRectF(a, b).normalized().toAlignedRect());
    } else if (canvas) {
        editor_->setGeometry(editorBounds(canvas).toAlignedRect());
    }
    editor_->textContainer().setSize(QSizeF(bounds().width(), bounds().height()));
    editor_->textContainer().setLineFragmentPadding(textPadding_);
}

bool GVTextArea::beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) {
    // A text on a circle is edited with the circle-text tool, whatever tool began the editing (the
    // move tool's double click, the text tool's click): the tool is chosen before this graphic becomes
    // the layer's editing graphic, as a change of tool ends the layer's editing. Box text and text on
    // a path keep the tool they are edited with: the text tool's presses go to its own box editing,
    // which would take a path text's glyph clicks and handle drags away.
    auto *owner = dynamic_cast<GVShapeLayer *>(layer());
    GVShapePaletteInterface *palette =
        graphicType() == 39 ? GVShapePaletteInterface::forDocument(document().get()) : nullptr;
    if (palette && !(owner && owner->editingGraphic().get() == this) &&
        palette->selectedToolTag() != kCircleTextTool)
        palette->setSelectedToolTag(kCircleTextTool);
    GVTextView *view = makeEditor(canvas);
    if (canvas && !editingCanvas_) editingCanvas_ = canvas;
    view->setCanvas(editingCanvas_);
    scaleEditor(editingCanvas_);
    view->show();
    view->setFocus(Qt::OtherFocusReason);
    // The canvas takes the keyboard back when the press that began the editing ends: the editor
    // takes it again once the press is over.
    QMetaObject::invokeMethod(
        view, [view] { view->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    // The caret, the selection and the ring are drawn on the canvas's overlay while the edit lasts.
    if (editingCanvas_ && !editingOrnament_) {
        std::weak_ptr<GVTextArea> weak = std::static_pointer_cast<GVTextArea>(shared_from_this());
        GVLayerCanvasServices *services = editingCanvas_;
        editingOrnament_ = services->addSurfaceOrnamentWithDrawer([weak, services](cg::Context &context) {
            if (auto area = weak.lock()) area->drawEditingOverlay(context, *services);
        });
    }
    if (auto *shapeLayer = dynamic_cast<GVShapeLayer *>(layer())) {
        if (!shapeLayer->isGraphicSelected(*this)) shapeLayer->selectGraphic(shared_from_this());
        // The layer knows what it edits: choosing another tool ends this editing through it.
        shapeLayer->setEditingGraphic(shared_from_this());
    }
    didChange();
    const bool creating = [&] {
        auto *shapeLayer = dynamic_cast<GVShapeLayer *>(layer());
        return shapeLayer && shapeLayer->creatingGraphic().get() == this;
    }();
    if (event.type() == ns::Event::LeftMouseDown && !creating && editingCanvas_) {
        const QPointF point = editingCanvas_->canvasPointForEvent(event);
        editorMouseDown(point, event.clickCount(), event.modifierFlags() & ns::Event::ShiftKeyMask);
    } else {
        view->setSelectedRange(ns::makeRange(contents().length(), 0));
    }
    drawInsertionPoint(true, insertionPointRect_);
    return true;
}

bool GVTextArea::beginEditing(GVLayerCanvasServices *canvas) {
    return beginEditingWithEvent(ns::Event(), canvas);
}

void GVTextArea::textDidChange() {
    if (!editor_) return;
    const QRectF box = bounds();
    const QSizeF required = requiredSizeForWidth(
        keepBoundsWhenEditing_ ? box.width() : double(std::numeric_limits<float>::max()));
    if (required.width() > box.width() || required.height() > box.height()) {
        QRectF grown = box;
        if (!keepBoundsWhenEditing_ && required.width() > box.width()) grown.setWidth(required.width());
        if (required.height() > box.height()) {
            const double growth = std::ceil(float(required.height() - box.height()));
            grown.setHeight(box.height() + growth);
            grown.moveTop(box.y() - growth);
        }
        if (grown != box) {
            // The growth belongs to the typing: one Undo takes the typed word away, not a box step
            // per character (a box that follows the typing only grows, so the larger box is harmless).
            const auto document = this->document();
            ns::UndoManager *undo = document ? document->undoManager() : nullptr;
            if (undo) undo->disableUndoRegistration();
            setBoundsKeepingTopLeftCornerWithAngle(grown);
            if (undo) undo->enableUndoRegistration();
            scaleEditor(editingCanvas_);
        }
    }
    // Measured after every change, so the "clipped" highlight goes when the text fits again.
    ns::LayoutManager &lm = editor_->layoutManager();
    clipped_ = lm.firstUnlaidCharacterIndex() < contents().length();
    drawInsertionPoint(true, insertionPointRect_);
}

void GVTextArea::endEditingInView(GVLayerCanvasServices *canvas) {
    if (inChangeTransaction()) commitChangeTransaction();
    junkFillColor_.reset();
    editingCanvas_ = liveCanvas(editingCanvas_, editingCanvasIsWidget_, editingCanvasWidget_);
    if (!editingCanvas_) editingOrnament_.reset();
    if (!canvas) canvas = editingCanvas_;
    if (editingOrnament_ && editingCanvas_) {
        editingCanvas_->removeSurfaceOrnamentWithToken(editingOrnament_);
        // The ornament has no area of its own: the whole overlay is drawn again without it.
        if (auto *view = canvasWidgetOf(editingCanvas_)) view->setSurfaceNeedsDisplay();
    }
    editingOrnament_.reset();
    if (editor_) {
        GVTextView *view = editor_.data();
        editor_ = nullptr;
        view->setDelegate(nullptr);
        view->clearTextArea();
        view->setTextStorage(nullptr);
        view->setUndoSupport({});
        view->clearFocus();
        if (editingCanvasWidget_) editingCanvasWidget_->setFocus(Qt::OtherFocusReason);
        view->hide();
        // The editor may be inside its own key handler (Escape, keypad Enter): it goes afterwards.
        if (view->isHandlingEvent())
            view->deleteLater();
        else
            delete view;
    }
    editorDelegate_.reset();
    editingCanvas_ = nullptr;
    editingCanvasIsWidget_ = false;
    editingCanvasWidget_ = nullptr;
    if (auto *shapeLayer = dynamic_cast<GVShapeLayer *>(layer());
        shapeLayer && shapeLayer->editingGraphic().get() == this)
        shapeLayer->setEditingGraphic(nullptr);
    if (layer()) layer()->invalidateGraphic(*this);

    const QString text = contents().string();
    const auto document = this->document();
    ns::UndoManager *undo = document ? document->undoManager() : nullptr;
    if ((text.isEmpty() || text == QStringLiteral(" ")) && shouldDeleteOnEndEdigingWhenEmpty() &&
        !(undo && undo->isUndoing())) {
        auto self = shared_from_this();
        if (auto *shapeLayer = dynamic_cast<GVShapeLayer *>(layer())) shapeLayer->removeGraphic(self);
        if (undo) undo->removeAllActionsWithTarget(static_cast<const void *>(static_cast<GVGraphic *>(this)));
    }
    (void)canvas;
}

void GVTextArea::wasDeselected() {
    GVBoxedShape::wasDeselected();
    if (editor_) endEditingInView(editingCanvas_);
}

// ---- Conversions ----

double GVTextArea::editorVerticalAlignmentOffset() {
    if (textVerticalAlignment_ == 0 || !editor_) return 0;
    const QRectF used = editor_->layoutManager().usedRectForTextContainer(&editor_->textContainer());
    const double free = bounds().height() - used.height();
    return textVerticalAlignment_ == 2 ? free : free * 0.5;
}

QPointF GVTextArea::convertCanvasPointToEditor(QPointF canvasPoint) {
    const QRectF box = bounds();
    double firstLine = 0, firstSize = 0;
    drawingFirstLineOffset(&firstLine, &firstSize);
    const double v = editorVerticalAlignmentOffset();
    QPointF p = canvasPoint;
    const double angle = currentAngle();
    if (std::abs(angle) > 1e-6) {
        const QPointF c = rotationCenter();
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(-angle);
        t.translate(-c.x(), -c.y());
        p = t.map(p);
    }
    return QPointF(p.x() - box.x(), (box.y() + box.height()) - p.y() - v - firstLine);
}

QPointF GVTextArea::convertEditorPointToCanvas(QPointF editorPoint) {
    const QRectF box = bounds();
    double firstLine = 0, firstSize = 0;
    drawingFirstLineOffset(&firstLine, &firstSize);
    const double v = editorVerticalAlignmentOffset();
    QPointF p(box.x() + editorPoint.x(), (box.y() + box.height()) - (editorPoint.y() + v + firstLine));
    const double angle = currentAngle();
    if (std::abs(angle) > 1e-6) {
        const QPointF c = rotationCenter();
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(angle);
        t.translate(-c.x(), -c.y());
        p = t.map(p);
    }
    return p;
}

void GVTextArea::editorMouseDown(QPointF canvasPoint, int clickCount, bool extend) {
    if (!editor_) return;
    editor_->mouseDownAtPoint(convertCanvasPointToEditor(canvasPoint), std::max(1, clickCount), extend);
    // A click in the text gives the editor the keyboard again (a palette field may have had it).
    focusEditor();
}

void GVTextArea::editorMouseDragged(QPointF canvasPoint) {
    if (editor_) editor_->mouseDraggedToPoint(convertCanvasPointToEditor(canvasPoint));
}

// ---- Caret, selection, ring ----

void GVTextArea::drawInsertionPoint(bool, const QRectF &rect) {
    insertionPointRect_ = rect;
    timeSinceSelectionChange_ = ns::absoluteTime();
    if (layer()) {
        layer()->invalidateGraphic(*this);
        layer()->invalidateGraphicSurface(*this);
    }
    if (editingOrnament_ && editingCanvas_) {
        // The ornament's area is redrawn by removing and adding it again at the same place.
        if (auto *view = canvasWidgetOf(editingCanvas_)) view->setSurfaceNeedsDisplay();
    }
}

cg::Color GVTextArea::insertionPointColor() const {
    const double now = ns::absoluteTime();
    const cg::Color accent = cg::Color::fromQColor(accentColor());
    if (now - timeSinceSelectionChange_ < 0.05) return accent;
    return (long long)std::floor(2 * now) % 2 != 0 ? cg::Color::rgb(1, 1, 1) : accent;
}

namespace {

// A rectangle of the editor's layout as a closed outline on the canvas.
cg::Path editorRectToCanvas(GVTextArea &area, const QRectF &r) {
    cg::Path path;
    path.moveTo(area.convertEditorPointToCanvas(r.topLeft()));
    path.lineTo(area.convertEditorPointToCanvas(r.topRight()));
    path.lineTo(area.convertEditorPointToCanvas(r.bottomRight()));
    path.lineTo(area.convertEditorPointToCanvas(r.bottomLeft()));
    path.closePath();
    return path;
}

} // namespace

std::optional<cg::Path> GVTextArea::insertionPointPath() {
    if (!editor_ || editor_->selectedRange().length > 0) return std::nullopt;
    QRectF r = editor_->caretRect();
    if (editor_->hasMarkedText()) {
        // The caret stands inside the composed text, drawn after the caret's character.
        const ns::Font font = fontOf(editor_->typingAttributes().value(ns::FontAttributeName));
        const QFontMetricsF metrics(font.isNull() ? ns::defaultTextFont().qFont() : font.qFont());
        r.moveLeft(r.x() + metrics.horizontalAdvance(editor_->markedText().left(editor_->markedCursor())));
    }
    if (r.height() <= 0) return std::nullopt;
    r.setWidth(2);
    return editorRectToCanvas(*this, r);
}

std::vector<cg::Path> GVTextArea::selectionBackgroundPaths() {
    std::vector<cg::Path> paths;
    if (!editor_ || editor_->selectedRange().length == 0) return paths;
    const ns::Range selected = editor_->selectedRange();
    for (const QRectF &r :
         editor_->layoutManager().rectArrayForCharacterRange(selected, selected, &editor_->textContainer()))
        paths.push_back(editorRectToCanvas(*this, r));
    return paths;
}

std::optional<cg::Path> GVTextArea::markedTextUnderlinePath() {
    if (!editor_ || !editor_->hasMarkedText()) return std::nullopt;
    const QRectF caret = editor_->caretRect();
    const ns::Font font = fontOf(editor_->typingAttributes().value(ns::FontAttributeName));
    const QFontMetricsF metrics(font.isNull() ? ns::defaultTextFont().qFont() : font.qFont());
    const double width = metrics.horizontalAdvance(editor_->markedText());
    return editorRectToCanvas(*this, QRectF(caret.x(), caret.bottom() - 1.5, width, 1));
}

std::optional<cg::Path> GVTextArea::editingRingPath(double outset) {
    return editorRectToCanvas(
        *this, QRectF(QPointF(0, 0), bounds().size()).adjusted(-outset, -outset, outset, outset));
}

void GVTextArea::drawEditingOverlay(cg::Context &context, GVLayerCanvasServices &canvas) {
    if (!editor_) return;
    auto toView = [&](const cg::Path &path) {
        cg::Path mapped;
        for (const cg::PathElement &e : path.elements()) {
            cg::PathElement m = e;
            for (QPointF &p : m.points)
                p = canvas.canvasViewPointForCanvasPoint(p);
            mapped.appendElement(m);
        }
        return mapped.toQPainterPath();
    };
    context.saveGState();
    // The ring: the focus colour at half opacity around the box.
    QColor focus = accentColor();
    focus.setAlphaF(0.5);
    context.setStrokeColor(cg::Color::fromQColor(focus));
    context.setLineWidth(6);
    // Just outside the box, so the ring never covers the glyphs at the box's edges.
    const QPointF unit = canvas.canvasViewPointForCanvasPoint(QPointF(1, 0)) -
                         canvas.canvasViewPointForCanvasPoint(QPointF(0, 0));
    const double zoom = std::max(1e-6, std::hypot(unit.x(), unit.y()));
    const double outset = 4 / zoom;
    if (const auto ring = editingRingPath(outset)) context.strokePath(toView(*ring));
    // The selection behind the caret, in the selected-text colour made see-through so the glyphs stay
    // readable (the layer draws the glyphs underneath, from its own copies).
    QColor selection = accentColor();
    selection.setAlphaF(0.35);
    context.setFillColor(cg::Color::fromQColor(selection));
    for (const cg::Path &path : selectionBackgroundPaths())
        context.fillPath(toView(path));
    // The composed text, underlined, and its glyphs in the typing colour.
    if (auto underline = markedTextUnderlinePath()) {
        const QColor colour =
            editor_->typingAttributes().value(ns::ForegroundColorAttributeName).value<QColor>();
        context.setFillColor(cg::Color::fromQColor(colour.isValid() ? colour : QColor(Qt::black)));
        context.fillPath(toView(*underline));
    }
    if (auto caret = insertionPointPath()) {
        const cg::Color colour = insertionPointColor();
        context.setFillColor(colour);
        context.setStrokeColor(colour);
        context.setLineWidth(1);
        const QPainterPath path = toView(*caret);
        context.fillPath(path);
        context.strokePath(path);
    }
    context.restoreGState();
}

void GVTextArea::drawTextMetrics(cg::Context &context, double scale) {
    const ns::AttributedString text = textSnapshot();
    if (text.isEmpty()) return;
    const auto document = this->document();
    const double canvasHeight = document ? document->canvasBounds().height() : 0.0;
    const QRectF box = bounds();
    double offset = 0, firstSize = 0;
    drawingFirstLineOffset(&offset, &firstSize);
    ns::LayoutManager lm;
    auto container =
        std::make_shared<ns::TextContainer>(QSizeF(box.width(), box.height() - offset + firstSize));
    container->setLineFragmentPadding(textPadding_);
    lm.addTextContainer(container);
    lm.setAttributedString(text);
    const ns::Range glyphs = lm.glyphRangeForTextContainer(container.get());
    // Layout (y down from the box top) to overlay pixels: flipped over the canvas, scaled, turned.
    const QPointF centre = rotationCenter();
    QTransform toOverlay;
    toOverlay.scale(scale, scale);
    toOverlay.translate(centre.x(), canvasHeight - centre.y());
    const double angle = currentAngle();
    if (std::abs(angle) > 1.1920928955078125e-7) toOverlay.rotate(-angle);
    toOverlay.translate(box.x() - centre.x(),
                        (canvasHeight - (box.y() + box.height())) - (canvasHeight - centre.y()) + offset);
    auto line = [&](double x1, double x2, double y) {
        QPainterPath path;
        const QPointF a = toOverlay.map(QPointF(x1, y)), b = toOverlay.map(QPointF(x2, y));
        path.moveTo(std::round(a.x()), std::round(a.y()));
        path.lineTo(std::round(b.x()), std::round(b.y()));
        context.strokePath(path);
    };
    context.saveGState();
    context.setLineWidth(1);
    lm.enumerateLineFragmentsForGlyphRange(
        glyphs, [&](QRectF rect, QRectF used, ns::TextContainer *, ns::Range range, bool *) {
            if (range.length == 0 || used.width() <= 1.1920928955078125e-7) return;
            const double baseline = rect.y() + lm.baselineOffsetForGlyphAtIndex(qsizetype(range.location));
            ns::Font font = fontOf(text.attribute(ns::FontAttributeName, qsizetype(range.location)));
            if (font.isNull()) font = ns::defaultTextFont();
            context.setLineDash(0, {});
            context.setStrokeColor(cg::Color::rgb(0, 0, 0));
            line(used.left(), used.right(), baseline);
            line(used.left(), used.right(), baseline - font.ascender());
            context.setStrokeColor(cg::Color::rgb(0, 0, 0, 0.75));
            context.setLineDash(0, {10, 5});
            line(used.left(), used.right(), baseline - font.xHeight());
            line(used.left(), used.right(), baseline - font.capHeight());
            line(used.left(), used.right(), baseline - font.descender());
        });
    context.restoreGState();
}

bool GVTextArea::convertFonts(const std::function<ns::Font(const ns::Font &)> &convert, bool edited) {
    if (edited)
        if (GVTextView *view = editor()) {
            view->changeFont(convert);
            return true;
        }
    ns::MutableAttributedString copy(contents());
    if (copy.isEmpty()) return false;
    copy.updateAttributes(ns::makeRange(0, copy.length()), [&](ns::AttributeDictionary &a) {
        const ns::Font font = fontOf(a.value(ns::FontAttributeName));
        if (font.isNull()) return;
        const ns::Font converted = convert(font);
        if (!converted.isNull()) a.insert(ns::FontAttributeName, QVariant::fromValue(converted));
    });
    setContents(copy);
    return true;
}

bool GVTextArea::applyTextStyle(const ns::AttributedString &style, bool edited) {
    if (style.isEmpty()) return false;
    GVTextView *view = edited ? editor() : nullptr;
    const ns::AttributedString current = view ? ns::AttributedString(*view->textStorage()) : contents();
    if (current.isEmpty()) return false;
    ns::AttributeDictionary attributes = style.attributesAtIndex(0);
    const ns::Font own = fontOf(current.attributesAtIndex(0).value(ns::FontAttributeName));
    const ns::Font styled = fontOf(attributes.value(ns::FontAttributeName));
    const bool rtfDefault = !styled.isNull() && styled.familyName() == QLatin1String("Helvetica") &&
                            std::abs(styled.pointSize() - 12) < 1e-9;
    if (own.isNull() || styled.isNull() || rtfDefault) attributes.remove(ns::FontAttributeName);
    const ns::Range range = view ? view->selectedRange() : ns::makeRange(0, current.length());
    ns::MutableAttributedString copy(current);
    copy.addAttributes(attributes, range);
    if (view) {
        view->replaceCharactersInRange(ns::makeRange(0, current.length()), copy,
                                       QStringLiteral("Text Style"));
        view->setSelectedRange(range);
    } else {
        setContents(copy);
    }
    return true;
}
