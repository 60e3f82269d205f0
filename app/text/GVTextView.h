#pragma once

#include "ns/TextView.h"

#include <memory>

class GVTextArea;
class GVGraphic;
class GVLayerCanvasServices;

// The editor of a text area on the canvas: an invisible focus widget over the box that takes the
// keyboard, the input method and the clicks the text area passes on, and changes the text area's
// text. A widget cannot be turned, so everything visible (glyphs, selection, caret, the text being
// composed, the editing ring) is drawn by the text area; clicks reach the editor already converted
// into its layout coordinates (the box's, y down from its top-left corner, in canvas points).
//
// Return inserts a line break; Enter on the numeric keypad ends the editing of box text, Escape ends
// it in every case (and removes a text layer left without graphics). Main thread.
class GVTextView : public ns::TextView {
public:
    GVTextView(const std::shared_ptr<GVTextArea> &area, QWidget *parent);
    ~GVTextView() override;

    // The text area editing through this view; none once its editing ended.
    std::shared_ptr<GVTextArea> textArea() const { return area_.lock(); }
    void clearTextArea() { area_.reset(); }
    // While set, colour-panel changes are ignored (the tool palette sets it around its own swaps).
    bool ignoreChangeColor() const { return ignoreChangeColor_; }
    void setIgnoreChangeColor(bool flag) { ignoreChangeColor_ = flag; }
    // The canvas the editing happens on (none in tests without one).
    GVLayerCanvasServices *canvas() const { return canvas_; }
    void setCanvas(GVLayerCanvasServices *canvas) { canvas_ = canvas; }

    void setSelectedRange(ns::Range range, ns::SelectionAffinity affinity = ns::SelectionAffinity::Downstream,
                          bool stillSelecting = false) override;
    void insertNewline() override;
    void cancelOperation() override;
    void changeColor(const QColor &color) override;
    void changeFont(const std::function<ns::Font(const ns::Font &)> &convert) override;
    QRectF caretRectForInputMethod() override;

    // The key being handled came from the numeric keypad's Enter.
    bool handlingKeypadEnter() const { return keypadEnter_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::weak_ptr<GVTextArea> area_;
    GVLayerCanvasServices *canvas_ = nullptr;
    bool ignoreChangeColor_ = false;
    bool keypadEnter_ = false;
};

// Forwards the editor's news to the text area that owns it: changes grow the box, selection changes
// restamp the caret and redraw it.
class GVTextAreaEditorDelegate : public ns::TextViewDelegate {
public:
    explicit GVTextAreaEditorDelegate(GVTextArea &area) : area_(area) {}
    void textDidChange(ns::TextView &) override;
    void textViewDidChangeSelection(ns::TextView &) override;

private:
    GVTextArea &area_;
};

// While true the tool palette is pushing a colour into the shared colour panel: editors ignore colour
// and attribute changes that arrive meanwhile.
extern bool GVForTheLoveOfAllThatIsHolyDontTakeOnColorChangesRightNow;
