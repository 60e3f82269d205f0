// A processing run's working set: shared handles until a step writes, then copies of the run's own.

#include "graphics/GVShapeWorkingSet.h"

#include <algorithm>
#include <stdexcept>

GVShapeWorkingSet::GVShapeWorkingSet(std::vector<GVGraphicPtr> owned) {
    entries_.reserve(owned.size());
    for (GVGraphicPtr &graphic : owned)
        if (graphic) entries_.push_back({std::move(graphic), false});
}

GVShapeWorkingSet GVShapeWorkingSet::sharing(const std::vector<GVGraphicPtr> &graphics) {
    GVShapeWorkingSet set;
    set.entries_.reserve(graphics.size());
    for (const GVGraphicPtr &graphic : graphics)
        if (graphic) set.entries_.push_back({graphic, true});
    return set;
}

GVGraphic &GVShapeWorkingSet::writable(size_t i) {
    Entry &entry = entries_[i];
    if (entry.shared) {
        GVGraphicPtr copy = entry.graphic->copy();
        // Every kind copies; one that could not would leave nothing the step may change.
        if (!copy) throw std::runtime_error("a shape could not be copied for processing");
        entry.graphic = std::move(copy);
        entry.shared = false;
    }
    return *entry.graphic;
}

void GVShapeWorkingSet::append(GVGraphicPtr owned) {
    if (owned) entries_.push_back({std::move(owned), false});
}

void GVShapeWorkingSet::reverse() {
    std::reverse(entries_.begin(), entries_.end());
}

void GVShapeWorkingSet::reorder(const std::vector<uint32_t> &order) {
    std::vector<Entry> reordered;
    reordered.reserve(order.size());
    for (const uint32_t index : order)
        reordered.push_back(std::move(entries_[index]));
    entries_ = std::move(reordered);
}

std::vector<GVGraphicPtr> GVShapeWorkingSet::handles() const {
    std::vector<GVGraphicPtr> list;
    list.reserve(entries_.size());
    for (const Entry &entry : entries_)
        list.push_back(entry.graphic);
    return list;
}

std::vector<GVGraphicPtr> GVShapeWorkingSet::takeOwned() {
    std::vector<GVGraphicPtr> list;
    list.reserve(entries_.size());
    for (Entry &entry : entries_) {
        // A graphic that cannot be copied is left out, as the chain's copies always left it.
        GVGraphicPtr graphic = entry.shared ? entry.graphic->copy() : std::move(entry.graphic);
        if (graphic) list.push_back(std::move(graphic));
    }
    entries_.clear();
    return list;
}
