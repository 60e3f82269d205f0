#include "svglayers/GVSVGLayerConversion.h"

#include "bezier/KLPathBoolean.h"
#include "cg/ColorSpace.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeImage.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/LayoutManager.h"
#include "ns/ParagraphStyle.h"
#include "ns/TextStorage.h"
#include "svg/GVSVGCircle.h"
#include "svg/GVSVGEllipse.h"
#include "svg/GVSVGFilter.h"
#include "svg/GVSVGImage.h"
#include "svg/GVSVGLine.h"
#include "svg/GVSVGLinearGradient.h"
#include "svg/GVSVGPathPath.h"
#include "svg/GVSVGPolygon.h"
#include "svg/GVSVGPolyline.h"
#include "svg/GVSVGRadialGradient.h"
#include "svg/GVSVGRect.h"
#include "text/GVBezierText.h"
#include "text/GVTextArea.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kTolerance = 0.0001;

// The transform entries of every ancestor from the root down to the parent, then the element's own.
QList<GVSVGTransformEntry> allTransformEntries(const GVSVGElement &element) {
    QList<GVSVGTransformEntry> entries;
    element.walkAncestorsDown([&](GVSVGElement &ancestor) { entries += ancestor.transformEntries; });
    entries += element.transformEntries;
    return entries;
}

// The entries applied innermost first: the composition that maps the element's coordinates into the
// document's user space.
QTransform composedTransform(const QList<GVSVGTransformEntry> &entries) {
    QTransform result;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        result = result * it->transform;
    return result;
}

bool needsPath(const GVSVGElement &element) {
    bool needs = element.hasRotation() || element.hasSkew();
    element.walkAncestorsUp([&](GVSVGElement &ancestor) {
        if (ancestor.hasRotation() || ancestor.hasSkew()) needs = true;
    });
    return needs;
}

cg::Color colorWithAlpha(const cg::Color &color, double alpha) {
    return color.withAlpha(std::clamp(alpha, 0.0, 1.0));
}

// A bezier or any other graphic transformed as the file's transform asks: a bezier shape transforms its
// path; any other graphic takes the bounding box of its transformed bounds and scales its stroke.
void applySVGTransformTo(GVGraphic &graphic, const QTransform &transform) {
    if (auto *bezier = dynamic_cast<GVBezierShape *>(&graphic)) {
        bezier->applySVGTransform(transform);
        return;
    }
    graphic.applyTransform(transform, QVariantMap());
}

// The typographic width of a fragment laid out as one line: the used width of an unlimited container.
double naturalWidth(const ns::AttributedString &fragment) {
    ns::LayoutManager layout;
    auto container = std::make_shared<ns::TextContainer>(
        QSizeF(std::numeric_limits<float>::max(), std::numeric_limits<float>::max()));
    container->setLineFragmentPadding(0);
    layout.addTextContainer(container);
    layout.setAttributedString(fragment);
    layout.ensureLayoutForTextContainer(container.get());
    return layout.usedRectForTextContainer(container.get()).width();
}

// The baseline of the line starting at the character: the line fragment's top plus the glyph's y.
double baselineAtCharacter(ns::LayoutManager &layout, qsizetype character) {
    const ns::Range glyphs = layout.glyphRangeForCharacterRange(ns::makeRange(character, 1));
    const qsizetype glyph = qsizetype(glyphs.location);
    return layout.lineFragmentRectForGlyphAtIndex(glyph).y() + layout.locationForGlyphAtIndex(glyph).y();
}

