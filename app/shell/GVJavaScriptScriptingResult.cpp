/*
 * Holds one script value behind a lock and converts it to a variant that a script reply can carry.
 * descriptorForValue sorts out nil, numbers and plain values, and leaves plain ones to
 * descriptorForVariant, which goes back to it for a wrapped object and calls itself for the items
 * of lists and maps. What neither can map ends as its description text.
 */
#include "shell/GVJavaScriptScriptingResult.h"

#include "ae/AppleEvent.h"

#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <limits>

std::shared_ptr<GVJavaScriptScriptingResult>
GVJavaScriptScriptingResult::resultWithValue(const ns::Id &value) {
    auto result = std::make_shared<GVJavaScriptScriptingResult>();
    result->setValue(value);
    return result;
}

ns::Id GVJavaScriptScriptingResult::value() const {
    std::lock_guard guard(lock_);
    return value_;
}

void GVJavaScriptScriptingResult::setValue(const ns::Id &value) {
    std::lock_guard guard(lock_);
    value_ = value;
}

QString GVJavaScriptScriptingResult::description() const {
    return ns::ObjectRuntime::description(value());
}

QVariant GVJavaScriptScriptingResult::scriptingTextDescriptor() const {
    // One copy serves both the test and the text, so another thread's setValue cannot change the
    // object in between.
    const ns::Id object = value();
    return object.isNil() ? QString(QLatin1String("")) : ns::ObjectRuntime::description(object);
}

namespace {

QVariant numberDescriptor(double number, char type) {
    if (type == 'c' || type == 'B') return bool(number != 0);
    // NaN and the infinities count as not integral, so they leave as doubles before the integer
    // casts, which are undefined for them.
    const bool integral = std::isfinite(number) && std::floor(number) == number;
    // Script numbers are all doubles: an integral one answers as an integer, as scripts mean it.
    if ((type == 'd' || type == 'f') && !integral) return number;
    if (!integral) return number;
    if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max())
        return qint32(number);
    // The upper bound is 2 to the power 63, one more than qint64 holds, so it is excluded:
    // 3000000000.0 becomes a 64-bit integer, 1e19 stays a double.
    if (number >= -9.2233720368547758e18 && number < 9.2233720368547758e18) return qint64(number);
    return number;
}

} // namespace

QVariant GVJavaScriptScriptingResult::descriptorForValue(const ns::Id &value) {
    if (value.isNil() || value.isNull()) return ae::nullDescriptor();
    // Tested before plain values, because the type code is known here: a number of type B answers
    // true or false, not 1 or 0.
    if (value.isNumber()) return numberDescriptor(value.value().toDouble(), value.numberType());
    if (value.isPlainValue()) return descriptorForVariant(value.value());
    return ns::ObjectRuntime::description(value);
}

QVariant GVJavaScriptScriptingResult::descriptorForVariant(const QVariant &value) {
    if (!value.isValid() || value.isNull() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return ae::nullDescriptor();
    if (value.metaType() == QMetaType::fromType<ns::Id>()) return descriptorForValue(value.value<ns::Id>());
    // Must come before the switch, which could otherwise convert a finished descriptor again by
    // its storage type.
    if (ae::isDescriptor(value)) return value;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
    case QMetaType::Float:
        return numberDescriptor(value.toDouble(), 'd');
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return value.toInt();
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qint64 number = value.toLongLong();
        if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max())
            return qint32(number);
        return number;
    }
    case QMetaType::QDateTime:
        return ae::dateDescriptor(value.toDateTime());
    case QMetaType::QUrl:
        if (value.toUrl().isLocalFile()) return ae::fileURLDescriptor(value.toUrl());
        break;
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(descriptorForVariant(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        // Keys and values alternate in one flat list, in key order: a map of a=1 and b=2 becomes
        // a, 1, b, 2.
        QVariantList fields;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            fields.append(it.key());
            fields.append(descriptorForVariant(it.value()));
        }
        return ae::recordDescriptor(fields);
    }
    default:
        break;
    }
    return ns::ObjectRuntime::description(ns::Id::fromValue(value));
}
