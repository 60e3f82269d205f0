// SVG path data to and from bezier paths. The tokenizer splits at blanks, commas, signs and command
// letters (a sign after an exponent stays in its number); every number is read at single precision.
// A number that is not finite is refused like any unreadable number, so no infinite or undefined
// coordinate reaches a path.
#include "svg/GVSVGPath.h"

#include "bezier/KLBezierPathData.h"
#include "ns/Log.h"

#include <charconv>
#include <cmath>

namespace {

void logError(const QString &message) {
    ns::log(QStringLiteral("*** GVSVGPath Error: ") + message);
}

// The number at the start of the token (leading white space skipped, anything after the longest
// number prefix ignored); nothing when the token does not start with a finite number.
std::optional<double> scanFloat(const QString &token) {
    // Nothing is returned for an unreadable token, which lets parsePath tell a real 0 from a
    // failure and give up the whole string.
    const QByteArray bytes = token.toUtf8();
    const char *p = bytes.constData(), *end = p + bytes.size();
    // parsePath cuts only at the blank character, so a tab or newline can still stand at the front
    // of a token; "\n10" reads as 10.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    // from_chars takes a leading minus but no plus, so the plus is dropped first.
    if (p < end && *p == '+') ++p;
    // Only a digit, a point or a sign may start a number: from_chars would also take "inf" and "nan".
    if (p >= end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-'))
        return std::nullopt;
    // Reading into a float and widening afterwards fixes the precision: "0.1" comes back as about
    // 0.100000001, not as the nearest double to 0.1.
    float value = 0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    // The finite test is still needed after the check of the first character, because "-inf"
    // starts with a permitted sign and from_chars accepts it. A number too large for a float, such
    // as "1e39", fails through the error code instead.
    if (result.ec != std::errc() || result.ptr == p || !std::isfinite(value)) return std::nullopt;
    return double(value);
}

// Adapter that lets the path model reach the two static conversions through its coder interface.
// It holds no state, so one shared instance is enough.
class PathDataCoder final : public KLBezierPathDataCoder {
public:
    QString flippedSVGDataForPath(const KLBezierPath &path, const QRectF &bounds) const override {
        return GVSVGPath::flippedSVGDataForPath(path, bounds);
    }
    std::shared_ptr<KLBezierPath> pathFromDAttribute(const QString &data,
                                                     const QRectF &bounds) const override {
        return GVSVGPath::KLBezierPathFromDAttribute(data, bounds);
    }
};

} // namespace

// The append functions call this before they read any parameter, since parameter() throws when the
// index is past the stored values.
bool Token::doesValenceMatch(qsizetype n) const {
    if (valence() == n) return true;
    logError(QStringLiteral("%1 parameters for %2 command, expected %3").arg(valence()).arg(command_).arg(n));
    return false;
}

// The letter e is left out of the set, so exponents do not split a number. A and a are in it
// although arcs are not drawn: they must still open a token to collect their own numbers, which
// would otherwise join the previous command.
bool GVSVGPath::isCommand(QChar c) {
    static const QString commands = QStringLiteral("CcMmLlHhVvZzQqTtAaSs");
    return commands.contains(c);
}

bool GVSVGPath::isSeparator(QChar c) {
    return c == u'-' || c == u',' || c == u' ' || isCommand(c);
}

// Works in two passes: the text is cut into pieces, then each command piece opens a token and the
// numbers after it are added to that token. "M10-20L5,5" gives the pieces M, 10, -20, L, 5, 5 and
// so the tokens M(10, -20) and L(5, 5).
std::optional<QList<std::shared_ptr<Token>>> GVSVGPath::parsePath(const QString &data) {
    QStringList pieces;
    for (qsizetype i = 0; i < data.size();) {
        const QChar c = data[i];
        if (c == u' ') {
            ++i;
        } else if (c == u',') {
            ++i; // an empty token
        } else if (isCommand(c)) {
            pieces << QString(c);
            ++i;
        } else {
            // The search starts one character further on, so a leading minus stays with its number
            // and the loop always advances. "1.5e-3-2" splits into "1.5e-3" and "-2": the first
            // minus follows an e, the second does not.
            qsizetype j = i + 1;
            while (j < data.size() &&
                   !(isSeparator(data[j]) && !(data[j - 1] == u'e' || data[j - 1] == u'E')))
                ++j;
            pieces << data.mid(i, j - i);
            i = j;
        }
    }
    if (pieces.isEmpty()) {
        logError(QStringLiteral("Path string is empty of tokens"));
        return std::nullopt;
    }
    const QByteArray utf8 = data.toUtf8();
    // This check also protects the second pass: with a command in front, tokens.back() has an
    // element by the time the first number arrives.
    if (!(pieces[0].size() == 1 && isCommand(pieces[0][0]))) {
        logError(QStringLiteral(
                     "Path string parse error: found float where expecting command at token %1 in path %2.")
                     .arg(0)
                     .arg(QString::fromUtf8(utf8)));
        return std::nullopt;
    }
    QList<std::shared_ptr<Token>> tokens;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        if (piece.size() == 1 && isCommand(piece[0])) {
            tokens << Token::tokenWithCommand(piece[0]);
            continue;
        }
        const std::optional<double> value = scanFloat(piece);
        // One unreadable number rejects the entire data, whereas a wrong count of numbers costs
        // only the command concerned, later in generatePath.
        if (!value) {
            logError(QStringLiteral("Path string parse error: expected float or command at token %1 (but "
                                    "found %2) in path %3.")
                         .arg(i)
                         .arg(piece, QString::fromUtf8(utf8)));
            return std::nullopt;
        }
        tokens.back()->addValue(*value);
    }
    return tokens;
}