// The picture of an image graphic drawn through a skewing transform into a new picture covering the
// transformed bounds; null when there is nothing to draw.
cg::ImageRef transformedPicture(const cg::ImageRef &image, const QRectF &bounds, const QTransform &transform,
                                QRectF *newBounds) {
    if (!image || bounds.isEmpty()) return nullptr;
    const QRectF target = transform.mapRect(bounds);
    const int width = int(std::ceil(target.width())), height = int(std::ceil(target.height()));
    if (width <= 0 || height <= 0 || double(width) * height > 1e8) return nullptr;
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Picture pixels → the element's box (y down, as the file has it) → the file's space → the new
        // picture's pixels.
        const QImage source = image->toQImage();
        const QTransform toBox =
            QTransform::fromScale(bounds.width() / source.width(), bounds.height() / source.height()) *
            QTransform::fromTranslate(bounds.x(), bounds.y());
        painter.setTransform(toBox * transform * QTransform::fromTranslate(-target.x(), -target.y()));
        painter.drawImage(0, 0, source);
    }
    *newBounds = QRectF(target.topLeft(), QSizeF(width, height));
    return cg::Image::createFromQImage(picture);
}

} // namespace

QString GVSVGLayerConversion::unhandledPrimitiveMessage(unsigned type) {
    return QStringLiteral("Can’t handle fitler primative of type %1").arg(type);
}

// ---- Entry points ----

std::shared_ptr<GVShapeLayer> GVSVGLayerConversion::buildLayer(GVDocument &document, double scale) {
    pendingGradients_.clear();
    std::vector<GVGraphicPtr> graphics;
    loadGraphicsInGroup(*tree_, graphics, document);
    auto layer = GVShapeLayer::layerWithSize(document.canvasSize(), document.sharedDocument());
    // The new layer is not shown yet: its graphics are placed without a change notice each (each one
    // measured the layer and searched its list, so a drawing of thousands of paths took minutes), and
    // the layer tells its change once at the end.
    const bool suppressed = layer->graphicsShouldSuppressChangeNotifications();
    layer->setGraphicsShouldSuppressChangeNotifications(true);
    layer->insertGraphics(graphics);
    if (scale != 1.0) {
        const QTransform scaling = QTransform::fromScale(scale, scale);
        const QVariantMap info{{QStringLiteral("xScale"), double(float(scale))},
                               {QStringLiteral("yScale"), double(float(scale))}};
        for (const auto &graphic : graphics) {
            graphic->beginChangeTransaction();
            graphic->applyTransform(scaling, info);
            graphic->commitChangeTransaction();
        }
    }
    flipImportedGraphics(graphics, *layer, document);
    placeOutlinesOnTheFilesGeometry(graphics);
    applyPendingGradientsInDocument(&document, scale);
    layer->setGraphicsShouldSuppressChangeNotifications(suppressed);
    layer->didChange();
    if (!document.proposedSaveFileName().isEmpty()) layer->setLayerName(document.proposedSaveFileName());
    return layer;
}

void GVSVGLayerConversion::loadLayersToDocument(GVDocument &document) {
    const double scale = tree_->finalScale;
    const QRectF box = tree_->viewBox;
    const QSizeF size(std::max(tree_->width, box.x() + box.width()),
                      std::max(tree_->height, box.y() + box.height()));
    document.setCanvasSize(KLCeilSize(size * scale));
    auto layer = buildLayer(document, scale);
    document.baseGroup()->addLayer(layer);
}

std::vector<std::shared_ptr<GVShapeLayer>> GVSVGLayerConversion::makeLayersForDocument(GVDocument &document) {
    return {buildLayer(document, 1.0)};
}

// ---- The tree walk ----

