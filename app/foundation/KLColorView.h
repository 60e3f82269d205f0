#pragma once

#include "ns/NotificationCenter.h"

#include <QColor>
#include <QWidget>
#include <functional>

// The backdrop view of palettes, lists and dialogs: a background colour (with a separate colour for
// the dark appearance), optional borders on each side (each with its own dark colour), or a rounded,
// outlined box, plus optional two-tone separator lines; it tells its owner when the appearance or
// its window's activation changes. Edges named top, bottom, left and right are the view's visible
// edges. Main thread.
class KLColorView : public QWidget {
    Q_OBJECT
public:
    explicit KLColorView(QWidget *parent = nullptr);
    ~KLColorView() override;

    QColor backgroundColor, backgroundColorDark;
    QColor topBorderColor, topBorderColorDark;
    double topBorderWidth = 0;
    QColor bottomBorderColor, bottomBorderColorDark;
    double bottomBorderHeight = 0, bottomBorderStrokeWidth = 0;
    QColor rightBorderColor, rightBorderColorDark;
    double rightBorderWidth = 0;
    QColor leftBorderColor, leftBorderColorDark;
    double leftBorderWidth = 0, leftBorderBottomInset = 0;
    bool drawBottomSeparator = false, drawSideSeparator = false;
    bool drawDebugFrame = false;

    QColor borderColor() const { return borderColor_; }
    // Redisplays only for a different colour.
    void setBorderColor(const QColor &color);
    double borderWidth() const { return borderWidth_; }
    // Stores and redisplays only when the value differs by more than 2⁻²³. A non-zero width switches
    // the one-point outline on; it does not set its thickness.
    void setBorderWidth(double width);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    std::function<void(KLColorView *)> didChangeApperanceHandler;
    using KeyHandler = std::function<void(KLColorView *, bool windowIsKey)>;
    KeyHandler windowDidChangeKeyHandler() const { return keyHandler_; }
    // Stores the handler and calls it at once with whether the window is the active one.
    void setWindowDidChangeKeyHandler(KeyHandler handler);

    // Calls the key handler when the window's activation changed.
    void windowDidChangeKeyStatus();
    // Calls the appearance handler (when set) and redisplays.
    void viewDidChangeEffectiveAppearance();

    // Keeps the view's width the parent's as the parent is resized (its place and height stay).
    void setFollowsParentWidth(bool flag);

    static QColor topSeparatorColor();
    static QColor bottomSeparatorColor();
    static QColor darkTopSeparatorColor();
    static QColor darkBottomSeparatorColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void drawRect(QPainter &painter);
    void simpleBorderDrawRect(QPainter &painter);

private:
    QColor borderColor_;
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
    // Whether a fill that replaces what is under it (background and borders) uses a translucent colour.
    bool replacesWithTranslucentColour() const;

    KeyHandler keyHandler_;
    bool lastKey_ = false;
    bool followsParentWidth_ = false;
};

// A colour view that draws the two-tone separator pair, horizontal or vertical by its shape.
class KLSeparator : public KLColorView {
    Q_OBJECT
public:
    explicit KLSeparator(QWidget *parent = nullptr);
    // Chooses the direction from the current shape (also done at the first resize).
    void awakeFromNib();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool decided_ = false;
};

// A separator of a single line in the top separator colour, without background.
class KLSingleLineSeparator : public KLSeparator {
    Q_OBJECT
public:
    using KLSeparator::KLSeparator;

protected:
    void drawRect(QPainter &painter) override;
};
