#pragma once

#include "canvas/KLCICanvas.h"
#include "canvas/KLScrollView.h"
#include "ns/NotificationCenter.h"
#include "ns/WindowController.h"
#include "window/GVZoomSliderGroupView.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class GVDocument;

// A second window on a document that shows only its flattened image, at its own zoom and scroll
// position. It follows the document's changes 0.1 s after the last of a burst, re-titles itself
// when the document is saved and closes with it; it never keeps the document alive. A double click
// brings the document's own window forward. Alive while its window is open (the open-object list).
// Main thread.
class GVNewViewWindowController : public ns::WindowController, public KLCICanvasDelegate {
    Q_OBJECT
    Q_PROPERTY(KLCICanvas *imageView READ imageView CONSTANT)
public:
    // Opens a new view window on the document, key and in front; answers its controller.
    static GVNewViewWindowController *
    openNewCanvasViewForDocument(const std::shared_ptr<GVDocument> &document);

    std::shared_ptr<GVDocument> nonRetainedDocument() const { return document_.lock(); }
    KLCICanvas *imageView() const { return imageView_; }
    KLScrollView *canvasScrollView() const { return canvasScrollView_; }
    GVZoomSliderGroupView *zoomSliderGroup() const { return zoomSliderGroup_; }
    GVActionLabel *scaleLabel() const { return zoomSliderGroup_ ? zoomSliderGroup_->scaleLabel() : nullptr; }
    GVDoubleActionSlider *scaleSlider() const {
        return zoomSliderGroup_ ? zoomSliderGroup_->scaleSlider() : nullptr;
    }

    // "New View: <the document's display name>"; the argument is not read.
    QString windowTitleForDocumentDisplayName(const QString &displayName) override;
    void revealOriginalDocument();
    void documentClosed();
    void documentProbablySaved();
    // Schedules a redraw 0.1 s after the last request; a size change updates the frame at once.
    void updateImage(const ns::Notification *note);
    void updateCanvas();
    // How often the picture was handed to the view (for tests).
    int redrawCount() const { return redrawCount_; }
    // The frame (window geometry, y down, top-left origin) the window takes when zoomed.
    QRect windowWillUseStandardFrame(const QRect &defaultFrame) const;

    QVariantMap contextOptionsForCICanvas(KLCICanvas *) override;
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *) override;
    void CICanvasMouseDown(KLCICanvas *, QMouseEvent *event) override;

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;
    void windowWillClose() override;

private:
    explicit GVNewViewWindowController(QObject *parent = nullptr);

    std::weak_ptr<GVDocument> document_;
    QPointer<KLScrollView> canvasScrollView_;
    QPointer<KLCICanvas> imageView_;
    QPointer<GVZoomSliderGroupView> zoomSliderGroup_;
    std::vector<ns::ScopedObserver> observers_;
    QTimer updateTimer_;
    int redrawCount_ = 0;
};
