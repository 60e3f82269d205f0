#pragma once

#include "svg/GVSVGElement.h"

// The "g" and "symbol" containers; base of the document root. A group owns its children.
class GVSVGGroup : public GVSVGElement {
public:
    GVSVGGroup() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("group"); }
    const GVSVGGroup *asGroup() const override { return this; }

    // Sets the child's parent to this group, then appends it.
    void addChild(const GVSVGElementRef &child);
    // Depth-first in document order over the descendants (not the group itself); a deeper match in an
    // earlier child wins over a later sibling. Null when nothing matches.
    GVSVGElementRef elementWithIdentifier(const QString &identifier) const;

    QList<GVSVGElementRef> children;
    // The group's resolved values of the attributes that its descendants inherit.
    QMap<QString, QString> inheritableAttributes;

protected:
    GVSVGGroup(const GVSVGGroup &) = default;
    void finishCopy() override;
    friend class GVSVGElement;
};