std::shared_ptr<GVGraphic> GVSVGLayerConversion::graphicForElement(const GVSVGElement &element,
                                                                   GVDocument &document) {
    if (const auto *rect = dynamic_cast<const GVSVGRect *>(&element)) {
        // Rounded corners as SVG resolves them: a radius not given (or not positive) takes the other
        // one, and each is at most half its side. A rectangle's one corner radius is clamped to each
        // side the same way, so it keeps them whenever one radius gives both; other elliptical corners
        // keep their outline as a bezier shape.
        double rx = rect->rx > 0 ? rect->rx : rect->ry, ry = rect->ry > 0 ? rect->ry : rect->rx;
        rx = std::min(std::max(rx, 0.0), rect->width / 2);
        ry = std::min(std::max(ry, 0.0), rect->height / 2);
        const double radius = std::max(rx, ry);
        const bool oneRadius = std::abs(std::min(radius, rect->width / 2) - rx) < kTolerance &&
                               std::abs(std::min(radius, rect->height / 2) - ry) < kTolerance;
        if (rx > 0 && ry > 0 && !oneRadius) {
            auto graphic = std::make_shared<GVBezierShape>();
            if (KLBezierPathRef path = element.KLPath()) graphic->setKLPath(path);
            return graphic;
        }
        auto graphic = std::make_shared<GVRectangle>();
        graphic->setBounds(QRectF(rect->x, rect->y, rect->width, rect->height));
        if (rx > 0 && ry > 0) {
            graphic->setHasCornerRadius(true);
            graphic->setCornerRadius(radius);
        }
        return graphic;
    }
    if (const auto *circle = dynamic_cast<const GVSVGCircle *>(&element)) {
        auto graphic = std::make_shared<GVCircle>();
        graphic->setBounds(
            QRectF(circle->cx - circle->r, circle->cy - circle->r, 2 * circle->r, 2 * circle->r));
        return graphic;
    }
    if (const auto *ellipse = dynamic_cast<const GVSVGEllipse *>(&element)) {
        auto graphic = std::make_shared<GVCircle>();
        graphic->setBounds(
            QRectF(ellipse->cx - ellipse->rx, ellipse->cy - ellipse->ry, 2 * ellipse->rx, 2 * ellipse->ry));
        return graphic;
    }
    if (dynamic_cast<const GVSVGPathPath *>(&element) || dynamic_cast<const GVSVGLine *>(&element) ||
        dynamic_cast<const GVSVGPolygon *>(&element) || dynamic_cast<const GVSVGPolyline *>(&element)) {
        auto graphic = std::make_shared<GVBezierShape>();
        if (KLBezierPathRef path = element.KLPath()) graphic->setKLPath(path);
        return graphic;
    }
    if (const auto *text = dynamic_cast<const GVSVGText *>(&element)) {
        if (!text->textPaths.isEmpty()) {
            std::shared_ptr<GVBezierText> result;
            for (const GVSVGTextPathRef &textPath : text->textPaths) {
                std::shared_ptr<GVBezierShape> pathGraphic;
                if (const GVSVGElementRef referenced = tree_->elementWithIdentifier(textPath->href))
                    pathGraphic = std::dynamic_pointer_cast<GVBezierShape>(
                        std::static_pointer_cast<GVGraphic>(referenced->createdGraphic));
                if (!pathGraphic) {
                    if (!textPath->referencedBezierPath) continue;
                    pathGraphic = std::make_shared<GVBezierShape>();
                    if (KLBezierPathRef path =
                            KLBezierPath::KLBezierPathWithPath(*textPath->referencedBezierPath))
                        pathGraphic->setKLPath(path);
                }
                auto bezierText = std::make_shared<GVBezierText>();
                pathGraphic->setCompoundParentGraphic(bezierText);
                bezierText->setContents(textPath->attributedTextContent());
                bezierText->setPathShape(pathGraphic);
                // The start offset along the guide path, a share of its length when given with "%".
                // (the reader keeps a percentage as a fraction).
                const double offset = textPath->startOffsetIsPercent
                                          ? textPath->startOffset * bezierText->pathLength()
                                          : textPath->startOffset;
                if (std::isfinite(offset) && offset > 0) bezierText->setStartOffset(offset);
                result = bezierText;
            }
            return result;
        }
        if (!text->spans.isEmpty()) return textAreaForPositionedText(*text);
        auto area = std::make_shared<GVTextArea>();
        const ns::MutableAttributedString content = text->attributedTextContent();
        double y = text->y;
        if (!content.isEmpty()) {
            const QVariant font = content.attribute(ns::FontAttributeName, 0);
            if (font.canConvert<ns::Font>() && !font.value<ns::Font>().isNull())
                y -= font.value<ns::Font>().descender();
        }
        area->setBounds(QRectF(text->x, y, 0, 0));
        area->setContents(content);
        area->makeNaturalSize();
        return area;
    }
    if (const auto *image = dynamic_cast<const GVSVGImage *>(&element)) {
        cg::ImageRef picture = image->imageRelativeToURL(tree_->svgURL);
        if (!picture) return nullptr;
        auto graphic = std::make_shared<GVShapeImage>();
        graphic->setBounds(QRectF(image->x, image->y, image->width, image->height));
        graphic->setImage(picture);
        return graphic;
    }
    Q_UNUSED(document);
    return nullptr;
}

