#pragma once

#include "ns/ColorPanel.h"

class GVZaredaColorWell;
class QMouseEvent;

// Asked when an enabled well is pressed; true means the delegate handled the press.
class GVZaredaColorWellDelegate {
public:
    virtual ~GVZaredaColorWellDelegate() = default;
    virtual bool zaredaColorWell(GVZaredaColorWell *well, QMouseEvent *event) = 0;
};

// A plain colour well whose press, while the well is enabled and its delegate answers true, is left
// to the delegate; otherwise it behaves as a plain colour well (the press activates it or, when
// active, deactivates it). Main thread.
class GVZaredaColorWell : public ns::ColorWell {
    Q_OBJECT
public:
    explicit GVZaredaColorWell(QWidget *parent = nullptr) : ns::ColorWell(parent) {}

    GVZaredaColorWellDelegate *zaredaDelegate() const { return zaredaDelegate_; }
    void setZaredaDelegate(GVZaredaColorWellDelegate *delegate) { zaredaDelegate_ = delegate; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GVZaredaColorWellDelegate *zaredaDelegate_ = nullptr;
    // The delegate took the press; its release is swallowed too.
    bool delegateTookPress_ = false;
};
