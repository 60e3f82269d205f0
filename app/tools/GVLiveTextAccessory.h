#pragma once

#include "tools/GVCanvasAccessoryBase.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

// One line of text found in the picture, with its box in canvas pixels (y up).
struct GVLiveTextBlock {
    QString string;
    QRectF bounds;
};
using GVLiveTextBlockPtr = std::shared_ptr<GVLiveTextBlock>;

// Live text: the text shown in the picture, found by the text recogniser over the document's
// flattened image in the background behind the sheet "Finding text…". The canvas is dimmed except
// over the found lines; a click picks a line (Shift or Ctrl adds, Ctrl on a picked line removes it), a
// drag picks every line its rectangle touches, and every pick copies the picked lines, top first, to
// the clipboard at once. Nothing in the document changes and nothing is undone. Choosing any other
// tool ends it and the switch goes ahead. Main thread (the recognition runs on a background queue and
// hands its lines back; they are dropped when the accessory has gone).
class GVLiveTextAccessory : public GVCanvasAccessoryBase {
public:
    static std::shared_ptr<GVLiveTextAccessory> initWithLayer(const std::shared_ptr<GVLayer> &layer,
                                                              GVCanvas *canvas);
    ~GVLiveTextAccessory() override;

    const std::vector<GVLiveTextBlockPtr> &foundTextBlocks() const { return foundTextBlocks_; }
    const std::vector<GVLiveTextBlockPtr> &selectedTextBlocks() const { return selectedTextBlocks_; }
    const std::vector<GVLiveTextBlockPtr> &selectingTextBlocks() const { return selectingTextBlocks_; }
    QRectF rubberbandRect() const { return rubberbandRect_; }
    // True once the recognition has answered (with lines or without).
    bool recognitionFinished() const { return recognitionFinished_; }

    void setupBitmapExtraction();
    // Takes the lines as found (the recognition's answer on the main thread).
    void setFoundTextBlocks(std::vector<GVLiveTextBlockPtr> blocks);
    void clearSelectedBlocks();
    void provisionSelectBlocksInRect(const QRectF &rect);
    void copySelectedBlocks();
    // A press on a found line (the cursor region's click).
    void pickBlock(const GVLiveTextBlockPtr &block, quint64 modifierFlags);

    bool isLiveTextAccessory() const override { return true; }
    bool needsToFinish() const override { return false; }
    bool usesUndo() const override { return false; }
    void restoreToolTag() override {}
    bool toolPaletteShouldEnableTool(QObject *, qint64) const override { return true; }
    bool canUseTool(qint64 tag) const override;
    unsigned askToCancelOrCommitOperationWithSender(const void *sender) override;
    QString localizedName() const override;
    void wasPutInCanvas(GVCanvas *canvas) override;
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return true; }
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    void mouseDown(const GVEventPtr &event, GVCanvas *canvas) override;
    void commitOperationWithSender(const void *sender) override { cancelOperationWithSender(sender); }

private:
    GVLiveTextAccessory() = default;
    void redrawBlock(const GVLiveTextBlockPtr &block);
    void redrawRubberband(const QRectF &rect);

    std::vector<GVLiveTextBlockPtr> foundTextBlocks_;
    std::vector<GVLiveTextBlockPtr> selectedTextBlocks_;
    std::vector<GVLiveTextBlockPtr> selectingTextBlocks_;
    QRectF rubberbandRect_;
    bool recognitionFinished_ = false;
};
