#pragma once

#include "ns/Formatter.h"

// The formatter of whole-pixel fields: accepts arithmetic, shows and gives whole numbers within the
// bounds. Main thread.
class KLPixelFormatter : public ns::NumberFormatter {
public:
    // The value's integer value raised to the minimum (no upper clamp), as "%ld".
    QString stringForObjectValue(const QVariant &value) const override;
    // KLPixelFormatterEvaluate, truncated toward zero and clamped to the bounds; always accepts.
    bool getObjectValue(QVariant *value, const QString &string, QString *errorDescription) const override;
};

class GVPixelFormatter : public KLPixelFormatter {};
