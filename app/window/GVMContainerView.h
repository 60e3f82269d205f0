#pragma once

#include <QWidget>

// The processor palette's container: a plain view whose coordinates count from the top (Qt's own
// orientation, which the palette's layout assumes). Drawing is the base class's.
class GVMContainerView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool isFlipped() const { return true; }
};
