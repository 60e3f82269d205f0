#pragma once

#include "foundation/GVDropButtonDelegate.h"
#include "ns/Button.h"

#include <QColor>
#include <QPainterPath>

// An icon button of the palettes and toolbars: its monochrome icon is tinted for its state (grey or
// `accentColor`, white when selected, white 0.6 when disabled, the accent while pressed inside), and
// hovering fades in a highlight (the palette widget background with an accent outline). A selected
// button is filled with the accent. Drops go to the drop delegate. Main thread.
class GVPaletteHighlightButton : public ns::Button {
    Q_OBJECT
    Q_PROPERTY(double highlightT READ highlightT WRITE setHighlightT)
public:
    explicit GVPaletteHighlightButton(QWidget *parent = nullptr);

    // Draws the selected look; does not redisplay (callers do).
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool drawHoverBorder() const { return drawHoverBorder_; }
    void setDrawHoverBorder(bool draw) { drawHoverBorder_ = draw; }
    // Hover highlight strength, 0 to 1; animatable; redisplays.
    double highlightT() const { return highlightT_; }
    void setHighlightT(double t);
    double imageAlpha() const { return imageAlpha_; }
    void setImageAlpha(double alpha) { imageAlpha_ = alpha; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    QColor accentColor() const { return accentColor_; }
    void setAccentColor(const QColor &color) { accentColor_ = color; }
    GVDropButtonDelegate *dropDelegate() const { return dropDelegate_; }
    void setDropDelegate(GVDropButtonDelegate *delegate) { dropDelegate_ = delegate; }
    bool klMouseIsDown() const { return klMouseIsDown_; }

    // An empty hook for subclasses, called at construction.
    virtual void registerForNotifications() {}
    void mouseEntered();
    void mouseExited();

    virtual QPainterPath outlinePath() const;
    QImage selectedImage() const;
    QImage regularImage() const;
    QImage disabledImage() const;
    QImage mouseDownImage() const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void commonInit();

    bool selected_ = false;
    bool drawHoverBorder_ = true;
    double highlightT_ = 0;
    double imageAlpha_ = 1;
    double cornerRadius_ = 4;
    QColor accentColor_;
    GVDropButtonDelegate *dropDelegate_ = nullptr;
    bool klMouseIsDown_ = false;
};

// The highlight button with a continuous-corner outline.
class GVSquircleHighlightButton : public GVPaletteHighlightButton {
    Q_OBJECT
public:
    using GVPaletteHighlightButton::GVPaletteHighlightButton;
    QPainterPath outlinePath() const override;
};

// Draws an icon at its own size centred in the bounds with a floored origin.
void GVDrawCenteredImage(QPainter &painter, const QImage &image, const QRectF &bounds, double opacity = 1);