void GVSVGLayerConversion::loadGraphicsInGroup(const GVSVGGroup &group, std::vector<GVGraphicPtr> &array,
                                               GVDocument &document) {
    for (auto it = group.children.crbegin(); it != group.children.crend(); ++it) {
        const GVSVGElement &element = **it;
        // Hidden elements are skipped, as every SVG renderer skips them.
        if (element.hidden) continue;
        if (const GVSVGGroup *child = element.asGroup()) {
            loadGraphicsInGroup(*child, array, document);
            continue;
        }
        GVGraphicPtr graphic = graphicForElement(element, document);
        if (!graphic) continue;
        (*it)->createdGraphic = graphic;
        graphic->setMetadataIdentifier(element.identifier);
        graphic->setSnapToPixels(true);
        const bool isText = graphic->isTextArea();
        if (!isText) {
            graphic->setDrawsFill(element.drawsFill);
            if (element.fillColor.isValid())
                graphic->setFillColor(colorWithAlpha(
                    element.fillColor, element.fillColor.alpha() * element.fillOpacity * element.opacity));
            graphic->setDrawsStroke(element.drawsStroke);
            if (element.strokeColor.isValid())
                graphic->setStrokeColor(
                    colorWithAlpha(element.strokeColor,
                                   element.strokeColor.alpha() * element.strokeOpacity * element.opacity));
            graphic->setStrokeWidth(element.strokeWidth);
        }
        const QString cap = element.strokeLineCap.toLower();
        if (cap == QLatin1String("square"))
            graphic->setLineCapStyle(2);
        else if (cap == QLatin1String("butt"))
            graphic->setLineCapStyle(0);
        else if (cap == QLatin1String("round"))
            graphic->setLineCapStyle(1);
        const QString join = element.strokeLineJoin.toLower();
        if (join == QLatin1String("miter"))
            graphic->setLineJoinStyle(0);
        else if (join == QLatin1String("round"))
            graphic->setLineJoinStyle(1);
        else if (join == QLatin1String("bevel"))
            graphic->setLineJoinStyle(2);
        if (element.strokeDashArray && !element.strokeDashArray->isEmpty()) {
            const QList<float> &dashes = *element.strokeDashArray;
            graphic->setStrokeStyle(3);
            graphic->setCustomStrokeStyleDash(dashes.at(0));
            graphic->setCustomStrokeStyleGap(dashes.size() > 1 ? dashes.at(1) : dashes.at(0));
        }
        if (element.fillRule == QLatin1String("evenodd")) fillEvenOdd(*graphic);
        if (element.filter) applyFilter(*graphic, *element.filter);
        GVGradientConfigPtr gradient = gradientConfigForElement(element, graphic->unrotatedBounds());

        const QList<GVSVGTransformEntry> entries = allTransformEntries(element);
        bool transformed = false;
        if (needsPath(element) && !isText && !dynamic_cast<GVBezierShape *>(graphic.get())) {
            if (auto *image = dynamic_cast<GVShapeImage *>(graphic.get())) {
                // An image keeps its picture: a pure rotation (with any translation) becomes its angle
                // about the mapped centre; a skew draws the transformed picture into a new image.
                const QTransform m = composedTransform(entries);
                const bool pureRotation = std::abs(m.m11() - m.m22()) < kTolerance &&
                                          std::abs(m.m12() + m.m21()) < kTolerance &&
                                          std::abs(m.m11() * m.m11() + m.m12() * m.m12() - 1) < kTolerance;
                const QRectF box = image->bounds();
                if (pureRotation) {
                    const QPointF centre = m.map(box.center());
                    image->setBounds(QRectF(centre.x() - box.width() / 2, centre.y() - box.height() / 2,
                                            box.width(), box.height()));
                    // The mirror into y-up space leaves an image's angle and keeps its picture
                    // upright, so the file's turn by θ (clockwise on screen) is −θ on the canvas.
                    const double angle = std::atan2(m.m12(), m.m11()) * 57.29577951308232;
                    image->setAngle(-angle);
                } else {
                    QRectF target;
                    if (cg::ImageRef picture = transformedPicture(image->image(), box, m, &target)) {
                        auto replacement = std::make_shared<GVShapeImage>();
                        replacement->takeValuesFromGraphic(image, false);
                        replacement->setBounds(target);
                        replacement->setImage(picture);
                        replacement->setMetadataIdentifier(element.identifier);
                        graphic = replacement;
                    }
                }
                transformed = true;
            } else {
                auto replacement = std::make_shared<GVBezierShape>();
                if (auto outline = graphic->klBezierPath()) replacement->setKLPath(outline);
                replacement->takeValuesFromGraphic(graphic.get(), false);
                // The replacement keeps the element's identifier.
                replacement->setMetadataIdentifier(element.identifier);
                graphic = replacement;
            }
        }
        if (!transformed) {
            for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
                const GVSVGTransformEntry &t = *entry;
                if (isText &&
                    (t.type == GVSVGTransformEntry::Translate || t.type == GVSVGTransformEntry::Rotate)) {
                    const QRectF b = graphic->bounds();
                    const QPointF centre = t.transform.map(GVMidPointInRect(b));
                    graphic->setBounds(QRectF(centre.x() - b.width() / 2, centre.y() - b.height() / 2,
                                              b.width(), b.height()));
                    if (t.type == GVSVGTransformEntry::Rotate) graphic->setAngle(graphic->angle() + t.angle);
                    continue;
                }
                graphic->beginChangeTransaction();
                applySVGTransformTo(*graphic, t.transform);
                graphic->commitChangeTransaction();
            }
        }
        if (gradient) pendingGradients_[graphic] = gradient;
        array.push_back(graphic);
    }
}

