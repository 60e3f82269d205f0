// Text forms of a path for logs, the script console and debugging, and two debugging aids: drawing
// the control points and opening the path as an SVG document. None of these forms is read back.
#include "bezier/KLBezierMath.h"
#include "bezier/KLBezierPath.h"
#include "bezier/KLBezierPathData.h"
#include "bezier/KLNSBezierPathAdditions.h"
#include "cg/BitmapContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLGraphicsState.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <cmath>
#include <cstdlib>

// Turns the linked list of segments, walked from head_ through next, into text: a listing for the
// log, a script that rebuilds the path, and an SVG document. The SVG text also goes to a file in a
// fresh temporary folder, which is then handed to a replaceable opener. Another walk strokes
// handles and end points into the current graphics context as a drawing aid. None of these walks
// changes a segment.
QString KLBezierPath::stringFromType(uint64_t type) {
    return type <= KLBezierClose ? KLBezierSegmentDescriptionFromType(type) : QStringLiteral("?");
}

// The object's address leads the text so that two paths with equal points can be told apart in a
// log. A path without a head segment gets one line and no count.
QString KLBezierPath::description() const {
    const QString address = QString::asprintf("%p", static_cast<const void *>(this));
    if (!head_) return QStringLiteral("<KLBezierPath:%1> headless").arg(address);
    QStringList lines;
    lines << QStringLiteral("<KLBezierPath:%1> %2 segments").arg(address).arg(qint64(segmentCount_));
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        switch (s->type) {
        case KLBezierMoveTo:
            lines << QStringLiteral("  moveto: %1").arg(KLStringFromPoint(s->endPoint));
            break;
        case KLBezierLineTo:
            lines << QStringLiteral("  lineto: %1").arg(KLStringFromPoint(s->endPoint));
            break;
        case KLBezierCurveTo:
            // The end point comes first and the start point last, in brackets, although the curve
            // runs from sp to the end point. Only curves print their stored start.
            lines << QStringLiteral("  curveto: %1 cp1: %2, cp2: %3 (sp: %4)")
                         .arg(KLStringFromPoint(s->endPoint), KLStringFromPoint(s->cp1),
                              KLStringFromPoint(s->cp2), KLStringFromPoint(s->startPoint));
            break;
        default:
            lines << QStringLiteral("  close");
            break;
        }
    }
    return lines.join(u'\n');
}

QString KLBezierPath::jsDescription() const {
    QString js = QStringLiteral("var p = KLBezierPath.alloc().init();\n");
    if (!head_) return js + QStringLiteral("// empty path\n");
    QStringList lines;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        switch (s->type) {
        case KLBezierMoveTo:
            lines << QString::asprintf("p.moveToPoint(NSMakePoint(%f, %f));", s->endPoint.x(),
                                       s->endPoint.y());
            break;
        case KLBezierLineTo:
            lines << QString::asprintf("p.lineToPoint(NSMakePoint(%f, %f));", s->endPoint.x(),
                                       s->endPoint.y());
            break;
        case KLBezierCurveTo:
            // The end point is the first argument, ahead of both controls, to match the order in
            // the method's name.
            lines << QString::asprintf("p.curveToPoint_controlPoint1_controlPoint2(NSMakePoint(%f, %f), "
                                       "NSMakePoint(%f, %f), NSMakePoint(%f, %f));",
                                       s->endPoint.x(), s->endPoint.y(), s->cp1.x(), s->cp1.y(), s->cp2.x(),
                                       s->cp2.y());
            break;
        default:
            lines << QStringLiteral("p.closePath();");
            break;
        }
    }
    return js + lines.join(u'\n');
}

QString KLBezierPath::SVGDocument() const {
    // The same rectangle gives the document its width and height and goes to the coder for the
    // flip, so the size and the path data agree.
    const QRectF r = GVUnionRect(GVIntegralRect(bounds()), QRectF());
    QString svg = QString::asprintf("<svg width=\"%ldpx\" height=\"%ldpx\" ", long(std::lround(r.width())),
                                    long(std::lround(r.height())));
    svg +=
        QStringLiteral("xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    svg += QStringLiteral(">\n<g>");
    const auto coder = KLBezierPathDataCoderInstalled();
    // The coder is optional. Without one the d attribute is empty, and the document is still
    // complete with its closing tags.
    svg += QStringLiteral("<path d=\"%1\" ").arg(coder ? coder->flippedSVGDataForPath(*this, r) : QString());
    svg += QStringLiteral("/></g></svg>");
    return svg;
}

namespace {

// Opens a written file with this program, one argument, no shell; tests replace it.
std::function<void(const QString &)> &svgOpener() {
    // The static is built on first use and handed out by reference, so an opener assigned through
    // KLBezierPathSetSVGOpener serves all later calls.
    static std::function<void(const QString &)> opener = [](const QString &file) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {file});
    };
    return opener;
}

} // namespace

