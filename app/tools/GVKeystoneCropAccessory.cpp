// The perspective crop: the four corners' drags and press regions, the darkened surround with its
// grid, and the commit that rectifies the bitmap layers. The rectified images are moved so that the
// union of their extents starts at the canvas origin, then the canvas takes the union's size: a
// result whose origin is not (0, 0) (the uncropped form) still lands on the canvas.

#include "tools/GVKeystoneCropAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "tools/GVCanvasTransformingBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

// Lets four draggable corners mark a surface seen at an angle and straightens the document's
// bitmap layers to it. The corners live in shape_, in canvas coordinates and in the order bottom
// left, top left, top right, bottom right; drawing, press regions and commit all index them that
// way. Dragging out a new quadrilateral or moving one corner changes shape_ and asks for a redraw,
// and drawRect reads the corners again. The commit passes them to a Core Image filter and then
// ends the accessory through the cancel path.
std::shared_ptr<GVPerspectiveCropAccessory> GVPerspectiveCropAccessory::initWithCanvas(GVCanvas *canvas,
                                                                                       const QRectF &frame) {
    std::shared_ptr<GVPerspectiveCropAccessory> accessory(new GVPerspectiveCropAccessory);
    accessory->initWithLayer(nullptr, canvas);
    accessory->shape_ = GVCanvasFourPointTransformingShape::transformingShapeWithFrame(frame);
    accessory->setProvidesLayerPreview(true);
    // The palette, built in code: the crop option and how to apply.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("GVPerspectiveCropAccessory"));
    auto *layout = new QVBoxLayout(view);
    auto *crop = new QCheckBox(KLLocalizedString("Crop to the corners"), view);
    crop->setChecked(true);
    // The check box belongs to the palette, so its block holds the accessory weakly; a strong
    // reference would keep the accessory alive for as long as the check box exists.
    std::weak_ptr<GVCanvasAccessory> weak = accessory;
    QObject::connect(crop, &QCheckBox::toggled, view, [weak](bool on) {
        if (auto a = std::static_pointer_cast<GVPerspectiveCropAccessory>(weak.lock())) a->setShouldCrop(on);
    });
    layout->addWidget(crop);
    auto *hint = new QLabel(KLLocalizedString("Drag the corners onto the surface, then press Return."), view);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    accessory->paletteView_ = view;
    if (canvas) canvas->setSurfaceNeedsDisplay();
    return accessory;
}

QString GVPerspectiveCropAccessory::localizedName() const {
    return KLLocalizedString("Perspective Fix & Crop");
}

// Replaces the corners by dragging out a new frame. creating_ stays set while createWithEvent
// runs, which makes drawRect leave out grid and knobs; the full redraw after it brings them back.
// The block refers to the local variable previous, so it must not run once createWithEvent has
// returned.
void GVPerspectiveCropAccessory::beginMakingNewCropWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!view || !shape_) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    creating_ = true;
    QRectF previous = shape_->transformedFrame();
    shape_->createWithEvent(event, view, [this, &previous, view](const GVEventPtr &, QPointF) {
        const QRectF now = shape_->transformedFrame();
        // The old frame has to be redrawn too, or the outline of a shrinking shape would stay on
        // screen. A previous frame without width has nothing to erase, so the new one is enough.
        view->setSurfaceNeedsDisplayInCanvasRect(previous.width() > 0 ? GVUnionRect(previous, now) : now);
        previous = now;
        return true;
    });
    creating_ = false;
    view->setSurfaceNeedsDisplay();
    view->updateCursors();
}

// Moves one corner. The whole surface is redrawn at each step because a single corner changes the
// darkened surround and the entire grid. The cursor update at the end lets the press regions, laid
// out from the corners' earlier locations, follow them.
void GVPerspectiveCropAccessory::beginMovingKnobAtIndex(int index, const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!view || !shape_) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    shape_->beginMovingLocationAtIndex(index, event, view, [view](const GVEventPtr &, QPointF) {
        view->setSurfaceNeedsDisplay();
        return true;
    });
    view->updateCursors();
}

void GVPerspectiveCropAccessory::resetCursorRectsInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view || !shape_) return;
    // The regions registered below can outlast the accessory, so their blocks hold it weakly and
    // identify the corner by index, which stays right after the corner has moved.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    const QRectF bounds = shape_->transformedFrame();
    for (int i = 0; i < int(shape_->points().size()); ++i) {
        const QPointF p = shape_->points()[size_t(i)]->location();
        view->addCanvasCursorRectForBezierPoint(
            p, GVCanvasTransformingBox::cursorForKnob(1, p, bounds),
            [weak, i](GVLayerCanvasServices &, const QVariantMap &) {
                auto a = std::static_pointer_cast<GVPerspectiveCropAccessory>(weak.lock());
                if (a && a->canvas()) a->beginMovingKnobAtIndex(i, a->canvas()->interaction().regionEvent);
            });
    }
}

