#pragma once

#include "graphics/GVBoxedShape.h"
#include "ns/AttributedString.h"
#include "ns/LayoutManager.h"
#include "ns/NotificationCenter.h"
#include "ns/ParagraphStyle.h"
#include "ns/TextStorage.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class GVTextView;
class GVTextAreaEditorDelegate;

// Rich text in a rotatable box on a shape layer (graphic type 4). The text lives in one text storage
// that is never replaced (edits replace its characters, so observers and layout managers stay valid);
// during a change transaction the operations work on a copy (the direct contents) that commit applies
// as one undoable step. The text is laid out in the box (padding, first-line offset, vertical
// alignment), measured against it, drawn with a text fill (colours of the runs, or a gradient clipped
// to the glyphs) over a text stroke, archived as RTF under "RTFD".
//
// Main thread, except drawInCanvas, which the shape layer runs on its drawing queue: a draw reads
// an immutable snapshot of the text, published under a lock after every change, never the storage.
// Canvas coordinates are y up; the layout's are the box's, y down from its top-left corner.
class GVTextArea : public GVBoxedShape {
public:
    GVTextArea();
    ~GVTextArea() override;

    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("TextArea"); }
    int graphicType() const override { return 4; }
    bool isTextArea() const override { return true; }
    QString textString() const override { return plainText(); }
    bool isEditable() const override { return true; }
    bool shouldKeepAspectRatioWhenShiftIsHeld() const override { return true; }
    bool shouldDrawBoundsWhenChanging() const override { return true; }
    virtual bool shouldDeleteOnEndEdigingWhenEmpty() const { return true; }
    double cornerRadius() const override { return 0; }
    static QSizeF minSize() { return QSizeF(10, 10); }
    static QSizeF maxSize() { return QSizeF(3.4028234663852886e38, 3.4028234663852886e38); }

    // ---- The text ----
    // The direct contents during a transaction that made them, else the stored storage.
    ns::TextStorage &contents();
    const ns::TextStorage &contents() const;
    ns::TextStorage &storedContents() { return *storage_; }
    const ns::TextStorage &storedContents() const { return *storage_; }
    bool hasDirectContents() const { return directContents_ != nullptr; }
    // The transaction copy, made from the stored text when missing.
    ns::TextStorage &makeDirectContents();
    // Replaces every character of the stored storage (undoable; redraws).
    void setContents(const ns::AttributedString &text);
    void setContents(const QString &plain);
    // The whole text as an ns::AttributedString; setting it registers no undo of its own (the callers'
    // steps do: a knob resize gives the text back, a conversion's new graphic is undone whole).
    QVariant textContents() const override;
    void setTextContents(const QVariant &text) override;
    void setString(const QString &plain) { setContents(plain); }
    // Parses UTF-8 HTML (loading no resource); nothing changes when it yields no text.
    bool setHTMLString(const QString &html);
    // The drawing thread's view of the text (a copy that later edits never change).
    ns::AttributedString textSnapshot() const;
    QString plainText() const { return contents().string(); }

    // ---- Settings ----
    void setAlignment(ns::TextAlignment alignment);
    void setTextAlignment(int alignment) override { setAlignment(ns::TextAlignment(alignment)); }
    bool toggleWholeTextUnderline() override;
    int textVerticalAlignment() const { return textVerticalAlignment_; }
    void setTextVerticalAlignment(int alignment);
    bool keepBoundsWhenEditing() const { return keepBoundsWhenEditing_; }
    void setKeepBoundsWhenEditing(bool flag);
    double textPadding() const { return textPadding_; }
    void setTextPadding(double padding) { textPadding_ = padding; }
    bool clipFirstLineWithShortLineHeight() const { return clipFirstLineWithShortLineHeight_; }
    void setClipFirstLineWithShortLineHeight(bool flag) { clipFirstLineWithShortLineHeight_ = flag; }
    bool clipped() const { return clipped_; }
    void setClipped(bool flag) { clipped_ = flag; }
    int editingPleaseDontDraw() const { return editingPleaseDontDraw_; }
    double lastTextVertialAlignmentOffset() const { return lastTextVertialAlignmentOffset_; }
    void setLastTextVertialAlignmentOffset(double offset) { lastTextVertialAlignmentOffset_ = offset; }
    const std::optional<cg::Color> &junkFillColor() const { return junkFillColor_; }
    void setJunkFillColor(const std::optional<cg::Color> &color) { junkFillColor_ = color; }
    bool needsToSetParagraphStyleProperties() const { return needsToSetParagraphStyleProperties_; }
    void setNeedsToSetParagraphStyleProperties(bool flag) { needsToSetParagraphStyleProperties_ = flag; }
    // The editor while the text is edited on the canvas (GVTextArea+Editing.cpp); none otherwise.
    GVTextView *editor() const;
    // Every font of the text through the conversion, or, when `edited` and an editor is open, the
    // fonts of the editor's selection (and its typing attributes); false for an empty text that is
    // not being edited.
    bool convertFonts(const std::function<ns::Font(const ns::Font &)> &convert, bool edited);
    // A text style (the attributes of the style text's first character) laid over the whole text, or,
    // when `edited` and an editor is open, over the editor's selection, which stays selected. The
    // style's font is left out when this text still has no font of its own (the default) or when the
    // style names none or the RTF default (Helvetica 12). False when there was nothing to style.
    bool applyTextStyle(const ns::AttributedString &style, bool edited);
    bool hasEditor() const;
    QRectF insertionPointRect() const { return insertionPointRect_; }
    void setInsertionPointRect(const QRectF &rect) { insertionPointRect_ = rect; }
    // The shift-drag resize record.
    const std::optional<ns::AttributedString> &resizeStartContents() const { return resizeStartContents_; }
    double resizeStartWidth() const { return resizeStartWidth_; }
    bool resizeStartTextFits() const { return resizeStartTextFits_; }

    // ---- Layout and measurement ----
    // The shared layout manager (one container of 10 000 000 square points, padding textPadding).
    ns::LayoutManager &layoutManager();
    ns::TextContainer &sharedContainer();
    // The first-line offset and first font size; the arguments are left alone when there is none.
    void getFirstLineHeightOffset(double *offset, double *firstFontSize) const;
    // The offset of step "first line" as drawing uses it: 0 with clipFirstLineWithShortLineHeight.
    void drawingFirstLineOffset(double *offset, double *firstFontSize) const;
    double textVerticalAlignmentOffset() { return textVerticalAlignmentOffsetNeedsLM(true); }
    double textVerticalAlignmentOffsetNeedsLM(bool needsLayoutManager);
    QSizeF requiredSizeForWidth(double width);
    QSizeF naturalSize();
    double naturalHeight() { return naturalSize().height(); }
    void makeNaturalSize() override;
    void sizeBoxToFit() { makeNaturalSize(); }
    bool textFitsInSize(QSizeF size);
    double maxFontSize() const;
    QRectF maxBoundingBox() const;

    // ---- Drawing and hit testing ----
    void drawInCanvas(cg::Context &context) override;
    void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                             const cg::Color &highlightColor) override;
    QRectF drawingBounds() const override;
    bool pointInGraphic(QPointF point) const override;

    // ---- Colours ----
    cg::Color textFillColor() const override;
    void setTextFillColor(const std::optional<cg::Color> &color) override;
    void setTextFillColor(const std::optional<cg::Color> &color, bool ignoreMixed);
    bool isSolidColor() const;
    std::optional<cg::Color> textColor() const;
    void matchShapeColorsToTextRunsInDocument(const std::shared_ptr<GVDocumentInterface> &document);

    // ---- Graphic protocol ----
    void takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) override;
    QString displayNameForContextMenu() const override;
    QString description() const override;
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;
    void beginChangeTransaction() override;
    void commitChangeTransaction() override;
    void rollbackTransaction() override;

    // ---- Sizing and scaling (GVTextArea+Sizing.cpp) ----
    int resizeByMovingKnob(int knob, QPointF point, const Modifiers &modifiers) override;
    void didResizeToScale(double scale) override;
    void applyTransform(const QTransform &transform, const QVariantMap &info) override;
    void scaleXBy(double sx, double sy) override;
    void scaleText(double scale);
    // Rescales fonts, paragraph spacing and indents, kern and baseline offsets of the text by the factor
    // (nothing for an empty text or a factor that is not positive and finite).
    void resizeTextStorage(ns::MutableAttributedString &text, double scale, bool adjustBounds = true);
    void scaleUpBoundsToUnclipText();
    void setAngle(double angle) override;
    void rotateToAngle(double angle) override;
    void rotateAroundPoint(QPointF point, double angle) override;
    QVariantMap fontWillChange();
    void fontDidChange(const QVariantMap &info);
    unsigned countOfWrappedLines();
    void widdenToFitCountOfLines(unsigned count);

    // ---- Content commands (GVTextArea+Commands.cpp) ----
    void stepKerningBy(double amount) override;
    void stepLeadingBy(double amount) override;
    void stepBaselineBy(double amount) override;
    void removeKerning() override;
    void scaleFontSizeFrom(double firstSize, double lastSize);
    void replaceOccurrencesOfString(const QString &search, const QString &replacement) override;
    void replaceTextWithAutomationString(const QString &string, const QString &format) override;
    void klReplaceCharactersInRange(ns::Range range, const ns::AttributedString &text);
    // The glyph outlines (canvas coordinates, rotated with the box); none for an empty text.
    std::shared_ptr<::KLBezierPath> textOutlineBezierPath() const;
    // The same outlines one glyph each, placed as textOutlineBezierPath places them.
    std::vector<cg::Path> glyphOutlinePaths() const override;

    // ---- Editing on the canvas (GVTextArea+Editing.cpp) ----
    // Creation with the text tool, after the shape layer's creation drag (in the creation transaction):
    // a click (fewer than 2 drag steps) gets the default size; a drag wider than 50 and higher than 30
    // keeps its width unless "ignoreTextBoxStaticCreationBounds" is on; a box that follows the typing
    // is fitted to the first line of the empty text.
    void didFinishCreationDrag(int dragSteps, GVLayerCanvasServices *canvas);
    // The transaction box becomes a square of the typing font's line height centred on the click.
    void makeDefaultSize() override;
    virtual ns::ParagraphStyle modifyParagraphStyleForCreation(ns::ParagraphStyle style) const;
    // Makes the editor when none exists (over the canvas widget when the canvas is one).
    GVTextView *makeEditor(GVLayerCanvasServices *canvas);
    // The box in the canvas view's coordinates (the zero rectangle without a canvas).
    QRectF editorBounds(GVLayerCanvasServices *canvas) const;
    // Places the editor over the box at the canvas zoom and gives its container the box size.
    virtual void scaleEditor(GVLayerCanvasServices *canvas);
    // Starts editing: makes and places the editor, gives it the keyboard, and passes a left press on
    // to it (the caret goes where the click was) unless the text is being created.
    bool beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) override;
    bool beginEditing(GVLayerCanvasServices *canvas);
    // After every change in the editor: grows the box to the text and measures `clipped` again.
    virtual void textDidChange();
    // Ends editing; an empty or " " text is then removed from its layer (not during undo).
    void endEditingInView(GVLayerCanvasServices *canvas) override;
    void wasDeselected() override;
    // A press or drag at a canvas point while editing: the caret or selection follows.
    virtual void editorMouseDown(QPointF canvasPoint, int clickCount, bool extend);
    virtual void editorMouseDragged(QPointF canvasPoint);
    // Between canvas points and the editor's layout coordinates (rotation, vertical alignment and
    // first-line offset included); one is the inverse of the other.
    QPointF convertCanvasPointToEditor(QPointF canvasPoint);
    QPointF convertEditorPointToCanvas(QPointF editorPoint);
    // The vertical-alignment offset of the text as the editor lays it out (0 for top alignment).
    double editorVerticalAlignmentOffset();
    // The caret: the editor stamps the time of each selection change and asks for a redraw.
    void drawInsertionPoint(bool flag, const QRectF &rect);
    double timeSinceSelectionChange() const { return timeSinceSelectionChange_; }
    // Solid accent for 0.05 s after a selection change, then white and accent half a second each.
    cg::Color insertionPointColor() const;
    // The caret as a closed outline in canvas coordinates (rotated with the box); none while a range
    // is selected or without an editor.
    virtual std::optional<cg::Path> insertionPointPath();
    // The selected characters' rectangles as outlines in canvas coordinates.
    virtual std::vector<cg::Path> selectionBackgroundPaths();
    // The text being composed by the input method: the caret's line, underlined, in canvas coordinates.
    virtual std::optional<cg::Path> markedTextUnderlinePath();
    // The editing ring around the box, `outset` canvas units outside it; none for texts that show
    // their own circle or path instead.
    virtual std::optional<cg::Path> editingRingPath(double outset);
    // Draws the editing ring, the selection, the caret and the composed text's underline into a
    // context in the canvas view's coordinates (the canvas's overlay ornament calls it).
    void drawEditingOverlay(cg::Context &context, GVLayerCanvasServices &canvas);
    // Draws the text metrics of each line ("drawTextMetrics") in the overlay's coordinates: canvas
    // coordinates flipped over the canvas and multiplied by the scale.
    void drawTextMetrics(cg::Context &context, double scale);

    // ---- Editing a text set along a curve (GVTextArea+CurveEditing.cpp) ----
    // The texts on a circle or a path keep their editor hidden and out of the way: clicks choose the
    // glyph nearest them, the caret and the selection follow the curve, the box never grows.
    // The glyph whose outline is nearest a canvas point and close enough to count as clicked; none for
    // box text, which places the caret through its layout instead.
    virtual std::optional<qint64> editingGlyphNearPoint(QPointF) const { return std::nullopt; }
    // Whether the text runs along a curve (a circle or a path) rather than lines in a box.
    virtual bool laysTextAlongACurve() const { return false; }
    // Saves whether the text is being edited and its selection, before a handle drag; the restore
    // gives the editor its selection and the keyboard back (editing again when it had ended).
    void storeEditingState();
    void restoreEditingState();

    // Raises and lowers the skip-drawing counter around a rewrite of the storage.
    struct EditingGuard {
        explicit EditingGuard(GVTextArea &area) : area_(area) { ++area_.editingPleaseDontDraw_; }
        ~EditingGuard() { --area_.editingPleaseDontDraw_; }
        GVTextArea &area_;
    };