// Tokens must be handled in order, because each append function reads and updates the current
// point and the last control point kept in the members. Those are not reset here.
cg::Path GVSVGPath::generatePath(const QList<std::shared_ptr<Token>> &tokens) {
    cg::Path path;
    for (const auto &token : tokens) {
        switch (token->command().toLatin1()) {
        case 'M':
        case 'm':
            appendSVGMCommand(*token, path);
            break;
        case 'L':
        case 'l':
        case 'H':
        case 'h':
        case 'V':
        case 'v':
            appendSVGLCommand(*token, path);
            break;
        case 'C':
        case 'c':
            appendSVGCCommand(*token, path);
            break;
        case 'S':
        case 's':
            appendSVGSCommand(*token, path);
            break;
        case 'Q':
        case 'q':
        case 'T':
        case 't':
            appendSVGQCommand(*token, path);
            break;
        case 'Z':
        case 'z':
            if (!path.isEmpty()) path.closePath();
            break;
        // Arc commands end up here; they add nothing to the path and leave the current point as it
        // was.
        default:
            logError(QStringLiteral("Cannot process command : '%1'").arg(token->command()));
            break;
        }
    }
    return path;
}

void GVSVGPath::appendSVGMCommand(const Token &token, cg::Path &path) {
    // The type tells which curve came last: 0 for none, 1 for a cubic (C, S), 2 for a quadratic
    // (Q, T). It is cleared before the count check, so even a skipped move ends a run of smooth
    // curves.
    controlPointType_ = 0;
    if (!token.doesValenceMatch(2)) return;
    QPointF p(token.parameter(0), token.parameter(1));
    // The current point starts at (0, 0), so a relative move at the very beginning acts as an
    // absolute one. Later, "m5,-5" from (10, 20) moves to (15, 15).
    if (token.command() == u'm') p += lastPoint_;
    path.moveTo(p);
    lastPoint_ = p;
}

void GVSVGPath::appendSVGLCommand(const Token &token, cg::Path &path) {
    if (path.isEmpty()) {
        logError(QStringLiteral("Attempting to add line to empty path."));
        return;
    }
    controlPointType_ = 0;
    const QChar c = token.command();
    QPointF p;
    // The one-number forms take the missing coordinate from the current point: "h5" from (10, 20)
    // ends at (15, 20), "V5" at (10, 5).
    if (c == u'H' || c == u'h' || c == u'V' || c == u'v') {
        if (!token.doesValenceMatch(1)) return;
        const double v = token.parameter(0);
        if (c == u'H')
            p = QPointF(v, lastPoint_.y());
        else if (c == u'h')
            p = QPointF(lastPoint_.x() + v, lastPoint_.y());
        else if (c == u'V')
            p = QPointF(lastPoint_.x(), v);
        else
            p = QPointF(lastPoint_.x(), lastPoint_.y() + v);
    } else {
        if (!token.doesValenceMatch(2)) return;
        p = QPointF(token.parameter(0), token.parameter(1));
        if (c == u'l') p += lastPoint_;
    }
    path.lineTo(p);
    lastPoint_ = p;
}

void GVSVGPath::appendSVGCCommand(const Token &token, cg::Path &path) {
    if (path.isEmpty()) return;
    if (!token.doesValenceMatch(6)) {
        controlPointType_ = 0;
        return;
    }
    // A relative curve measures all three points from the point where it starts, not from one
    // another. From (10, 10), "c0,5,5,10,10,10" gives the controls (10, 15) and (15, 20) and the
    // end (20, 20).
    const QPointF o = token.command() == u'c' ? lastPoint_ : QPointF();
    const QPointF c1 = o + QPointF(token.parameter(0), token.parameter(1));
    const QPointF c2 = o + QPointF(token.parameter(2), token.parameter(3));
    const QPointF end = o + QPointF(token.parameter(4), token.parameter(5));
    path.curveTo(c1, c2, end);
    lastControlPoint_ = c2;
    controlPointType_ = 1;
    lastPoint_ = end;
}

