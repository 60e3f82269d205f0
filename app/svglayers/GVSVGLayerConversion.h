#pragma once

#include "filters/GVGradientConfig.h"
#include "svg/GVSVGDocument.h"
#include "svg/GVSVGText.h"

#include <QRectF>
#include <map>
#include <memory>
#include <vector>

class GVDocument;
class GVGraphic;
class GVShapeLayer;
class GVTextArea;

// Turns a parsed SVG tree into the graphics of one new shape layer. The file's groups are flattened:
// every shape, path, image and text of the tree becomes a graphic of that one layer, the element the
// file paints last first in the layer's list (the layer keeps its graphics front to back), so the
// file's painting order is kept. Element coordinates are used as canvas points as they stand (the view
// box only widens the canvas); the graphics are made in the file's y-down space and mirrored into the
// canvas's y-up space at the end, text boxes keeping their text upright.
//
// Elements marked hidden are skipped, as every SVG renderer skips them. A rotated image keeps its
// picture (a pure rotation becomes its angle; a skew draws the transformed picture into a new image),
// and a rectangle or oval replaced by a bezier shape under rotation or skew keeps the element's
// identifier. A drop shadow is read from feDropShadow and from the chain the writer puts in its place
// (blur of SourceAlpha, offset, flood, composite "in", merge); the blur radius is twice the standard
// deviation. Main thread only: the conversion changes the document, its layers and their undo state.
class GVSVGLayerConversion {
public:
    explicit GVSVGLayerConversion(GVSVGDocumentRef tree) : tree_(std::move(tree)) {}

    // Sizes D's canvas from the tree's size and view box times its final scale, builds the layer,
    // scales, flips and adds it to D's base group (named after D's proposed file name when it has one).
    void loadLayersToDocument(GVDocument &document);
    // The layer for D's existing canvas at scale 1, not added to D (the caller names and adds it).
    std::vector<std::shared_ptr<GVShapeLayer>> makeLayersForDocument(GVDocument &document);

    // Appends the graphics of the group's subtree, last child first.
    void loadGraphicsInGroup(const GVSVGGroup &group, std::vector<std::shared_ptr<GVGraphic>> &array,
                             GVDocument &document);
    // Mirrors the graphics (already in the layer) inside D's canvas; text boxes move, their text stays
    // upright.
    static void flipImportedGraphics(const std::vector<std::shared_ptr<GVGraphic>> &graphics,
                                     GVShapeLayer &layer, GVDocument &document);
    // A filled bezier shape of an even-odd path takes the outline of the area that rule fills.
    static void fillEvenOdd(GVGraphic &graphic);
    // Stroked ovals and rectangles with an odd stroke width get bounds half a pixel inside the file's
    // geometry, where they draw their outline.
    static void placeOutlinesOnTheFilesGeometry(const std::vector<std::shared_ptr<GVGraphic>> &graphics);

    // The element's fill gradient as a configuration in the document's user space (points mapped through
    // the bounding box and every transform), or null.
    static GVGradientConfigPtr gradientConfigForElement(const GVSVGElement &element, const QRectF &bounds);
    // Scales and flips the collected configurations and gives them to their graphics.
    void applyPendingGradientsInDocument(GVDocument *document, double scale);
    // A text area placing every span where the file put it (lines, indents, kerning, line spacing).
    static std::shared_ptr<GVTextArea> textAreaForPositionedText(const GVSVGText &text);

    // The log line of a filter primitive that the conversion cannot use.
    static QString unhandledPrimitiveMessage(unsigned type);

private:
    std::shared_ptr<GVGraphic> graphicForElement(const GVSVGElement &element, GVDocument &document);
    static void applyFilter(GVGraphic &graphic, const GVSVGFilter &filter);
    std::shared_ptr<GVShapeLayer> buildLayer(GVDocument &document, double scale);

    GVSVGDocumentRef tree_;
    // Graphic to configuration, from the start of one conversion to the end of its gradient pass.
    std::map<std::shared_ptr<GVGraphic>, GVGradientConfigPtr> pendingGradients_;
};