protected:
    void copyTextInto(GVTextArea &copy) const;
    // The curve texts' editing behaviours (their overrides call these).
    // A click or drag at a canvas point: the caret before the glyph there, its word for two clicks,
    // joined to the selection with Shift; nothing away from every glyph.
    void curveEditorMouseDown(QPointF canvasPoint, int clickCount, bool extend);
    void curveEditorMouseDragged(QPointF canvasPoint);
    // A press on the canvas while edited: outside the drawing bounds or away from every glyph it is
    // not taken (the layer ends the editing); three clicks select the whole text; a click on a glyph
    // places the caret and a drag from it selects, to the mouse-up.
    bool curveMouseDown(const ns::Event &event, GVLayerCanvasServices &canvas);
    // After a change in the editor: only the caret and the graphic are drawn again.
    void curveTextDidChange();
    // Gives the editor the keyboard now and once the press being handled is over.
    void focusEditor();
    // The line join of the text stroke from `lineJoinStyle`: 0 a miter limited to half the text
    // stroke, 2 a bevel, anything else a round join.
    void setTextLineJoin(cg::Context &context) const;
    // The two text passes every text graphic draws: the stroke (the text stroke colour laid over the
    // whole text for the pass), then the fill in the runs' colours, or the gradient painted only where
    // the glyphs are (a transparency layer over `gradientLayer`, the gradient drawn into
    // `gradientBounds` after the context is moved by `gradientShift`). `drawGlyphs` draws the glyphs
    // once with the layout manager in the current mode.
    struct TextPassGradient {
        QRectF layer;
        QRectF bounds;
        QPointF shift;
        bool flip = true;
    };
    void drawTextStrokeAndFillPasses(cg::Context &context, ns::LayoutManager &lm, qsizetype textLength,
                                     const std::function<void()> &drawGlyphs,
                                     const TextPassGradient &gradient);