void GVSVGPath::appendSVGSCommand(const Token &token, cg::Path &path) {
    if (path.isEmpty()) return;
    if (!token.doesValenceMatch(4)) {
        controlPointType_ = 0;
        return;
    }
    const QPointF o = token.command() == u's' ? lastPoint_ : QPointF();
    // The first control is the previous cubic's second control mirrored through the current point:
    // with (15, 25) and the current point (20, 20) it is (25, 15). After anything but a cubic it
    // falls back to the current point. It is absolute already, so the offset is not added.
    const QPointF c1 = controlPointType_ == 1 ? 2 * lastPoint_ - lastControlPoint_ : lastPoint_;
    const QPointF c2 = o + QPointF(token.parameter(0), token.parameter(1));
    const QPointF end = o + QPointF(token.parameter(2), token.parameter(3));
    path.curveTo(c1, c2, end);
    lastControlPoint_ = c2;
    controlPointType_ = 1;
    lastPoint_ = end;
}

void GVSVGPath::appendSVGQCommand(const Token &token, cg::Path &path) {
    if (path.isEmpty()) return;
    const bool smooth = token.command() == u'T' || token.command() == u't';
    const bool relative = token.command() == u'q' || token.command() == u't';
    if (!token.doesValenceMatch(smooth ? 2 : 4)) {
        controlPointType_ = 0;
        return;
    }
    const QPointF o = relative ? lastPoint_ : QPointF();
    QPointF control, end;
    if (smooth) {
        // Mirrors only a quadratic control. Without one the control equals the current point and
        // the curve becomes a straight line.
        control = controlPointType_ == 2 ? 2 * lastPoint_ - lastControlPoint_ : lastPoint_;
        end = o + QPointF(token.parameter(0), token.parameter(1));
    } else {
        control = o + QPointF(token.parameter(0), token.parameter(1));
        end = o + QPointF(token.parameter(2), token.parameter(3));
    }
    const QPointF start = lastPoint_;
    // Raises the quadratic to an equal cubic, whose controls lie two thirds of the way from each
    // end to the single control. Start (0, 0), control (3, 6) and end (6, 0) give the controls (2,
    // 4) and (4, 4).
    path.curveTo(start + 2.0 / 3.0 * (control - start), end + 2.0 / 3.0 * (control - end), end);
    // The quadratic control is kept, not a derived cubic one, because a following T has to mirror
    // it: (3, 6) through (6, 0) gives (9, -6).
    lastControlPoint_ = control;
    controlPointType_ = 2;
    lastPoint_ = end;
}

KLBezierPathRef GVSVGPath::KLBezierPathFromDAttribute(const QString &data, const QRectF &) {
    GVSVGPath parser;
    const auto tokens = parser.parsePath(data);
    if (!tokens) return nullptr;
    const cg::Path path = parser.generatePath(*tokens);
    // Data can tokenize and still draw nothing: in "M5L1,1" the move lacks a number and the line
    // then finds an empty path.
    if (path.isEmpty()) return nullptr;
    KLBezierPathRef result = KLBezierPath::KLBezierPathWithPath(path);
    result->sanitize();
    return result;
}

QString GVSVGPath::flippedSVGDataForPath(const KLBezierPath &path, const QRectF &bounds) {
    // Only the height of the bounds matters, their origin does not: with a height of 100, y 30 is
    // written as 70. KLBezierPathFromDAttribute does not flip back, so text read in again keeps
    // the flipped coordinates.
    const double h = bounds.height();
    QString out;
    path.enumeratefSegmentsUsingBlock(
        [&](KLBezierSegment *s, uint64_t, bool *) {
            switch (s->type) {
            case KLBezierMoveTo:
                out += QString::asprintf("M%f,%f ", s->endPoint.x(), h - s->endPoint.y());
                break;
            case KLBezierLineTo:
                out += QString::asprintf("L%f,%f ", s->endPoint.x(), h - s->endPoint.y());
                break;
            case KLBezierCurveTo:
                out += QString::asprintf("C%f,%f,%f,%f,%f,%f ", s->cp1.x(), h - s->cp1.y(), s->cp2.x(),
                                         h - s->cp2.y(), s->endPoint.x(), h - s->endPoint.y());
                break;
            case KLBezierClose:
                out += QStringLiteral("Z ");
                break;
            default:
                break;
            }
        },
        false, false);
    return out;
}

void GVSVGRegisterPathData() {
    KLSetBezierPathDataCoder(std::make_shared<PathDataCoder>());
}