// ---- Fill rule ----

void GVSVGLayerConversion::fillEvenOdd(GVGraphic &graphic) {
    // A bezier shape fills by the non-zero rule. An even-odd path becomes the outline of the area the
    // even-odd rule fills (made by the boolean engine, curves kept), which fills the same under
    // either rule; its edges are the original edges, so a stroke draws the same lines. A stroked open
    // subpath would gain a closing edge, so such a path keeps its own outline.
    auto *shape = dynamic_cast<GVBezierShape *>(&graphic);
    if (!shape || !graphic.drawsFill()) return;
    const std::optional<cg::Path> path = shape->bezierPath();
    if (!path || path->isEmpty()) return;
    if (graphic.drawsStroke()) {
        bool open = false, inSubpath = false;
        for (const cg::PathElement &element : path->elements()) {
            if (element.type == cg::PathElementType::MoveTo) {
                open = open || inSubpath;
                inSubpath = true;
            } else if (element.type == cg::PathElementType::Close) {
                inSubpath = false;
            }
        }
        if (open || inSubpath) return;
    }
    ns::Error error;
    const std::optional<cg::Path> filled =
        KLPathBooleanOperation(*path, *path, KLPathOperation::Union, cg::FillRule::EvenOdd, &error);
    if (!filled || filled->isEmpty()) {
        GVLog(QStringLiteral("SVG import: an even-odd path keeps the non-zero fill (%1)")
                  .arg(error.isNull() ? QStringLiteral("nothing to fill") : error.description()));
        return;
    }
    shape->setBezierPath(*filled);
}

