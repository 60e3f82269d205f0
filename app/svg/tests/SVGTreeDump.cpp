/*
 * Turns a parsed SVG tree into plain text with a fixed layout, so that two trees can be compared
 * line by line. A recursive walk starts at the document and appends to one shared list of lines:
 * first the element's own line, then its detail lines, then its children. Small formatters turn
 * numbers, matrices, paths, gradients and filter steps into text without touching the list, and
 * the list is joined only once the walk has ended. Nothing in the tree is changed.
 */
#include "SVGTreeDump.h"

#include <QStringList>
#include <cmath>

namespace {

// Formats each number of the dump, so rounding is the same everywhere: 0.1f widened to double
// still gives "0.1", and 1234567 gives "1.23457e+06". Differences beyond the sixth significant
// digit do not show. NaN is tested first because it compares unequal to everything, zero included.
QString num(double v) {
    if (std::isnan(v)) return QStringLiteral("nan");
    if (v == 0) return QStringLiteral("0"); // no "-0"
    return QString::number(v, 'g', 6);
}

// The order is that of SVG's matrix(a b c d e f), so a translation by 10,20 reads "(1 0 0 1 10
// 20)". The projective column of QTransform is not printed.
QString matrixText(const QTransform &t) {
    return QStringLiteral("(%1 %2 %3 %4 %5 %6)")
        .arg(num(t.m11()), num(t.m12()), num(t.m21()), num(t.m22()), num(t.dx()), num(t.dy()));
}

QString rectText(const QRectF &r) {
    return QStringLiteral("(%1 %2 %3 %4)").arg(num(r.x()), num(r.y()), num(r.width()), num(r.height()));
}

// Writes the elements in path order with absolute coordinates, in the style of SVG path data: a
// closed triangle reads "M0,0 L10,0 L10,10 Z". Close reads no points. An empty path gives an empty
// string.
QString pathText(const cg::Path &path) {
    QStringList parts;
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            parts << QStringLiteral("M%1,%2").arg(num(e.points[0].x()), num(e.points[0].y()));
            break;
        case cg::PathElementType::LineTo:
            parts << QStringLiteral("L%1,%2").arg(num(e.points[0].x()), num(e.points[0].y()));
            break;
        case cg::PathElementType::CurveTo:
            parts << QStringLiteral("C%1,%2,%3,%4,%5,%6")
                         .arg(num(e.points[0].x()), num(e.points[0].y()), num(e.points[1].x()),
                              num(e.points[1].y()), num(e.points[2].x()), num(e.points[2].y()));
            break;
        case cg::PathElementType::Close:
            parts << QStringLiteral("Z");
            break;
        }
    }
    return parts.join(u' ');
}