// An empty function is accepted: openAsSVGDocument tests for it, still writes the file and returns
// its path, but opens nothing.
void KLBezierPathSetSVGOpener(std::function<void(const QString &)> opener) {
    svgOpener() = std::move(opener);
}

QString KLBezierPath::openAsSVGDocument(const QString &name) const {
    // One path component only, in a private folder (mode 0700) of its own: a name cannot reach other
    // folders and no other user can swap the file.
    const QString base = QFileInfo(name).fileName();
    // fileName() keeps what follows the last slash: "../x" becomes "x", while "dir/" becomes empty
    // and is refused here along with the two dot names.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) {
        ns::log(QStringLiteral("Not writing an SVG document named \"%1\"").arg(name));
        return {};
    }
    // mkdtemp needs the six X at the end and overwrites them in this buffer, so the folder's real
    // name is read back from pattern below.
    QByteArray pattern = QDir(QDir::tempPath()).filePath(QStringLiteral("orvia-svg-XXXXXX")).toLocal8Bit();
    if (!mkdtemp(pattern.data())) {
        ns::log(QStringLiteral("Could not make a private folder for the SVG document \"%1\"").arg(base));
        return {};
    }
    const QString file = QDir(QString::fromLocal8Bit(pattern)).filePath(base + QStringLiteral(".svg"));
    QSaveFile out(file);
    // QSaveFile puts the file under its final name only in commit(), so the commit has to succeed
    // before the opener gets the path. Any failed step ends in an empty result.
    if (!out.open(QIODevice::WriteOnly) || out.write(SVGDocument().toUtf8()) < 0 || !out.commit()) {
        ns::log(QStringLiteral("Could not write the SVG document %1").arg(file));
        return {};
    }
    if (svgOpener()) svgOpener()(file);
    return file;
}

// Logs the listing, then passes on the reference from nspath() without copying the path.
const cg::Path &KLBezierPath::debugQuickLookObject() const {
    ns::log(description());
    return nspath();
}

void KLBezierPath::drawControlPoints() const {
    const cg::ContextRef ctx = GVCurrentCGContext();
    if (!ctx) return;
    // Every stroke is wrapped in its own save and restore, so colour and width do not carry over
    // to the next stroke or to the caller's drawing.
    const auto strokeWith = [&](const cg::Path &p, const cg::Color &color) {
        ctx->saveGState();
        ctx->setStrokeColor(color);
        ctx->setLineWidth(1);
        ctx->strokePath(p.toQPainterPath());
        ctx->restoreGState();
    };
    const cg::Color black = cg::Color::rgb(0, 0, 0), red = cg::Color::rgb(1, 0, 0),
                    blue = cg::Color::rgb(0, 0, 1);
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        // Only curves have handles to show. Each handle joins a control to the end it belongs to:
        // cp1 to the start, cp2 to the end point.
        if (s->type != KLBezierCurveTo) continue;
        cg::Path handles;
        handles.moveTo(s->startPoint);
        handles.lineTo(s->cp1);
        handles.moveTo(s->endPoint);
        handles.lineTo(s->cp2);
        strokeWith(handles, black);
        strokeWith(bezierCircleAroundPoint(s->cp1, 4), red);
        strokeWith(bezierCircleAroundPoint(s->cp2, 4), blue);
        ctx->saveGState();
        ctx->setFillColor(red);
        ctx->drawString(QStringLiteral("cp1"), s->cp1 + QPointF(5, 5), QString(), 9);
        ctx->setFillColor(blue);
        ctx->drawString(QStringLiteral("cp2"), s->cp2 + QPointF(5, 5), QString(), 9);
        ctx->restoreGState();
    }
    // This second walk covers moves, lines and closes too, and comes last so that the end-point
    // circles lie over the handles.
    for (const KLBezierSegment *s = head_; s; s = s->next)
        strokeWith(bezierCircleAroundPoint(s->endPoint, 4), black);
}