// ---- Filters ----

void GVSVGLayerConversion::applyFilter(GVGraphic &graphic, const GVSVGFilter &filter) {
    const QList<GVSVGFilterPrimitive> &p = filter.primitives;
    auto setShadow = [&](double dx, double dy, double stdDeviation, const cg::Color &color, double opacity) {
        graphic.setHasShadow(true);
        graphic.setShadowOffset(QSizeF(dx, -dy));
        // The blur radius is twice the standard deviation, as the writer writes it.
        graphic.setShadowBlurRadius(2 * stdDeviation);
        cg::Color base = color;
        if (!base.isValid()) base = graphic.shadowColor().value_or(cg::Color::rgb(0, 0, 0));
        graphic.setShadowColor(colorWithAlpha(base, opacity));
    };
    // The chain that stands for feDropShadow in files every renderer draws: blur of the alpha, offset,
    // flood, composite "in", merge.
    if (p.size() == 5 && p[0].type == GVSVGFilterPrimitive::GaussianBlur &&
        p[0].in1 == QLatin1String("SourceAlpha") && p[1].type == GVSVGFilterPrimitive::Offset &&
        p[2].type == GVSVGFilterPrimitive::Flood && p[3].type == GVSVGFilterPrimitive::Composite &&
        p[3].operatorType == QLatin1String("in") && p[4].type == GVSVGFilterPrimitive::Merge) {
        setShadow(p[1].dx, p[1].dy, p[0].stdDeviationX, p[2].floodColor, p[2].floodOpacity);
        return;
    }
    for (const GVSVGFilterPrimitive &primitive : p) {
        if (primitive.type == GVSVGFilterPrimitive::DropShadow) {
            setShadow(primitive.shadowDx, primitive.shadowDy, primitive.shadowStdDeviation,
                      primitive.shadowColor, primitive.shadowOpacity);
            continue;
        }
        GVLog(unhandledPrimitiveMessage(primitive.type));
    }
}

// ---- Gradients ----

GVGradientConfigPtr GVSVGLayerConversion::gradientConfigForElement(const GVSVGElement &element,
                                                                   const QRectF &bounds) {
    const GVSVGGradientRef gradient = element.fillGradient;
    if (!gradient || !gradient->stops || gradient->stops->isEmpty()) return nullptr;
    const auto *radial = dynamic_cast<const GVSVGRadialGradient *>(gradient.get());
    const auto *linear = dynamic_cast<const GVSVGLinearGradient *>(gradient.get());
    if (!radial && !linear) return nullptr;
    QPointF start = radial ? QPointF(radial->cx, radial->cy) : QPointF(linear->x1, linear->y1);
    QPointF end = radial ? QPointF(radial->cx + radial->r, radial->cy) : QPointF(linear->x2, linear->y2);
    if (gradient->gradientTransform) {
        start = gradient->gradientTransform->map(start);
        end = gradient->gradientTransform->map(end);
    }
    if (gradient->gradientUnits == 0) {
        auto inBox = [&](QPointF p) {
            return QPointF(bounds.x() + p.x() * bounds.width(), bounds.y() + p.y() * bounds.height());
        };
        start = inBox(start);
        end = inBox(end);
    }
    const QList<GVSVGTransformEntry> entries = allTransformEntries(element);
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        start = entry->transform.map(start);
        end = entry->transform.map(end);
    }
    GVGradientConfigPtr config = GVGradientConfig::gradientConfig();
    config->setGradientType(radial ? 1 : 0);
    config->setStartPoint(start);
    config->setEndPoint(end);
    config->setRadius(std::hypot(end.x() - start.x(), end.y() - start.y()));
    config->setColorSpace(cg::ColorSpace::sRGB());
    // Interpolated in sRGB, as SVG's colour-interpolation asks by default (every renderer draws it so);
    // the generic RGB space made each gradient's middle up to 18 levels lighter than the file's.
    config->setColorInterpolation(1);
    std::vector<cg::Color> colors;
    std::vector<double> locations;
    double location = 0;
    for (const GVSVGGradientStop &stop : *gradient->stops) {
        location = std::max(location, std::clamp(stop.offset, 0.0, 1.0));
        const cg::Color color = stop.color.convertedTo(cg::ColorSpace::sRGB());
        colors.push_back(
            colorWithAlpha(color, color.alpha() * stop.opacity * element.fillOpacity * element.opacity));
        locations.push_back(location);
    }
    config->setColors(std::move(colors));
    config->setLocations(std::move(locations));
    return config;
}

