#pragma once

#include "ml/KLInpaintHoleMap.h"

#include <QByteArray>

namespace inpaint_test {

// A hole map of w × h pixels whose hole is the rectangle.
inline QByteArray holeMapOfRect(int64_t w, int64_t h, const KLInpaintRect &rect) {
    QByteArray map(qsizetype(w * h), '\0');
    for (int64_t y = rect.y0; y < rect.y1; ++y)
        for (int64_t x = rect.x0; x < rect.x1; ++x)
            map[qsizetype(y * w + x)] = 1;
    return map;
}

} // namespace inpaint_test
