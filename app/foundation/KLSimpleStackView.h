#pragma once

#include <QWidget>

// Stacks its subviews top to bottom at full width (less the left margin) and sizes itself to fit: the
// running position is a whole number, truncated after every step, and the spacing follows every
// subview, the last one included. Flipped. Main thread.
class KLSimpleStackView : public QWidget {
    Q_OBJECT
public:
    explicit KLSimpleStackView(QWidget *parent = nullptr);

    double topMargin = 0;
    double leftMargin = 0;
    double verticalSpacing = 0;
    double minimumHeight = 0;

    // Moves the view into the stack as its last subview and arranges.
    void appendViewToStack(QWidget *view);
    void arrangeViews();
};

// A view whose coordinates grow downwards.
class KLFlippedView : public QWidget {
    Q_OBJECT
public:
    explicit KLFlippedView(QWidget *parent = nullptr);
};

// A flipped view that, once its subviews are placed as in a y-up layout, flips their frames inside its
// bounds so they keep the places the layout showed them at.
class KLFlippedAndFlipSubViewsView : public QWidget {
    Q_OBJECT
public:
    explicit KLFlippedAndFlipSubViewsView(QWidget *parent = nullptr);
    void awakeFromNib();
};

// A view whose subtree is kept out of vibrancy (translucent materials).
class KLNoVibrancyView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool allowsVibrancy() const { return false; }
};

// Layout debugging aids: filled or framed (one point) in red or blue.
class KLRedView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};
class KLBlueView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};
class KLRedOutlineView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};
class KLBlueOutlineView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};