void GVSVGLayerConversion::applyPendingGradientsInDocument(GVDocument *document, double scale) {
    const double height = document ? document->canvasBounds().height() : 0;
    for (const auto &[graphic, config] : pendingGradients_) {
        const QPointF origin = graphic->unrotatedBounds().topLeft();
        auto place = [&](QPointF p) { return QPointF(p.x() * scale, height - p.y() * scale) - origin; };
        config->setStartPoint(place(config->startPoint()));
        config->setEndPoint(place(config->endPoint()));
        config->setRadius(config->radius() * scale);
        graphic->setGradientConfig(config);
    }
    pendingGradients_.clear();
}

// ---- The flip into y-up space ----

void GVSVGLayerConversion::flipImportedGraphics(const std::vector<GVGraphicPtr> &graphics,
                                                GVShapeLayer &layer, GVDocument &document) {
    const double height = document.canvasBounds().height();
    std::vector<std::pair<GVGraphicPtr, QRectF>> frames;
    for (const auto &graphic : graphics) {
        if (!graphic->isTextArea()) continue;
        const QRectF b = graphic->bounds();
        frames.emplace_back(graphic, QRectF(b.x(), height - (b.y() + b.height()), b.width(), b.height()));
    }
    layer.flipGraphicsVertical(graphics, document.canvasBounds());
    for (const auto &[graphic, frame] : frames)
        graphic->setBounds(frame);
}

