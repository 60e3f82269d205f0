#pragma once

#include "bezier/KLBezierPath.h"
#include "cg/Color.h"
#include "cg/Path.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>

// The element model of a parsed SVG tree. It keeps the file's own coordinate system: user units, y
// growing downwards, no transform applied to any stored coordinate. The reader fills it, the
// conversion to a shape layer reads it. Plain data objects used by one thread at a time; fields are
// public members named as the model names them. Elements are held by std::shared_ptr; a child points
// back to its group weakly.

class GVSVGElement;
class GVSVGGroup;
class GVSVGGradient;
class GVSVGFilter;
using GVSVGElementRef = std::shared_ptr<GVSVGElement>;
using GVSVGGroupRef = std::shared_ptr<GVSVGGroup>;
using GVSVGGradientRef = std::shared_ptr<GVSVGGradient>;
using GVSVGFilterRef = std::shared_ptr<GVSVGFilter>;

// One function of a "transform" list. Code that applies an entry applies its `transform`; the other
// fields only describe the function.
struct GVSVGTransformEntry {
    enum Type : unsigned { Matrix = 0, Translate = 1, Scale = 2, Rotate = 3, SkewX = 4, SkewY = 5 };
    unsigned type = Matrix;
    QTransform transform;
    double angle = 0; // degrees: rotate, skewX, skewY
    double cx = 0, cy = 0;
    bool hasRotationCenter = false;
    double tx = 0, ty = 0;
    double sx = 0, sy = 0;
};

// The composition of the entries with the first one outermost: for A then B a point p maps to A(B(p)).
QTransform GVSVGComposeTransformEntries(const QList<GVSVGTransformEntry> &entries);

// Any drawable element; base of all element kinds.
class GVSVGElement : public std::enable_shared_from_this<GVSVGElement> {
public:
    GVSVGElement() = default;
    virtual ~GVSVGElement() = default;

    // A free copy (no parent, no created graphic) of the receiver's own class; groups copy their
    // children, gradients and the filter are copied.
    virtual GVSVGElementRef copy() const;
    // The element as a group, or null: a cheap test for the walks over large trees.
    virtual const GVSVGGroup *asGroup() const { return nullptr; }
    // A short name of the kind ("rect", "group", ...), for logs and text dumps.
    virtual QString kindName() const { return QStringLiteral("element"); }

    // The outline in the stored coordinates (transform not applied), or nothing.
    virtual std::optional<cg::Path> bezierPath() const { return std::nullopt; }
    // The same outline as the system's path (appended and cleaned), or null.
    KLBezierPathRef KLPath() const;

    // Tests on `transform` with a tolerance of 0.0001; NO (0) without a transform.
    bool hasRotation() const;
    bool hasSkew() const;
    bool isPureRotation() const;
    double rotationAngle() const; // degrees

    // opacity × fillOpacity × the opacity of every ancestor.
    double calculatedOpacity() const;
    // The parent, its parent and so on to the root (up), or from the root down to the parent.
    void walkAncestorsUp(const std::function<void(GVSVGElement &)> &block) const;
    void walkAncestorsDown(const std::function<void(GVSVGElement &)> &block) const;
    // The element's transform expressed in y-up coordinates of a canvas of height h; nothing without
    // a transform.
    std::optional<QTransform> orviaTransformForDocumentHeight(double height) const;
    bool hasExplicitAttribute(const QString &name) const { return explicitAttributes.contains(name); }

    bool drawsFill = true;
    bool drawsStroke = false;
    bool hidden = false;
    QString identifier;
    std::optional<QTransform> transform;
    QList<GVSVGTransformEntry> transformEntries;
    cg::Color fillColor;   // invalid: none
    cg::Color strokeColor; // invalid: none
    GVSVGGradientRef fillGradient;
    GVSVGGradientRef strokeGradient;
    GVSVGFilterRef filter;
    double strokeWidth = 1.0;
    QString strokeLineCap;
    QString strokeLineJoin;
    std::optional<QList<float>> strokeDashArray;
    double opacity = 1.0;
    double fillOpacity = 1.0;
    double strokeOpacity = 1.0;
    std::weak_ptr<GVSVGGroup> parent;
    QStringList cssClasses;
    QMap<QString, QString> unsupportedAttributes;
    QSet<QString> explicitAttributes;
    std::shared_ptr<void> createdGraphic;

protected:
    GVSVGElement(const GVSVGElement &) = default;
    // Called on a fresh member-wise copy: drops what a copy does not carry and deepens what it owns.
    virtual void finishCopy();
    template <class T> static GVSVGElementRef copyOf(const T &element) {
        // One allocation for the object and its count; the copy constructors stay protected.
        struct Copy : T {
            explicit Copy(const T &original) : T(original) {}
        };
        std::shared_ptr<T> copy = std::make_shared<Copy>(element);
        copy->finishCopy();
        return copy;
    }
};

class GVSVGRect : public GVSVGElement {
public:
    GVSVGRect() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("rect"); }
    std::optional<cg::Path> bezierPath() const override;
    double x = 0, y = 0, width = 0, height = 0, rx = 0, ry = 0;

protected:
    GVSVGRect(const GVSVGRect &) = default;
    friend class GVSVGElement;
};

class GVSVGCircle : public GVSVGElement {
public:
    GVSVGCircle() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("circle"); }
    std::optional<cg::Path> bezierPath() const override;
    double cx = 0, cy = 0, r = 0;

protected:
    GVSVGCircle(const GVSVGCircle &) = default;
    friend class GVSVGElement;
};

class GVSVGEllipse : public GVSVGElement {
public:
    GVSVGEllipse() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("ellipse"); }
    std::optional<cg::Path> bezierPath() const override;
    double cx = 0, cy = 0, rx = 0, ry = 0;

protected:
    GVSVGEllipse(const GVSVGEllipse &) = default;
    friend class GVSVGElement;
};

class GVSVGLine : public GVSVGElement {
public:
    GVSVGLine() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("line"); }
    std::optional<cg::Path> bezierPath() const override;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

protected:
    GVSVGLine(const GVSVGLine &) = default;
    friend class GVSVGElement;
};

class GVSVGPolygon : public GVSVGElement {
public:
    GVSVGPolygon() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("polygon"); }
    std::optional<cg::Path> bezierPath() const override;
    QList<QPointF> points;

protected:
    GVSVGPolygon(const GVSVGPolygon &) = default;
    friend class GVSVGElement;
};

class GVSVGPolyline : public GVSVGElement {
public:
    GVSVGPolyline() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("polyline"); }
    std::optional<cg::Path> bezierPath() const override;
    QList<QPointF> points;

protected:
    GVSVGPolyline(const GVSVGPolyline &) = default;
    friend class GVSVGElement;
};

// A "path" element: the data text as written and the path the reader's scanner made of it.
class GVSVGPathPath : public GVSVGElement {
public:
    GVSVGPathPath() = default;
    // The copy parses the data text again instead of sharing the parsed path.
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("path"); }
    std::optional<cg::Path> bezierPath() const override;
    QString dAttribute;
    KLBezierPathRef parsedPath;

protected:
    GVSVGPathPath(const GVSVGPathPath &) = default;
    void finishCopy() override;
    friend class GVSVGElement;
};
