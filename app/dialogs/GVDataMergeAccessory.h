#pragma once

#include "dialogs/GVDataMergePathControl.h"
#include "ns/NotificationCenter.h"
#include "tools/GVCanvasAccessoryBase.h"

#include <QPointer>
#include <QUrl>
#include <vector>

class GVDataMergeController;
class QLabel;
class QMimeData;
class QPushButton;

// The palette of data merge on the canvas: it chooses (or takes a dropped) CSV file for the document,
// lists the file's columns, pages through the rows (each shown applied to the document) and starts the
// export. It stays out of the way: presses go to the tools, every tool stays available, saving or any
// other action goes on without a question and the palette stays; Escape closes it. Everything comes from
// the document's data-merge controller. Main thread.
class GVDataMergeAccessory : public GVCanvasAccessoryBase {
public:
    static std::shared_ptr<GVDataMergeAccessory> initWithLayer(const std::shared_ptr<GVLayer> &layer,
                                                               GVCanvas *canvas);
    ~GVDataMergeAccessory() override;

    // Installs the canvas's maker of the palette (the canvas's `showDataMergePalette:`).
    static void registerWithCanvas();

    std::shared_ptr<GVDataMergeController> dataMergeController() const;

    // ---- The base's questions ----
    QString localizedName() const override;
    bool isDataMergeAccessory() const override { return true; }
    bool needsToFinish() const override { return false; }
    bool canUseTool(qint64) const override { return false; }
    bool acceptsMouseDownInCanvas(GVCanvas *) override { return false; }
    bool toolPaletteShouldEnableTool(QObject *, qint64) const override { return true; }
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return true; }
    // Only Escape is the palette's (it closes it); every other key goes on to the canvas.
    bool keyDown(const GVEventPtr &event, GVCanvas *canvas) override;
    QRectF boundsForImageScalingInCanvas(GVCanvas *) override { return QRectF(); }
    // Nothing to apply: the action in progress goes on and the palette stays.
    unsigned askToCancelOrCommitOperationWithSender(const void *) override { return 2; }
    void commitOperationWithSender(const void *sender) override { cancelOperationWithSender(sender); }
    QWidget *paletteView() const override { return paletteView_; }

    // ---- Own operations ----
    void pathControlAction();
    // A drop on the path control: the first file URL is taken like a chosen file; a drop without one
    // is refused.
    bool pathControlAcceptDrop(const QMimeData &data);
    // Gives the document a controller (when it has none) holding the file's reference.
    void setDocumentCSVURL(const QUrl &url);
    void updateUI();
    void updateColumnNamesLabel();
    void updateFrameButtonAvailablity();
    void nextCSVRow();
    void previousCSVRow();
    void endCSVRow();
    void firstCSVRow();
    void dataMergeExportAction();
    void openCVSHelp();

    GVDataMergePathControl *pathControl() const { return pathControl_; }
    QPushButton *nextButton() const { return nextButton_; }
    QPushButton *previousButton() const { return previousButton_; }
    QPushButton *endButton() const { return endButton_; }
    QPushButton *startButton() const { return startButton_; }
    QPushButton *exportButton() const { return exportButton_; }
    QLabel *infoLabel() const { return infoLabel_; }
    QLabel *columnNamesLabel() const { return columnNamesLabel_; }

private:
    GVDataMergeAccessory() = default;
    void loadPaletteView();
    void awakeFromNib();

    QPointer<QWidget> paletteView_;
    QPointer<GVDataMergePathControl> pathControl_;
    QPointer<QPushButton> nextButton_, previousButton_, endButton_, startButton_, exportButton_;
    QPointer<QLabel> infoLabel_, columnNamesLabel_;
    std::vector<ns::ScopedObserver> observers_;
};