void GVSVGLayerConversion::placeOutlinesOnTheFilesGeometry(const std::vector<GVGraphicPtr> &graphics) {
    // A stroked oval, and a rectangle with an odd stroke width, draw their outline half a pixel
    // outside their bounds (so that thin strokes cover whole pixels). The file's geometry is the
    // outline, so the bounds lie half a pixel inside it; without this every stroke landed half a pixel
    // out, and each write and read grew the shape by a pixel.
    for (const auto &graphic : graphics) {
        if (!graphic->drawsStroke() || !(graphic->strokeWidth() > 0)) continue;
        const bool oval = dynamic_cast<GVCircle *>(graphic.get()) != nullptr;
        const bool rectangle = dynamic_cast<GVRectangle *>(graphic.get()) != nullptr &&
                               GVStrokeWidthRoundsUpOdd(graphic->strokeWidth());
        const QRectF b = graphic->bounds();
        if ((oval || rectangle) && b.width() > 1 && b.height() > 1)
            graphic->setBounds(b.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---- Positioned text ----

std::shared_ptr<GVTextArea> GVSVGLayerConversion::textAreaForPositionedText(const GVSVGText &text) {
    ns::TextStorage storage;
    QList<qsizetype> lineStart;
    QList<double> lineY, lineX;
    double px = text.x, py = text.y;
    double minX = std::numeric_limits<double>::max(), maxX = -std::numeric_limits<double>::max();
    double lastY = std::numeric_limits<double>::quiet_NaN(), lastEnd = 0;
    for (const GVSVGTSpan &span : text.spans) {
        if (!std::isnan(span.x)) px = span.x;
        if (!std::isnan(span.y)) py = span.y;
        if (!std::isnan(span.dx)) px += span.dx;
        if (!std::isnan(span.dy)) py += span.dy;
        const GVSVGElementRef single = text.copy();
        auto *copy = static_cast<GVSVGText *>(single.get());
        copy->spans = {span};
        const ns::MutableAttributedString fragment = copy->attributedTextContent();
        if (fragment.isEmpty()) continue;
        if (!lineY.isEmpty() && std::abs(py - lastY) <= 0.001) {
            if (!storage.isEmpty())
                storage.addAttribute(ns::KernAttributeName, px - lastEnd,
                                     ns::makeRange(storage.length() - 1, 1));
        } else {
            if (!storage.isEmpty())
                storage.appendAttributedString(ns::AttributedString(
                    QStringLiteral("\n"), storage.attributesAtIndex(storage.length() - 1)));
            lineStart.append(storage.length());
            lineY.append(py);
            lineX.append(px);
        }
        storage.appendAttributedString(fragment);
        const double width = naturalWidth(fragment);
        minX = std::min(minX, px);
        const double end = px + width;
        maxX = std::max(maxX, end);
        lastY = py;
        lastEnd = end;
        px = end;
    }
    auto area = std::make_shared<GVTextArea>();
    if (storage.isEmpty()) return area;

    const double containerWidth = std::max(maxX - minX + 1, 1.0);
    auto container = std::make_shared<ns::TextContainer>(QSizeF(containerWidth, 3.4028234663852886e38));
    container->setLineFragmentPadding(0);
    ns::LayoutManager layout;
    layout.addTextContainer(container);
    auto lineEnd = [&](qsizetype i) {
        return i + 1 < lineStart.size() ? lineStart[i + 1] : storage.length();
    };
    for (qsizetype i = 0; i < lineStart.size(); ++i) {
        ns::ParagraphStyle style;
        style.firstLineHeadIndent = lineX[i] - minX;
        storage.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(style),
                             ns::makeRange(lineStart[i], lineEnd(i) - lineStart[i]));
    }
    // Each line's spacing is measured after the spacings of the lines above it were set.
    for (qsizetype i = 1; i < lineStart.size(); ++i) {
        layout.setAttributedString(storage);
        layout.glyphRangeForTextContainer(container.get());
        const double spacing = (lineY[i] - lineY[i - 1]) - (baselineAtCharacter(layout, lineStart[i]) -
                                                            baselineAtCharacter(layout, lineStart[i - 1]));
        const QVariant found = storage.attribute(ns::ParagraphStyleAttributeName, lineStart[i - 1]);
        ns::ParagraphStyle style =
            found.canConvert<ns::ParagraphStyle>() ? found.value<ns::ParagraphStyle>() : ns::ParagraphStyle();
        style.paragraphSpacing = spacing;
        storage.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(style),
                             ns::makeRange(lineStart[i - 1], lineStart[i] - lineStart[i - 1]));
    }
    layout.setAttributedString(storage);
    layout.glyphRangeForTextContainer(container.get());
    const double firstBaseline = baselineAtCharacter(layout, 0);
    const double usedHeight = layout.usedRectForTextContainer(container.get()).height();

    area->setTextPadding(0);
    area->setContents(storage);
    area->setBounds(QRectF(minX, lineY[0] - firstBaseline, containerWidth, std::ceil(usedHeight) + 1));
    area->setDrawsFill(false);
    area->setDrawsStroke(false);
    area->setTextDrawsFill(text.drawsFill);
    area->setTextDrawsStroke(text.drawsStroke);
    area->setTextStroke(text.strokeWidth);
    if (text.strokeColor.isValid()) area->setTextStrokeColor(text.strokeColor);
    return area;
}
