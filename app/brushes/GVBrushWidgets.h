#pragma once

#include "brushes/GVBrushState.h"
#include "ns/NotificationCenter.h"
#include "ns/Slider.h"
#include "window/GVToolPaletteController.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class GVBrushCursor;
namespace ns {
class Cursor;
}

// A brush-size slider (1 to 240 unless its owner sets another range) that shows the brush outline as
// the pointer while it is dragged, so the size shows on screen. The value goes back through the
// value binding's transformer when it has one (the palettes bind the size through
// "KLExponentialTransformer"); the zoom of the outline is the owner's answer (1 without one). Tag 2
// (the pencil's) draws a square outline and posts "GVBrushAttributeDidChangeNotification" once, when
// the mouse goes up. Main thread.
class GVBrushSizeSlider : public ns::Slider {
    Q_OBJECT
public:
    explicit GVBrushSizeSlider(QWidget *parent = nullptr);
    ~GVBrushSizeSlider() override;

    // The zoom scale of the outline (the brush designer answers 1, the paint palette the zoom of the
    // current canvas).
    std::function<double()> cursorScaleForBrushSizeSlider;
    // Builds the outline for the value now and shows it.
    void updateIcon();
    // The outline while a drag runs, else none; the brush size it shows.
    std::shared_ptr<const GVBrushCursor> currentCursor() const { return currentCursor_; }
    double currentCursorBrushSize() const { return currentCursorBrushSize_; }
    // Tag 2 posts the attribute notification at the release unless its owner posts it itself (the
    // pencil palette does, for every change of the size).
    bool postsAttributeChangeOnRelease = true;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double brushSizeForValue() const;

    std::shared_ptr<const GVBrushCursor> currentCursor_;
    double currentCursorBrushSize_ = 0;
    bool pushed_ = false;
    bool tracking_ = false;
};

// A tile that shows the sample stroke of one of the designer's per-tool brushes (capped at 50 px, so
// a large brush shows the same stroke as one of 50 px); a click pops up the preset menu for that
// brush, Ctrl-click opens the designer. An eraser, or a brush in the erase mode, shows on a dark tile
// with its stroke inverted (every stroke is inverted in the dark appearance). Redraws 0.2 s after the
// designer's brushes change. Main thread.
class GVBrushPickerButton : public QWidget {
    Q_OBJECT
public:
    explicit GVBrushPickerButton(QWidget *parent = nullptr);
    ~GVBrushPickerButton() override;

    GVToolPaletteController *paletteController() const { return paletteController_; }
    void setPaletteController(GVToolPaletteController *controller);
    // The designer's property of the shown brush ("paintBrush", "eraseBrush" …).
    QString brushDesignerSelector() const { return selector_; }
    void setBrushDesignerSelector(const QString &selector);
    bool isEraser() const { return isEraser_; }
    void setIsEraser(bool flag);
    void jettison() { paletteController_ = nullptr; }

    // The brush shown: none without a selector; relabelled with the palette's selected tool.
    GVBrushStatePtr brush() const;
    // Whether the tile is dark (an eraser or the erase mode).
    bool showsDarkTile() const;
    // The tile as drawn (tests).
    QImage renderedTile();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void draw(QPainter &painter);

    QPointer<GVToolPaletteController> paletteController_;
    QString selector_;
    bool isEraser_ = false;
    ns::ScopedObserver brushObserver_;
};

// The designer's tip well: the brush tip on white (grey in the dark appearance), framed; a dropped
// image or a paste hands the picture to the owner (the designer makes it the brush image).
class GVBrushToolImageView : public QLabel {
    Q_OBJECT
public:
    explicit GVBrushToolImageView(QWidget *parent = nullptr);
    std::function<void(const QImage &)> imageWasDropped;
    std::function<void()> pasteRequested;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
