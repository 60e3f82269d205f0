#pragma once

#include "bezier/KLBezierPath.h"
#include "cg/Path.h"

#include <QChar>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One command of SVG path data with its numbers.
class Token {
public:
    explicit Token(QChar command) : command_(command) {}
    static std::shared_ptr<Token> tokenWithCommand(QChar command) { return std::make_shared<Token>(command); }

    QChar command() const { return command_; }
    void addValue(double value) { values_.push_back(value); }
    double parameter(qsizetype index) const { return values_.at(size_t(index)); }
    qsizetype valence() const { return qsizetype(values_.size()); }
    // YES when the token has exactly n values; otherwise logs "%ld parameters for %@ command, expected %ld".
    bool doesValenceMatch(qsizetype n) const;

private:
    QChar command_;
    std::vector<double> values_;
};

// Converts between SVG path data (the value of a "d" attribute) and the system's bezier path. The
// reader takes no implicit command repetition: a command with another count of numbers than it needs
// is skipped with a log line. Arcs are not drawn. Numbers are read and written in the C locale.
// One instance per parse; the class functions make a fresh one each time. Any thread.
class GVSVGPath {
public:
    GVSVGPath() = default;

    // The path of the data, sanitized; null when the data does not tokenize or draws no element.
    // The rectangle is not used: coordinates are taken as they stand.
    static KLBezierPathRef KLBezierPathFromDAttribute(const QString &data, const QRectF &svgBounds);
    // "M%f,%f ", "L%f,%f ", "C%f,%f,%f,%f,%f,%f ", "Z " per segment, y written as bounds' height − y.
    static QString flippedSVGDataForPath(const KLBezierPath &path, const QRectF &bounds);

    // The tokens of the data, or nothing (with a log line) when it cannot be read.
    std::optional<QList<std::shared_ptr<Token>>> parsePath(const QString &data);
    cg::Path generatePath(const QList<std::shared_ptr<Token>> &tokens);
    void appendSVGMCommand(const Token &token, cg::Path &path);
    void appendSVGLCommand(const Token &token, cg::Path &path);
    void appendSVGCCommand(const Token &token, cg::Path &path);
    void appendSVGSCommand(const Token &token, cg::Path &path);
    void appendSVGQCommand(const Token &token, cg::Path &path);

    static bool isCommand(QChar c);
    static bool isSeparator(QChar c);
    QPointF lastPoint() const { return lastPoint_; }
    QPointF lastControlPoint() const { return lastControlPoint_; }
    int64_t controlPointType() const { return controlPointType_; }

private:
    QPointF lastPoint_;
    QPointF lastControlPoint_;
    int64_t controlPointType_ = 0;
};

// Installs the path-data coder of this library into the path model (KLSetBezierPathDataCoder).
void GVSVGRegisterPathData();