private:
    void contentsChanged(const ns::Notification &notification);
    void publishSnapshot();
    // Lays the text out in the shared container at the size (attached for the call only) and answers
    // the laid-out character count and the used rectangle.
    struct Measure {
        qsizetype laidCharacters = 0;
        QRectF used;
        QRectF ink;
    };
    Measure measure(const ns::AttributedString &text, QSizeF size, double padding);

    std::unique_ptr<ns::TextStorage> storage_;
    std::unique_ptr<ns::TextStorage> directContents_;
    std::unique_ptr<ns::LayoutManager> layoutManager_;
    ns::TextContainerRef sharedContainer_;
    ns::ObserverToken observer_;
    mutable std::mutex snapshotMutex_;
    ns::AttributedString snapshot_;

    std::optional<cg::Color> junkFillColor_;
    bool keepBoundsWhenEditing_ = false;
    std::atomic<bool> clipped_{false};
    std::atomic<int> editingPleaseDontDraw_{0};
    // Held weakly: the canvas widget owns the editor and takes it along when it goes first.
    QPointer<GVTextView> editor_;
    GVLayerCanvasServices *editingCanvas_ = nullptr;
    QPointer<QWidget> editingCanvasWidget_;
    bool editingCanvasIsWidget_ = false;
    std::shared_ptr<void> editingOrnament_;
    std::unique_ptr<GVTextAreaEditorDelegate> editorDelegate_;
    QRectF insertionPointRect_;
    double timeSinceSelectionChange_ = 0;
    bool needsToSetParagraphStyleProperties_ = false;
    bool clipFirstLineWithShortLineHeight_ = false;
    int textVerticalAlignment_ = 0;
    bool resizeStartTextFits_ = false;
    double textPadding_ = 0;
    std::atomic<double> lastTextVertialAlignmentOffset_{0};
    std::optional<ns::AttributedString> resizeStartContents_;
    double resizeStartWidth_ = 0;
    bool wasEditing_ = false;
    ns::Range wasEditingRange_;
    qsizetype curveSelectionAnchor_ = 0;
};

// Registers the text graphic classes with the graphic class registry, the clipboard's text reader
// with the document (the program and the tests call it once; more calls change nothing).
void GVTextRegister();

// Colours between the graphic's form and the text runs' form.
QColor GVTextColorFromColor(const cg::Color &color);
cg::Color GVColorFromTextColor(const QColor &color);
