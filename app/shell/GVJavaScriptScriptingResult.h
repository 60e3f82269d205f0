#pragma once

#include "ns/ObjectRuntime.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <mutex>

// What a script returned, wrapped so that the scripting layer can turn it into a reply: as any
// descriptor (texts, booleans, reals, 32- and 64-bit integers, lists, records, dates, file URLs,
// null) or as text. Thread-safe accessors.
class GVJavaScriptScriptingResult {
public:
    static std::shared_ptr<GVJavaScriptScriptingResult> resultWithValue(const ns::Id &value);

    ns::Id value() const;
    void setValue(const ns::Id &value);
    QString description() const;
    QVariant scriptingAnyDescriptor() const { return descriptorForValue(value()); }
    QVariant scriptingTextDescriptor() const;

    // The conversion rules, for one value (lists and records convert their items the same way).
    // Integers that do not fit 32 bits stay 64-bit.
    static QVariant descriptorForValue(const ns::Id &value);
    static QVariant descriptorForVariant(const QVariant &value);

private:
    mutable std::mutex lock_;
    ns::Id value_;
};
