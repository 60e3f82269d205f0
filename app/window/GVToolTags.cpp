/*
 * Holds the fixed data about tools: the palette's button table, names for tools without a button,
 * the tag sets and the graphic class names. The table is assembled by small helpers that localise
 * the titles, while the other functions are plain lookups by number. No state is kept, so a call
 * depends only on its argument and the current localisation. The lists are independent of each
 * other, and a new tool has to be entered in each one that concerns it.
 */
#include "window/GVToolTags.h"

#include "foundation/KLLocalizedString.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The English title serves as the lookup key for localisation, so rewording it also breaks the
// link to its translations. "Move" and " (V)" give "Move (V)" in English; an empty hint leaves the
// bare title.
GVToolDefinition tool(const char *title, const char *hint, qint64 tag, const char *image) {
    // The hint is appended after localisation: it is the same key in every language.
    QString name = KLLocalizedString(QString::fromUtf8(title)) + QString::fromUtf8(hint);
    // Name and tip receive the same string, so the key hint appears in both.
    return {name, name, tag, QString::fromUtf8(image)};
}

// Wraps one tool as a list of one, for which isGroup() is false.
GVToolTableEntry single(GVToolDefinition definition) {
    // The inner braces build the vector, the outer ones the entry around it.
    return {{std::move(definition)}};
}

// A linear search, which suits the short lists written out at each call.
bool contains(std::initializer_list<qint64> set, qint64 tag) {
    return std::find(set.begin(), set.end(), tag) != set.end();
}

} // namespace

// The order of entries is the order of palette positions, and the order inside a group decides
// which member is shown first, so moving a line changes the palette.
std::vector<GVToolTableEntry> GVToolButtonTable() {
    using namespace GVToolTag;
    // The hints are only text: selectToolWithCharacter does not read them, so a changed shortcut
    // must be changed in both places. Some keys have no hint, such as "I" for the Measurement
    // Ruler.
    return {
        single(tool("Move", " (V)", Move, "palette_move")),
        single(tool("Zoom", " (Z)", Zoom, "palette_zoom")),
        {{tool("Crop", " (C)", Crop, "palette_crop"),
          tool("Perspective Fix & Crop", "", PerspectiveCrop, "palette_keystone_crop"),
          tool("Measurement Ruler", "", MeasurementRuler, "palette_palette_measure_ruler")}},
        single(tool("Pan", " (H)", Pan, "palette_pan")),
        single(tool("Rectangular Select", " (M)", RectangularSelect, "palette_rect_marquee")),
        single(tool("Elliptical Select", " (S)", EllipticalSelect, "palette_eliptical_marquee")),
        single(tool("Free Select", " (L)", FreeSelect, "palette_free_marquee")),
        single(tool("Polygonal Select", " (L)", PolygonalSelect, "palette_poly_marquee")),
        single(tool("Magic Wand Select", " (W)", MagicWandSelect, "palette_magic_wand")),
        single(tool("Instant Alpha", " (E)", InstantAlpha, "palette_instant_alpha")),
        single(tool("Paint", " (B)", Paint, "palette_brush")),
        single(tool("Pencil", " (N)", Pencil, "palette_pencil")),
        single(tool("Flood Fill", " (K)", FloodFill, "palette_flood_fill")),
        single(tool("Eraser", " (E)", Eraser, "palette_erase")),
        {{tool("Clone", " (Shift-O)", Clone, "palette_clone"),
          tool("Repair", " (Shift-J)", Repair, "palette_repair"),
          tool("Synth Fill", " (Shift-J)", SynthFill, "palette_gen_fill")}},
        single(tool("Smudge", " (Shift-O)", Smudge, "palette_smudge")),
        single(tool("Dodge", " (Shift-O)", Dodge, "palette_dodge")),
        single(tool("Burn", " (Shift-O)", Burn, "palette_burn")),
        single(tool("Gradient", " (G)", Gradient, "palette_gradient")),
        {{tool("Text", " (T)", Text, "palette_text"),
          tool("Circle Text", " (TT)", CircleText, "palette_circle_text"),
          tool("Path Text", " (TTT)", PathText, "palette_bezier_text"),
          tool("Live Text", " (TTTT)", LiveText, "palette_live_text")}},
        {{tool("Bezier Pen", " (P)", BezierPen, "palette_bezier"),
          tool("Bezier Freehand", "", BezierFreehand, "palette_bezier_freehand"),
          tool("Bezier Anchor Select", " (A)", BezierAnchorSelect, "palette_direct_select"),
          tool("Reset Bezier Control Points", " (Shift-C)", ResetBezierControlPoints,
               "palette_convert_anchor")}},
        single(tool("Line Shape", " (;)", LineShape, "palette_line")),
        single(tool("Rectangle Shape", " (R)", RectangleShape, "palette_rectangle")),
        single(tool("Oval Shape", " (O)", OvalShape, "palette_oval")),
        {{tool("Star Shape", "", StarShape, "palette_shape_star"),
          tool("Polygon Shape", "", PolygonShape, "palette_shape_polygon")}},
        single(tool("Arrow Shape", "", ArrowShape, "palette_shape_arrow")),
    };
}

