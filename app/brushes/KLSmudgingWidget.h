#pragma once

#include "brushes/KLBrushingWidget.h"

// Drags paint: each dab shows the buffer moved by the step from the previous dab. It cannot batch, so every
// dab is written at once; its first dab only records where the stroke starts.
class KLSmudgingWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLSmudgingWidget> create() {
        return std::shared_ptr<KLSmudgingWidget>(new KLSmudgingWidget());
    }
    const char *className() const override { return "KLSmudgingWidget"; }
    void willBeginDrawing() override;
    void finish() override;
    bool canAccumulate() const override { return false; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;
    QPointF lastStampPoint() const;

protected:
    KLSmudgingWidget() = default;

private:
    QPointF lastStampPoint_;
    bool hasLastStampPoint_ = false;
    double savedFlow_ = 0;
    double savedSpacing_ = 0;
};
