#pragma once

#include "ns/Formatter.h"

#include <mutex>

// The formatter of size fields: accepts arithmetic and goes on showing a typed expression after it
// was evaluated ("10*3" stays on screen while the value is 30). Whole numbers unless allowsFloats.
class KLSizeFormatter : public ns::NumberFormatter {
public:
    KLSizeFormatter() { setAllowsFloats(false); }

    // The text last typed into the field (null at first). Thread-safe.
    QString lastString() const;
    void setLastString(const QString &text) const;

    // Numbers and texts: the typed expression while it stands for the value, else the value raised
    // to the minimum, "%.0f" when within 0.0001 below a whole number, else "%.2f" (with floats) or
    // truncated to a whole number (without). Other values give an empty text.
    QString stringForObjectValue(const QVariant &value) const override;
    // Keeps the text as lastString, evaluates it, clamps it to the bounds; always accepts.
    bool getObjectValue(QVariant *value, const QString &string, QString *errorDescription) const override;

private:
    mutable std::mutex mutex_;
    mutable QString lastString_;
};

class GVSizeFormatter : public KLSizeFormatter {};
