#pragma once

#include <QWidget>

// A section of the metadata window. Its children are laid out top-down (Qt's own orientation), so the
// layout keeps its look without flipping frames; `currentFieldPosition` is the y at which the next
// generated row goes.
class GVIMBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit GVIMBackgroundView(QWidget *parent = nullptr) : QWidget(parent) {}
    int currentFieldPosition = 0;
};
