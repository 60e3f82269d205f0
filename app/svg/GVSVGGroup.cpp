/*
 * Keeps child lists and parent links in step, searches a subtree by identifier and makes copies of
 * a group deep.
 */
#include "svg/GVSVGGroup.h"

void GVSVGGroup::addChild(const GVSVGElementRef &child) {
    // shared_from_this() throws unless a shared_ptr already owns this group.
    child->parent = std::static_pointer_cast<GVSVGGroup>(shared_from_this());
    children.append(child);
}

GVSVGElementRef GVSVGGroup::elementWithIdentifier(const QString &identifier) const {
    // The reader keeps groups at most a few hundred levels deep, so the recursion is bounded.
    for (const GVSVGElementRef &child : children) {
        if (child->identifier == identifier) return child;
        if (const GVSVGGroup *group = child->asGroup())
            if (auto found = group->elementWithIdentifier(identifier)) return found;
    }
    return nullptr;
}

void GVSVGGroup::finishCopy() {
    GVSVGElement::finishCopy();
    // The list still names the original's children here; each is copied and gets this group as its
    // parent.
    const QList<GVSVGElementRef> originals = children;
    children.clear();
    children.reserve(originals.size());
    for (const GVSVGElementRef &child : originals)
        addChild(child->copy());
}