QString GVButtonlessToolName(qint64 tag) {
    switch (tag) {
    case GVToolTag::RedEye:
        return KLLocalizedString(QStringLiteral("Red Eye"));
    case GVToolTag::BlurBrush:
        return KLLocalizedString(QStringLiteral("Blur Brush"));
    case GVToolTag::SharpenBrush:
        return KLLocalizedString(QStringLiteral("Sharpen Brush"));
    case GVToolTag::DebugBrush:
        return KLLocalizedString(QStringLiteral("Debug Brush"));
    case GVToolTag::VelocityBrush:
        return KLLocalizedString(QStringLiteral("Velocity Brush"));
    // The empty name tells selectToolWithTag that there is nothing to show.
    default:
        return {};
    }
}

// Not the same set as the tags with a graphic class below: 3, 34 and 35 are here without a class,
// and 41 has a class without being here.
bool GVToolTagIsVector(qint64 tag) {
    return contains({1, 2, 3, 4, 18, 20, 31, 33, 34, 35, 39, 42, 46}, tag);
}
// Equals the brushing set plus 12 and 32, Flood Fill and Instant Alpha, which work on pixels
// without a brush. A new brush tool therefore belongs in both lists.
bool GVToolTagIsBitmap(qint64 tag) {
    return contains({12, 15, 17, 26, 27, 28, 29, 30, 32, 36, 37, 38, 43, 48}, tag);
}
bool GVToolTagIsBrushing(qint64 tag) {
    return contains({15, 17, 26, 27, 28, 29, 30, 36, 37, 38, 43, 48}, tag);
}
// The same five tools that selectionStep cycles through; a change to one list calls for a look at
// the other.
bool GVToolTagIsSelecting(qint64 tag) {
    return contains({10, 13, 19, 21, 24}, tag);
}
// These three are also in the vector set. Live Text, 47, is in neither.
bool GVToolTagIsText(qint64 tag) {
    return contains({20, 39, 42}, tag);
}
// Both tags are in the vector set as well, but have no graphic class.
bool GVToolTagIsAnchor(qint64 tag) {
    return tag == 34 || tag == 35;
}

QString GVGraphicClassNameForToolTag(qint64 tag) {
    switch (tag) {
    case 1:
        return QStringLiteral("GVCircle");
    case 2:
        return QStringLiteral("GVRectangle");
    case 4:
        return QStringLiteral("GVSimpleLineShape");
    case 18:
        return QStringLiteral("GVArrowShape");
    case 20:
        return QStringLiteral("GVTextArea");
    case 31:
        return QStringLiteral("GVBezierShape");
    case 33:
        return QStringLiteral("GVStarShape");
    case 39:
        return QStringLiteral("GVCircleText");
    case 41:
        return QStringLiteral("GVFreehandBezierShape");
    case 42:
        return QStringLiteral("GVBezierText");
    case 46:
        return QStringLiteral("GVPolygonShape");
    // Callers must expect the empty string, which is the answer for selection, bitmap and anchor
    // tools alike.
    default:
        return {};
    }
}
