#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// Tool tags: the signed integer that names a tool everywhere (tool buttons, keyboard switcher, menu
// items, option palettes, the graphic class a vector tool creates). 0 means no tool. The numbers are
// the interface, so they are plain integers rather than an enumeration type.
namespace GVToolTag {
inline constexpr qint64 None = 0;
inline constexpr qint64 OvalShape = 1;
inline constexpr qint64 RectangleShape = 2;
inline constexpr qint64 ReservedVector = 3;
inline constexpr qint64 LineShape = 4;
inline constexpr qint64 RectangularSelect = 10;
inline constexpr qint64 Zoom = 11;
inline constexpr qint64 FloodFill = 12;
inline constexpr qint64 FreeSelect = 13;
inline constexpr qint64 Gradient = 14;
inline constexpr qint64 Eraser = 15;
inline constexpr qint64 Move = 16;
inline constexpr qint64 Pencil = 17;
inline constexpr qint64 ArrowShape = 18;
inline constexpr qint64 EllipticalSelect = 19;
inline constexpr qint64 Text = 20;
inline constexpr qint64 MagicWandSelect = 21;
inline constexpr qint64 Pan = 22;
inline constexpr qint64 Crop = 23;
inline constexpr qint64 PolygonalSelect = 24;
inline constexpr qint64 Reserved25 = 25;
inline constexpr qint64 Paint = 26;
inline constexpr qint64 Smudge = 27;
inline constexpr qint64 Dodge = 28;
inline constexpr qint64 Burn = 29;
inline constexpr qint64 Clone = 30;
inline constexpr qint64 BezierPen = 31;
inline constexpr qint64 InstantAlpha = 32;
inline constexpr qint64 StarShape = 33;
inline constexpr qint64 BezierAnchorSelect = 34;
inline constexpr qint64 ResetBezierControlPoints = 35;
inline constexpr qint64 RedEye = 36;
inline constexpr qint64 BlurBrush = 37;
inline constexpr qint64 SharpenBrush = 38;
inline constexpr qint64 CircleText = 39;
inline constexpr qint64 OffsetOperation = 40;
inline constexpr qint64 BezierFreehand = 41;
inline constexpr qint64 PathText = 42;
inline constexpr qint64 DebugBrush = 43;
inline constexpr qint64 PerspectiveCrop = 44;
inline constexpr qint64 MeasurementRuler = 45;
inline constexpr qint64 PolygonShape = 46;
inline constexpr qint64 LiveText = 47;
inline constexpr qint64 VelocityBrush = 48;
inline constexpr qint64 Repair = 49;
inline constexpr qint64 SynthFill = 50;
} // namespace GVToolTag

// One tool definition of the button table: "name" and "tip" (the localised title followed by the
// key hint), "tag" and "image".
struct GVToolDefinition {
    QString name;
    QString tip;
    qint64 tag = 0;
    QString image;
};

// One position of the tool palette: a single tool, or a group of tools shown as one button (the
// first member shown until another is chosen).
struct GVToolTableEntry {
    std::vector<GVToolDefinition> definitions;
    bool isGroup() const { return definitions.size() > 1; }
};

// The 26 positions of the tool palette, in palette order (odd entries in the left column, even ones
// in the right, row 1 at the top). Built anew on each call; titles localised.
std::vector<GVToolTableEntry> GVToolButtonTable();

// The localised name of a tool without a button (36, 37, 38, 43, 48); empty for any other tag.
QString GVButtonlessToolName(qint64 tag);

// The tag sets that other code tests. Each is a fixed list; none is derived from another.
bool GVToolTagIsVector(qint64 tag);
bool GVToolTagIsBitmap(qint64 tag);
bool GVToolTagIsBrushing(qint64 tag);
bool GVToolTagIsSelecting(qint64 tag);
bool GVToolTagIsText(qint64 tag);
bool GVToolTagIsAnchor(qint64 tag);

// The class name of the graphic a drag with the tool creates on a shape layer; empty for other tags.
QString GVGraphicClassNameForToolTag(qint64 tag);
