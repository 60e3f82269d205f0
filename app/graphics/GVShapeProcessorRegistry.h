#pragma once

#include "graphics/GVShapeProcessor.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The processor classes by name: the one way a stored or pasted class name becomes a processor. The
// registration calls of the processor files fill it at start-up (tests make the same calls); a name
// that was never registered makes nothing. Registration and look-ups may come from any thread.
class GVShapeProcessorRegistry {
public:
    using Factory = std::function<GVShapeProcessorPtr()>;

    static GVShapeProcessorRegistry &shared();

    // A second registration under a name replaces the first.
    void registerProcessor(const QString &className, Factory factory);
    bool hasClass(const QString &className) const;
    // A new processor of the class (plain init); none for an unknown name.
    GVShapeProcessorPtr make(const QString &className) const;
    // The display name of the class (`localizedName` of a new instance); empty for an unknown name.
    QString localizedNameForFilterName(const QString &className) const;
    QStringList classNames() const;

private:
    GVShapeProcessorRegistry() = default;
    struct Entry {
        QString name;
        Factory factory;
    };
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};
