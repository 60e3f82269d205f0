#pragma once

#include <QRectF>
#include <QString>

// Texts shared by the accumulator's source files.

// "{{x, y}, {w, h}}" in the C locale.
QString GVRectText(const QRectF &r);
// "{w, h}" in the C locale.
QString GVSizeText(const QSizeF &s);
// "0x…" of an object's address.
inline QString GVAddressText(const void *p) {
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(p), 0, 16);
}

// How deep the calling thread is inside blocks run on accumulator queues (q() runs inline when > 0).
int &GVImageAccumulatorQueueDepth();
