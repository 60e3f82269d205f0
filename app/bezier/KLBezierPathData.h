#pragma once

#include <QRectF>
#include <QString>
#include <memory>

class KLBezierPath;

// The SVG path-data writer and reader that the path model hands paths through (its SVG document and
// the flipped path data of the boolean operations). The SVG library implements it and installs it at
// start-up (GVSVGRegisterPathData); the program and the tests make that call.
class KLBezierPathDataCoder {
public:
    virtual ~KLBezierPathDataCoder() = default;
    // One command per segment, every y written as bounds' height − y, six decimals.
    virtual QString flippedSVGDataForPath(const KLBezierPath &path, const QRectF &bounds) const = 0;
    // The path of the data, sanitized; null when the data has no element or cannot be read.
    virtual std::shared_ptr<KLBezierPath> pathFromDAttribute(const QString &data,
                                                             const QRectF &bounds) const = 0;
};

// Installs the coder (replacing any earlier one); null removes it.
void KLSetBezierPathDataCoder(std::shared_ptr<KLBezierPathDataCoder> coder);
// The installed coder, or null (with a log line) when none was installed.
std::shared_ptr<KLBezierPathDataCoder> KLBezierPathDataCoderInstalled();