// Spaces the lines about 20 points apart, measured on the left edge's height and the top edge's
// width. With a height of 300 and a backing scale of 1 it gives 300 / 20 + 1 = 16 lines; at scale
// 2, 300 / 40 + 1 = 8.5, cut to 8. Edges running the other way can give zero or a negative count,
// for which the drawing loops run no step and so never divide by it.
QPair<int, int> GVPerspectiveCropAccessory::gridLineCounts(QPointF p0, QPointF p1, QPointF p2, double d) {
    const int across = int(std::ceil(p1.y() - p0.y()) / (20 * d) + 1);
    const int down = int(std::ceil(p2.x() - p1.x()) / (20 * d) + 1);
    return {across, down};
}

bool GVPerspectiveCropAccessory::drawRect(const QRectF &, GVCanvasSurface &surface, GVCanvas *view) {
    auto document = this->document();
    if (!view || !document || !shape_ || shape_->points().size() != 4) return false;
    cg::Context &context = surface.CGContext();
    context.saveGState();
    surface.setBlendMode(cg::BlendMode::Normal);
    const double s = view->scale();
    QPointF p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = shape_->points()[size_t(i)]->location() * s;
    QPainterPath quad;
    quad.moveTo(p[0]);
    quad.lineTo(p[1]);
    quad.lineTo(p[2]);
    quad.lineTo(p[3]);
    quad.closeSubpath();
    QPainterPath surround;
    surround.addRect(KLScaleRect(document->canvasBounds(), s));
    // With the odd-even rule a point inside both the canvas rectangle and the quadrilateral is
    // counted twice and stays unpainted, which leaves the marked area bright.
    surround.addPath(quad);
    context.setFillColor(cg::Color::rgb(0, 0, 0, 0.4));
    context.fillPath(surround, Qt::OddEvenFill);
    if (!creating_) {
        context.setStrokeColor(cg::Color::rgb(1, 1, 1, 1));
        context.setLineWidth(1);
        const auto [across, down] = gridLineCounts(p[0], p[1], p[2], view->retinaScale());
        QPainterPath grid;
        for (int i = 0; i < across; ++i) {
            grid.moveTo(p[1] + i * (p[0] - p[1]) / across);
            grid.lineTo(p[2] + i * (p[3] - p[2]) / across);
        }
        for (int i = 0; i < down; ++i) {
            grid.moveTo(p[1] + i * (p[2] - p[1]) / down);
            grid.lineTo(p[0] + i * (p[3] - p[0]) / down);
        }
        context.strokePath(grid);
        context.strokePath(quad);
        const double k = 4 * view->retinaScale();
        for (const QPointF &c : p) {
            const QRectF knob(c.x() - k, c.y() - k, 2 * k, 2 * k);
            context.setFillColor(cg::Color::rgb(1, 1, 1, 1));
            context.fillRect(knob);
            context.setStrokeColor(cg::Color::rgb(0.1, 0.4, 0.9, 1));
            context.strokeRect(knob);
        }
    }
    context.restoreGState();
    return true;
}

void GVPerspectiveCropAccessory::commitOperationWithSender(const void *sender) {
    auto document = this->document();
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    setCommittingOperation(true);
    if (document && shape_ && shape_->points().size() == 4) {
        const ci::CIFilterPtr filter =
            ci::CIFilter::filterWithName(QStringLiteral("CIPerspectiveCorrection"));
        auto vector = [this](int i) {
            const QPointF p = shape_->points()[size_t(i)]->location();
            return QVariant::fromValue(ci::CIVector::vectorWithX(p.x(), p.y()));
        };
        filter->setValue(vector(0), QStringLiteral("inputBottomLeft"));
        filter->setValue(vector(1), QStringLiteral("inputTopLeft"));
        filter->setValue(vector(2), QStringLiteral("inputTopRight"));
        filter->setValue(vector(3), QStringLiteral("inputBottomRight"));
        filter->setValue(shouldCrop_, QStringLiteral("inputCrop"));
        std::vector<std::pair<std::shared_ptr<GVBitmapLayer>, ci::CIImagePtr>> results;
        // Collects the results first and writes them in a second pass, since the shift depends on
        // the union of them all. Extents (-20, 10, 100, 80) and (0, 0, 50, 50) unite to (-20, 0,
        // 100, 90), so both images move right by 20 and keep their relative position.
        QRectF united;
        for (const auto &layer : document->baseGroup()->allLayers()) {
            auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
            if (!bitmap || !layer->isBitmap() || layer->isMask()) continue;
            filter->setValue(QVariant::fromValue(bitmap->CIImage()), ci::kCIInputImageKey);
            ci::CIImagePtr output = filter->outputImage();
            // A layer without a usable result keeps its pixels and has no part in the union.
            if (!output || output->extent().isEmpty()) continue;
            united = united.isEmpty() ? output->extent() : united.united(output->extent());
            results.emplace_back(bitmap, output);
        }
        // Every output moved by minus the union's origin, so the result starts at the canvas origin.
        for (auto &[layer, output] : results)
            layer->setCIImage(output->imageByTranslating(-united.x(), -united.y()));
        // If no layer gave a result the union is empty and the canvas keeps its size.
        if (united.width() >= 1 && united.height() >= 1)
            document->setCanvasSize(GVIntegralRect(united).size(), 6);
    }
    cancelOperationWithSender(sender);
}
