/*
 * Gives the geometry tests assertion results that print the actual and the expected values when a
 * comparison fails, so they can be used inside EXPECT_TRUE.
 */
#pragma once

#include <QPointF>
#include <QRectF>
#include <gtest/gtest.h>
#include <ostream>

// QRectF's own == compares fuzzily; geometry tests compare the four values exactly.
inline testing::AssertionResult RectIs(const QRectF &r, double x, double y, double w, double h) {
    if (r.x() == x && r.y() == y && r.width() == w && r.height() == h) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "got (" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << "), expected ("
           << x << ", " << y << ", " << w << ", " << h << ")";
}

// Each coordinate is compared on its own and the limit is included, so the default of 0 asks for
// exact equality. A NaN fails at any tolerance.
inline testing::AssertionResult PointIs(QPointF p, double x, double y, double tolerance = 0) {
    if (std::abs(p.x() - x) <= tolerance && std::abs(p.y() - y) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "got (" << p.x() << ", " << p.y() << "), expected (" << x << ", " << y << ")";
}
