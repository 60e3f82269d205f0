#pragma once

#include "bezier/KLBezierPath.h"
#include "cg/Color.h"
#include "cg/Path.h"
#include "svg/GVSVGTransformEntry.h"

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
    // What a copy duplicates beyond the element itself (path segments, text paths with their
    // paths), so that the reader can bound the content that use elements multiply.
    virtual qsizetype contentSize() const { return 0; }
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
    // "nonzero" (also when not given) or "evenodd".
    QString fillRule;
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
