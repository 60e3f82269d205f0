#pragma once

#include "brushes/KLMetalBrushDabber.h"
#include "cg/BitmapContext.h"

// The second dabber, used while the preference "cgvbrush" is on: it draws every dab at once through
// the graphics layer into a bitmap context (clip to the selection and to the brush mask, the dab's
// transform, blend mode and alpha), so its flushes only report the changed rectangle, in the
// context's own y-up coordinates. It paints colour batches and smudges; dodge and burn are refused.
// Blend modes from 501 up, which the graphics layer does not have, are painted with the blend-mode
// table's own functions over the coverage the graphics layer gives for the dab.
// Errors are in "KLCGBrushDabberErrorDomain". One per stroke, on the thread that runs it.
class KLCGBrushDabber : public KLMetalBrushDabber {
public:
    static const QString ErrorDomain; // "KLCGBrushDabberErrorDomain"

    explicit KLCGBrushDabber(const cg::BitmapContextRef &context);
    void updateContext(const cg::BitmapContextRef &context);

    bool updateSurface(const GVIOSurfaceRef &surface, ns::Error *error = nullptr) override;
    bool updateAccumulator(const GVImageAccumulator::Ptr &accumulator, ns::Error *error = nullptr) override;
    void setUploadedSelectionMaskTexture(const KLBrushTexturePtr &) override {}
    void setSelectionMask(const cg::ImageRef &image) override { selection_ = image; }
    bool beginBatchWithMask(const cg::ImageRef &mask, const cg::Color *color,
                            ns::Error *error = nullptr) override;
    bool beginSmudgeBatchWithMask(const cg::ImageRef &mask, ns::Error *error = nullptr) override;
    bool beginDodgeBatchWithMask(const cg::ImageRef &mask, double exposure, unsigned range,
                                 bool protectsTones = true, ns::Error *error = nullptr) override;
    bool beginBurnBatchWithMask(const cg::ImageRef &mask, double exposure, unsigned range,
                                bool protectsTones = true, ns::Error *error = nullptr) override;
    void addDab(const KLBrushDab &dab, QPointF sourceOffset) override;
    void addDodgeDabAtPoint(QPointF, QSizeF, double, double) override {}
    void addBurnDabAtPoint(QPointF, QSizeF, double, double) override {}
    QRectF flush() override { return flushReturningDirtyRect(); }
    QRectF flushAndWait() override { return flushReturningDirtyRect(); }
    QRectF flushWithoutWaiting() override { return flushReturningDirtyRect(); }
    void resetBatch() override;
    quint64 pendingDabCount() const override { return dabCount_; }
    QRectF pendingDirtyRect() const override { return dirty_; }

    QRectF flushReturningDirtyRect();
    bool rectanglesAreTopDown() const override { return false; }

private:
    void drawColorDab(const KLBrushDab &dab);
    void drawSmudgeDab(const KLBrushDab &dab, QPointF offset);
    // Modes the graphics layer has not: the table's function over the dab's coverage.
    void drawTableDab(const KLBrushDab &dab);

    cg::BitmapContextRef context_;
    size_t width_ = 0, height_ = 0;
    cg::ImageRef mask_;
    cg::ImageRef selection_;
    std::optional<cg::Color> fill_;
    bool smudging_ = false;
    quint64 dabCount_ = 0;
    QRectF dirty_;
};