QString quoted(const QString &s) {
    QString escaped = s;
    // Backslashes must be doubled first. Done last, this step would also double the backslashes
    // that the other two replacements add. Escaping the newline keeps a value on one line of the
    // dump, so a"b becomes "a\"b" and a line break becomes \n.
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QString gradientText(const GVSVGGradient &g) {
    QStringList parts{g.kindName()};
    if (!g.identifier.isEmpty()) parts << QStringLiteral("id=") + g.identifier;
    if (auto linear = dynamic_cast<const GVSVGLinearGradient *>(&g))
        parts << QStringLiteral("x1=%1 y1=%2 x2=%3 y2=%4")
                     .arg(num(linear->x1), num(linear->y1), num(linear->x2), num(linear->y2));
    if (auto radial = dynamic_cast<const GVSVGRadialGradient *>(&g)) {
        parts << QStringLiteral("cx=%1 cy=%2 r=%3").arg(num(radial->cx), num(radial->cy), num(radial->r));
        if (radial->hasFocalPoint)
            parts << QStringLiteral("focal=(%1 %2)").arg(num(radial->fx), num(radial->fy));
    }
    // The raw number is shown. GVSVGLayerConversion treats 0 as coordinates relative to the
    // element's bounds and leaves other values unscaled.
    parts << QStringLiteral("units=%1").arg(g.gradientUnits);
    if (g.gradientTransform) parts << QStringLiteral("gradientTransform=") + matrixText(*g.gradientTransform);
    // Unset stops and an empty list stay distinguishable: the first prints nothing, the second
    // "stops=[]". Each stop reads offset:colour@opacity, for example "0.5:rgba(1 0 0 1)@1", with
    // the stop's opacity kept apart from the colour's own components.
    if (g.stops) {
        QStringList stops;
        for (const GVSVGGradientStop &s : *g.stops)
            stops << QStringLiteral("%1:%2@%3").arg(num(s.offset), SVGColorText(s.color), num(s.opacity));
        parts << QStringLiteral("stops=[") + stops.join(u' ') + u']';
    }
    return parts.join(u' ');
}

QString primitiveText(const GVSVGFilterPrimitive &p) {
    // Indexed directly by the primitive's type, so the names must stay in the order of the enum's
    // values, and a new type needs its name here as well as a case below.
    static const char *names[] = {"feOffset", "feGaussianBlur", "feColorMatrix", "feFlood",     "feComposite",
                                  "feMerge",  "feMergeNode",    "feBlend",       "feDropShadow"};
    QStringList parts{QString::fromLatin1(names[p.type])};
    if (!p.in1.isEmpty()) parts << QStringLiteral("in=") + p.in1;
    if (!p.in2.isEmpty()) parts << QStringLiteral("in2=") + p.in2;
    if (!p.result.isEmpty()) parts << QStringLiteral("result=") + p.result;
    switch (p.type) {
    case GVSVGFilterPrimitive::Offset:
        parts << QStringLiteral("dx=%1 dy=%2").arg(num(p.dx), num(p.dy));
        break;
    case GVSVGFilterPrimitive::GaussianBlur:
        parts << QStringLiteral("std=(%1 %2)").arg(num(p.stdDeviationX), num(p.stdDeviationY));
        break;
    case GVSVGFilterPrimitive::ColorMatrix: {
        QStringList values;
        for (double v : p.matrixValues)
            values << num(v);
        parts << QStringLiteral("type=") + p.matrixType
              << QStringLiteral("values=[") + values.join(u' ') + u']';
        break;
    }
    case GVSVGFilterPrimitive::Flood:
        parts << QStringLiteral("color=%1 opacity=%2").arg(SVGColorText(p.floodColor), num(p.floodOpacity));
        break;
    case GVSVGFilterPrimitive::Composite:
        parts << QStringLiteral("operator=%1 k=(%2 %3 %4 %5)")
                     .arg(p.operatorType, num(p.k1), num(p.k2), num(p.k3), num(p.k4));
        break;
    // Only the input name of each node is listed, in merge order. A node without an input still
    // takes its place as an empty entry, which shows as a doubled space between its neighbours.
    case GVSVGFilterPrimitive::Merge: {
        QStringList nodes;
        for (const auto &n : p.mergeNodes)
            nodes << n.in1;
        parts << QStringLiteral("nodes=[") + nodes.join(u' ') + u']';
        break;
    }
    case GVSVGFilterPrimitive::Blend:
        parts << QStringLiteral("mode=") + p.blendMode;
        break;
    case GVSVGFilterPrimitive::DropShadow:
        parts << QStringLiteral("d=(%1 %2) std=%3 color=%4 opacity=%5")
                     .arg(num(p.shadowDx), num(p.shadowDy), num(p.shadowStdDeviation),
                          SVGColorText(p.shadowColor), num(p.shadowOpacity));
        break;
    // feMergeNode has no case of its own and shows just its name and the input and result names
    // added above.
    default:
        break;
    }
    return parts.join(u' ');
}

// A template, because it serves both text spans and text paths and needs only that the type has
// these six fields. An empty string, a size of 0 or an invalid colour counts as not set and is
// left out. The result is empty when nothing is set; callers test for that, since joining an empty
// part would leave a stray space.
template <class T> QString runFields(const T &run) {
    QStringList parts;
    if (!run.fontFamily.isEmpty()) parts << QStringLiteral("family=") + quoted(run.fontFamily);
    if (run.fontSize != 0) parts << QStringLiteral("size=") + num(run.fontSize);
    if (!run.fontWeight.isEmpty()) parts << QStringLiteral("weight=") + run.fontWeight;
    if (!run.fontStyle.isEmpty()) parts << QStringLiteral("style=") + run.fontStyle;
    if (run.fillColor.isValid()) parts << QStringLiteral("fill=") + SVGColorText(run.fillColor);
    if (run.strokeColor.isValid()) parts << QStringLiteral("stroke=") + SVGColorText(run.strokeColor);
    return parts.join(u' ');
}

// Appends the lines of one element and, through recursion, of everything below it. Children come
// in stored order, whereas GVSVGLayerConversion walks them backwards.
void dumpElement(const GVSVGElement &e, int depth, QStringList &lines) {
    const QString indent(depth * 2, u' ');
    // Child elements are indented by the same two extra spaces, so the dot is what tells a detail
    // line from a child's line.
    const QString sub = indent + QStringLiteral("  . ");
    QStringList parts{e.kindName()};
    if (!e.identifier.isEmpty()) parts << QStringLiteral("id=") + e.identifier;
    // The casts are tested one after another without else, so an element that matches several
    // types adds the fields of each, in this order.
    if (auto r = dynamic_cast<const GVSVGRect *>(&e))
        parts << QStringLiteral("x=%1 y=%2 w=%3 h=%4 rx=%5 ry=%6")
                     .arg(num(r->x), num(r->y), num(r->width), num(r->height), num(r->rx), num(r->ry));
    if (auto c = dynamic_cast<const GVSVGCircle *>(&e))
        parts << QStringLiteral("cx=%1 cy=%2 r=%3").arg(num(c->cx), num(c->cy), num(c->r));
    if (auto c = dynamic_cast<const GVSVGEllipse *>(&e))
        parts
            << QStringLiteral("cx=%1 cy=%2 rx=%3 ry=%4").arg(num(c->cx), num(c->cy), num(c->rx), num(c->ry));
    if (auto l = dynamic_cast<const GVSVGLine *>(&e))
        parts
            << QStringLiteral("x1=%1 y1=%2 x2=%3 y2=%4").arg(num(l->x1), num(l->y1), num(l->x2), num(l->y2));
    auto pointsText = [](const QList<QPointF> &points) {
        QStringList p;
        for (const QPointF &pt : points)
            p << num(pt.x()) + u',' + num(pt.y());
        return QStringLiteral("points=[") + p.join(u' ') + u']';
    };
    if (auto p = dynamic_cast<const GVSVGPolygon *>(&e)) parts << pointsText(p->points);
    if (auto p = dynamic_cast<const GVSVGPolyline *>(&e)) parts << pointsText(p->points);
    // The href is cut before quoting, so the cut cannot split an escape, and a long embedded image
    // does not flood the line; hrefs that differ only after 60 characters look alike. All values
    // go into one arg() call because chained calls would take a "%20" inside the href for a
    // placeholder.
    if (auto i = dynamic_cast<const GVSVGImage *>(&e))
        parts << QStringLiteral("href=%1 x=%2 y=%3 w=%4 h=%5")
                     .arg(quoted(i->href.left(60)), num(i->x), num(i->y), num(i->width), num(i->height));
    if (auto d = dynamic_cast<const GVSVGDocument *>(&e))
        parts << QStringLiteral("width=%1 height=%2 viewBox=%3")
                     .arg(num(d->width), num(d->height), rectText(d->viewBox));
    // The flags and the colours are separate fields, so a colour is printed even when its flag is
    // off, and a flag even when no colour is set.
    if (!e.drawsFill) parts << QStringLiteral("drawsFill=NO");
    if (e.fillColor.isValid()) parts << QStringLiteral("fill=") + SVGColorText(e.fillColor);
    if (e.drawsStroke) parts << QStringLiteral("drawsStroke=YES");
    if (e.strokeColor.isValid()) parts << QStringLiteral("stroke=") + SVGColorText(e.strokeColor);
    // The comparison is exact while the output is rounded, so a width a hair away from 1 prints
    // "strokeWidth=1" instead of being left out.
    if (e.strokeWidth != 1) parts << QStringLiteral("strokeWidth=") + num(e.strokeWidth);
    if (!e.strokeLineCap.isEmpty()) parts << QStringLiteral("cap=") + e.strokeLineCap;
    if (!e.strokeLineJoin.isEmpty()) parts << QStringLiteral("join=") + e.strokeLineJoin;
    // An array that is set but empty prints "dash=[]"; an unset one prints nothing.
    if (e.strokeDashArray) {
        QStringList d;
        for (float v : *e.strokeDashArray)
            d << num(v);
        parts << QStringLiteral("dash=[") + d.join(u' ') + u']';
    }
    if (e.opacity != 1) parts << QStringLiteral("opacity=") + num(e.opacity);
    if (e.fillOpacity != 1) parts << QStringLiteral("fillOpacity=") + num(e.fillOpacity);
    if (e.strokeOpacity != 1) parts << QStringLiteral("strokeOpacity=") + num(e.strokeOpacity);
    if (e.hidden) parts << QStringLiteral("hidden");
    if (!e.cssClasses.isEmpty()) parts << QStringLiteral("classes=[") + e.cssClasses.join(u' ') + u']';
    lines << indent + parts.join(u' ');

    if (e.transform) lines << sub + QStringLiteral("transform ") + matrixText(*e.transform);
    // Entries appear in stored order, each with its parameters and its own matrix, so a mismatch
    // between the two can be seen: a translation reads "entry type=1 t=(10 20) (1 0 0 1 10 20)".
    // GVSVGLayerConversion applies the entries from last to first. Types without a case show just
    // the number and the matrix.
    for (const GVSVGTransformEntry &t : e.transformEntries) {
        QString text = QStringLiteral("entry type=%1").arg(t.type);
        switch (t.type) {
        case 1:
            text += QStringLiteral(" t=(%1 %2)").arg(num(t.tx), num(t.ty));
            break;
        case 2:
            text += QStringLiteral(" s=(%1 %2)").arg(num(t.sx), num(t.sy));
            break;
        case 3:
            text += QStringLiteral(" angle=%1 c=(%2 %3) hasCenter=%4")
                        .arg(num(t.angle), num(t.cx), num(t.cy), t.hasRotationCenter ? "YES" : "NO");
            break;
        case 4:
        case 5:
            text += QStringLiteral(" angle=") + num(t.angle);
            break;
        default:
            break;
        }
        lines << sub + text + u' ' + matrixText(t.transform);
    }
    if (e.fillGradient) lines << sub + QStringLiteral("fillGradient ") + gradientText(*e.fillGradient);
    if (e.strokeGradient) lines << sub + QStringLiteral("strokeGradient ") + gradientText(*e.strokeGradient);
    if (e.filter) {
        lines << sub + QStringLiteral("filter id=%1 units=%2 region=(%3 %4 %5 %6)")
                           .arg(e.filter->identifier, e.filter->filterUnits, num(e.filter->x),
                                num(e.filter->y), num(e.filter->width), num(e.filter->height));
        for (const auto &p : e.filter->primitives)
            lines << sub + QStringLiteral("  ") + primitiveText(p);
    }
    if (auto p = dynamic_cast<const GVSVGPathPath *>(&e)) {
        // The source text is cut to 80 characters as a reminder of the input, while the path built
        // from it follows in full.
        lines << sub + QStringLiteral("d=") + quoted(p->dAttribute.left(80));
        if (auto path = p->bezierPath())
            lines << sub + QStringLiteral("path ") + pathText(*path);
        else
            lines << sub + QStringLiteral("path none");
    }
    if (auto t = dynamic_cast<const GVSVGText *>(&e)) {
        QStringList f;
        f << QStringLiteral("text x=%1 y=%2").arg(num(t->x), num(t->y));
        // These five are printed even when empty, unlike the same fields of spans and text paths,
        // where an absent field means the run sets nothing.
        f << QStringLiteral("family=") + quoted(t->fontFamily) << QStringLiteral("size=") + num(t->fontSize)
          << QStringLiteral("weight=") + t->fontWeight << QStringLiteral("style=") + t->fontStyle
          << QStringLiteral("anchor=") + t->textAnchor;
        if (!t->textDecoration.isEmpty()) f << QStringLiteral("decoration=") + t->textDecoration;
        if (t->preserveWhitespace) f << QStringLiteral("preserve");
        // Content that is set but empty prints content="", which keeps it apart from content that
        // is unset.
        if (t->textContent) f << QStringLiteral("content=") + quoted(*t->textContent);
        lines << sub + f.join(u' ');
        for (const GVSVGTSpan &s : t->spans) {
            QStringList sp{QStringLiteral("span ") + quoted(s.textContent)};
            // NaN marks a coordinate the span does not give, so a given 0 is still printed.
            // GVSVGLayerConversion carries the running position on for a coordinate that is not
            // given.
            if (!std::isnan(s.x)) sp << QStringLiteral("x=") + num(s.x);
            if (!std::isnan(s.y)) sp << QStringLiteral("y=") + num(s.y);
            if (!std::isnan(s.dx)) sp << QStringLiteral("dx=") + num(s.dx);
            if (!std::isnan(s.dy)) sp << QStringLiteral("dy=") + num(s.dy);
            const QString fields = runFields(s);
            if (!fields.isEmpty()) sp << fields;
            lines << sub + sp.join(u' ');
        }
        for (const auto &tp : t->textPaths) {
            QStringList sp{QStringLiteral("textPath ") + quoted(tp->textContent)};
            sp << QStringLiteral("href=") + tp->href << QStringLiteral("startOffset=") + num(tp->startOffset);
            // Tells the two meanings of startOffset apart: with the flag, 0.5 is half the length
            // of the path; without it, half a unit along the path.
            if (tp->startOffsetIsPercent) sp << QStringLiteral("percent");
            const QString fields = runFields(*tp);
            if (!fields.isEmpty()) sp << fields;
            sp << (tp->referencedBezierPath ? QStringLiteral("path ") + pathText(*tp->referencedBezierPath)
                                            : QStringLiteral("path none"));
            lines << sub + sp.join(u' ');
        }
    }
    if (auto g = dynamic_cast<const GVSVGGroup *>(&e)) {
        if (!g->inheritableAttributes.isEmpty()) {
            QStringList a;
            for (auto it = g->inheritableAttributes.cbegin(); it != g->inheritableAttributes.cend(); ++it)
                a << it.key() + u'=' + quoted(it.value());
            lines << sub + QStringLiteral("inherits ") + a.join(u' ');
        }
    }
    QStringList explicitNames(e.explicitAttributes.begin(), e.explicitAttributes.end());
    // Sorting makes the line independent of the order in which the container yields the names, so
    // equal sets give equal text.
    explicitNames.sort();
    if (!explicitNames.isEmpty()) lines << sub + QStringLiteral("explicit ") + explicitNames.join(u' ');
    if (!e.unsupportedAttributes.isEmpty()) {
        QStringList a;
        for (auto it = e.unsupportedAttributes.cbegin(); it != e.unsupportedAttributes.cend(); ++it)
            a << it.key() + u'=' + quoted(it.value().left(40));
        lines << sub + QStringLiteral("unsupported ") + a.join(u' ');
    }
    // Children come last, so that all detail lines of an element stand directly under its own
    // line.
    if (auto g = dynamic_cast<const GVSVGGroup *>(&e))
        for (const auto &child : g->children) {
            // The parent is a weak reference, and an expired one locks to null, so a lost parent
            // is reported like a wrong one. The warning stands just above the line of the child it
            // concerns.
            if (child->parent.lock().get() != g) lines << indent + QStringLiteral("  !! wrong parent");
            dumpElement(*child, depth + 1, lines);
        }
}

} // namespace

// An invalid colour gives "none", which is how a gradient stop or a flood without a colour shows.
// The "rgba" prefix is fixed text; the components follow as stored, without conversion to another
// colour space.
QString SVGColorText(const cg::Color &color) {
    if (!color.isValid()) return QStringLiteral("none");
    QStringList c;
    for (double v : color.components())
        c << num(v);
    return QStringLiteral("rgba(") + c.join(u' ') + u')';
}

QString SVGTreeDump(const GVSVGDocument &document) {
    QStringList lines;
    dumpElement(document, 0, lines);
    // The document itself gives a line, so the list is not empty here, and the text ends with
    // exactly one newline.
    return lines.join(u'\n') + u'\n';
}
