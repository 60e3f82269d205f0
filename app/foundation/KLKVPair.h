#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// A key and a value. Copies hold the same key and value.
class KLKVPair {
public:
    KLKVPair() = default;
    KLKVPair(QString key, QVariant value) : key_(std::move(key)), value_(std::move(value)) {}

    static KLKVPair pairWithKey(const QString &key, const QVariant &value) { return {key, value}; }
    // The first key of the dictionary's key list (the keys in order) and its value; an empty
    // dictionary gives a pair with neither.
    static KLKVPair pairWithDictionaryRepresentation(const QVariantMap &dictionary);
    // The single entry key → value.
    QVariantMap dictionaryRepresentation() const;

    const QString &key() const { return key_; }
    void setKey(QString key) { key_ = std::move(key); }
    const QVariant &value() const { return value_; }
    void setValue(QVariant value) { value_ = std::move(value); }

    bool operator==(const KLKVPair &other) const = default;

private:
    QString key_;
    QVariant value_;
};
