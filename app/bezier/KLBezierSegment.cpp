// Run walking over segment records and their text forms.
#include "bezier/KLBezierSegment.h"

bool KLBezierSegmentDraws(const KLBezierSegment *s) {
    return s && (s->type == KLBezierLineTo || s->type == KLBezierCurveTo);
}

// A close counts as part of the run it ends. The walk begins after s, so a move passed in does not
// stop it, while the next move does.
bool KLBezierRunForSegmentIsClosed(const KLBezierSegment *s) {
    if (!s) return false;
    if (s->type == KLBezierClose) return true;
    for (const KLBezierSegment *n = s->next; n && n->type != KLBezierMoveTo; n = n->next)
        if (n->type == KLBezierClose) return true;
    return false;
}

// The type of s itself is not checked: in move, line, curve, close, the move yields the curve, but
// the close yields itself.
KLBezierSegment *KLBezierLastDrawingSegmentInRun(KLBezierSegment *s) {
    if (!s) return nullptr;
    while (s->next && KLBezierSegmentDraws(s->next))
        s = s->next;
    return s;
}

// A move answers itself; null means no move precedes s.
KLBezierSegment *KLBezierFirstMoveToSegmentInRun(KLBezierSegment *s) {
    while (s && s->type != KLBezierMoveTo)
        s = s->previous;
    return s;
}

// Whatever follows the move is returned, even a close or another move; null when the move ends the
// list.
KLBezierSegment *KLBezierFirstDrawingSegmentInRun(KLBezierSegment *s) {
    KLBezierSegment *move = KLBezierFirstMoveToSegmentInRun(s);
    return move ? move->next : nullptr;
}

QString KLBezierSegmentDescriptionFromType(uint64_t type) {
    switch (type) {
    case KLBezierMoveTo:
        return QStringLiteral("moveto");
    case KLBezierLineTo:
        return QStringLiteral("lineto");
    case KLBezierCurveTo:
        return QStringLiteral("curveto");
    case KLBezierClose:
        return QStringLiteral("close");
    default:
        return QStringLiteral("unknown");
    }
}

// Seventeen significant digits are enough to read each double back exactly.
QString KLStringFromPoint(QPointF p) {
    return QStringLiteral("{%1, %2}").arg(QString::number(p.x(), 'g', 17), QString::number(p.y(), 'g', 17));
}

// Needs a non-null s, whose fields are read directly.
QString KLBezierDescriptionFromSegment(const KLBezierSegment *s) {
    return QStringLiteral("%1 start: %2, cp1: %3 cp2:%4 end:%5")
        .arg(KLBezierSegmentDescriptionFromType(s->type), KLStringFromPoint(s->startPoint),
             KLStringFromPoint(s->cp1), KLStringFromPoint(s->cp2), KLStringFromPoint(s->endPoint));
}
