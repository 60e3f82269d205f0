/*
 * Gives layer tests a document and a canvas that share one selection mask without a real view. The
 * document asks the canvas double for the selection, and the canvas double makes the mask from the
 * document's size when it is first needed. The calls for cursor rectangles, handles and resizes
 * are recorded in vectors that a test can read. The fixture builds the pair, makes the mask at
 * once, handles pending events and empties the undo history, so a test starts from a known state;
 * its destructor closes the document.
 */
#pragma once

#include "BitmapEditingTestSupport.h"
#include "layers/GVSelectionMask.h"

#include <QCoreApplication>
#include <cmath>

// A canvas double that owns a real selection mask, as the canvas view does: made on first use with the
// canvas size; the document's selection hooks answer from it.
class SelectionCanvas : public EditingCanvas {
public:
    // Null before make() has set the link and after the document is gone, so the result needs a
    // check.
    std::shared_ptr<GVDocumentInterface> owner() const { return document.lock(); }
    std::shared_ptr<GVSelectionMask> selectionMaskLayer() override {
        // Without a live document no mask is made and null is returned; the next call tries again.
        if (!mask)
            if (auto doc = owner())
                mask = GVSelectionMask::selectionMaskWithSize(doc->canvasBounds().size(), doc);
        return mask;
    }
    // Does not create the mask, so a query leaves a canvas without one as it is.
    std::shared_ptr<GVSelectionMask> selectionMaskLayerIfExists() const override { return mask; }
    // A mask may exist and still select nothing: bounds 0.5 wide count as no selection, bounds 1
    // wide as one.
    bool hasSelection() const override { return mask && mask->selectionBounds().width() >= 1; }
    bool shouldRestrictToSelection() const override { return hasSelection(); }
    QRectF selectionBounds() const override { return mask ? mask->selectionBounds() : QRectF(); }
    void clearSelection() override {
        if (mask) mask->clearCanvasSelection();
    }
    // As the canvas view: clearing the canvas selection clears the mask's pixels.
    void clearCanvasSelection() override { clearSelection(); }
    bool inQuickMask() const override { return quickMask; }
    int selectedToolTag() const override { return toolTag; }
    // Goes through selectionMaskLayer(), so a first shape creates the mask; the document must be
    // alive for that.
    void placeBezierPathOnMask(const cg::Path &path, int mode, bool) override {
        selectionMaskLayer()->placeBezierPath(path, mode);
    }
    void addCanvasCursorRect(const QRectF &rect, const ns::CursorPtr &cursor,
                             CursorRectBlock block) override {
        cursorRects.push_back({rect, cursor, std::move(block)});
    }
    void beginResizingLayersWithHandle(int knob, const QVariantMap &) override {
        layerResizes.push_back(knob);
    }
    void beginResizingSelectionWithHandle(int knob, const QVariantMap &) override {
        selectionResizes.push_back(knob);
    }
    void drawHandle(cg::Context &, QPointF point) const override { handles.push_back(point); }

    struct CursorRect {
        QRectF rect;
        ns::CursorPtr cursor;
        CursorRectBlock block;
    };
    // Weak because the document owns the canvas double; a shared pointer here would form a cycle
    // that keeps both alive.
    std::weak_ptr<GVDocumentInterface> document;
    std::shared_ptr<GVSelectionMask> mask;
    bool quickMask = false;
    int toolTag = 0;
    std::vector<CursorRect> cursorRects;
    std::vector<int> layerResizes, selectionResizes;
    mutable std::vector<QPointF> handles;
};

// A headless document whose selection hooks read the canvas double's mask.
class SelectionDocument : public EditingDocument {
public:
    static std::shared_ptr<SelectionDocument> make(QSizeF canvasSize) {
        // The base group needs a shared pointer to its document, which a constructor cannot
        // supply, hence the two-step set-up here.
        auto document = std::make_shared<SelectionDocument>();
        document->size = canvasSize;
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        document->selectionCanvas = std::make_shared<SelectionCanvas>();
        document->selectionCanvas->document = document;
        document->editingCanvas = document->selectionCanvas;
        document->canvasView = document->selectionCanvas;
        return document;
    }
    ci::CIImagePtr canvasSelectionMaskImage() const override {
        // hasSelection() is true only with a mask present, so the mask can be dereferenced here.
        return selectionCanvas->hasSelection() ? selectionCanvas->mask->CIImageForMasking() : nullptr;
    }
    QRectF canvasSelectionBounds() const override { return selectionCanvas->selectionBounds(); }
    void close() override {
        // The canvas lets go of its mask before the base class closes; a fixture's own pointer
        // still keeps the mask alive.
        selectionCanvas->mask.reset();
        EditingDocument::close();
    }
    std::shared_ptr<SelectionCanvas> selectionCanvas;
};

// A selection mask of a canvas double's document, its undo history empty.
struct SelectionFixture {
    explicit SelectionFixture(QSizeF canvasSize = QSizeF(100, 80)) {
        document = SelectionDocument::make(canvasSize);
        mask = document->selectionCanvas->selectionMaskLayer();
        // Events posted during set-up run before the history is emptied, so undo steps they
        // register are removed too.
        QCoreApplication::processEvents();
        undo().removeAllActions();
    }
    ~SelectionFixture() { document->close(); }
    // A copy would close the same document a second time in its destructor.
    SelectionFixture(const SelectionFixture &) = delete;
    SelectionFixture &operator=(const SelectionFixture &) = delete;

    ns::UndoManager &undo() { return *document->undoManager(); }
    SelectionCanvas &canvas() { return *document->selectionCanvas; }
    // Merges a shape by mode as the canvas does at the end of a gesture.
    void place(const cg::Path &path, int mode) { canvas().placeBezierPathOnMask(path, mode, false); }
    void placeRect(const QRectF &rect, int mode) { place(cg::Path::bezierPathWithRect(rect), mode); }
    // The committed mask's alpha at a canvas point (0–255).
    int alphaAt(int x, int y) {
        // From canvas to mask coordinates: with a draw delta of (-10, -5) the canvas point (3, 4)
        // is the mask point (13, 9). Points outside the mask's bounds read as 0, and an alpha of
        // 0.5 reads as 128.
        const QPointF p = QPointF(x, y) - mask->drawDelta();
        if (!mask->bounds().contains(p)) return 0;
        return int(std::lround(committedPixel(*mask, int(p.x()), int(p.y()))[3] * 255));
    }

    std::shared_ptr<SelectionDocument> document;
    std::shared_ptr<GVSelectionMask> mask;
};
