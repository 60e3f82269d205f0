/*
 * The press handler stores the delegate's answer in delegateTookPress_; the release handler reads
 * and clears it, so the base well gets no release without its press.
 */
#include "filterstack/GVZaredaColorWell.h"

#include <QMouseEvent>

void GVZaredaColorWell::mousePressEvent(QMouseEvent *event) {
    delegateTookPress_ = isEnabled() && zaredaDelegate_ && zaredaDelegate_->zaredaColorWell(this, event);
    if (!delegateTookPress_) ns::ColorWell::mousePressEvent(event);
}

void GVZaredaColorWell::mouseReleaseEvent(QMouseEvent *event) {
    if (delegateTookPress_) {
        delegateTookPress_ = false;
        return;
    }
    ns::ColorWell::mouseReleaseEvent(event);
}
