// A processing run's working set: shared entries until a step writes, then copies of the run's own.

#include "graphics/GVShapeWorkingSet.h"

#include <algorithm>
#include <stdexcept>

GVShapeWorkingSet::GVShapeWorkingSet(List owned) {
    owned_ = std::move(owned);
    owned_.erase(std::remove(owned_.begin(), owned_.end(), nullptr), owned_.end());
    entries_.reserve(owned_.size());
    for (size_t i = 0; i < owned_.size(); ++i)
        entries_.push_back({owned_[i].get(), uint32_t(i), false});
}

GVShapeWorkingSet GVShapeWorkingSet::sharing(std::shared_ptr<const List> graphics) {
    GVShapeWorkingSet set;
    if (!graphics) return set;
    if (graphics->size() > UINT32_MAX) throw std::length_error("too many shapes for one processing run");
    set.entries_.reserve(graphics->size());
    for (size_t i = 0; i < graphics->size(); ++i)
        if (GVGraphic *graphic = (*graphics)[i].get()) set.entries_.push_back({graphic, uint32_t(i), true});
    set.shared_ = std::move(graphics);
    return set;
}

GVShapeWorkingSet GVShapeWorkingSet::sharing(const List &graphics) {
    return sharing(std::make_shared<const List>(graphics));
}

const GVGraphicPtr &GVShapeWorkingSet::handle(size_t i) const {
    const Entry &entry = entries_[i];
    return entry.shared ? (*shared_)[entry.slot] : owned_[entry.slot];
}

uint32_t GVShapeWorkingSet::addOwned(GVGraphicPtr graphic) {
    if (owned_.size() >= UINT32_MAX) throw std::length_error("too many shapes for one processing run");
    // Room for a copy of every entry at once, as a writing step makes them.
    if (owned_.empty()) owned_.reserve(entries_.size());
    owned_.push_back(std::move(graphic));
    return uint32_t(owned_.size() - 1);
}

GVGraphic &GVShapeWorkingSet::writable(size_t i) {
    Entry &entry = entries_[i];
    if (entry.shared) {
        GVGraphicPtr copy = entry.graphic->copy();
        // Every kind copies; one that could not would leave nothing the step may change.
        if (!copy) throw std::runtime_error("a shape could not be copied for processing");
        GVGraphic *graphic = copy.get();
        entry.slot = addOwned(std::move(copy));
        entry.graphic = graphic;
        entry.shared = false;
    }
    return *entry.graphic;
}

void GVShapeWorkingSet::append(GVGraphicPtr owned) {
    if (!owned) return;
    GVGraphic *graphic = owned.get();
    const uint32_t slot = addOwned(std::move(owned));
    entries_.push_back({graphic, slot, false});
}

void GVShapeWorkingSet::reverse() {
    std::reverse(entries_.begin(), entries_.end());
}

void GVShapeWorkingSet::reorder(const std::vector<uint32_t> &order) {
    std::vector<Entry> reordered;
    reordered.reserve(order.size());
    for (const uint32_t index : order)
        reordered.push_back(entries_[index]);
    if (reordered.size() < entries_.size() && !owned_.empty()) {
        // The run's own graphics that were dropped go now, as their entries do.
        std::vector<bool> kept(owned_.size(), false);
        for (const Entry &entry : reordered)
            if (!entry.shared) kept[entry.slot] = true;
        for (size_t slot = 0; slot < owned_.size(); ++slot)
            if (!kept[slot]) owned_[slot].reset();
    }
    entries_ = std::move(reordered);
}

GVShapeWorkingSet::List GVShapeWorkingSet::handles() const {
    List list;
    list.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        list.push_back(handle(i));
    return list;
}

GVShapeWorkingSet::List GVShapeWorkingSet::takeOwned() {
    List list;
    list.reserve(entries_.size());
    for (const Entry &entry : entries_) {
        // A graphic that cannot be copied is left out, as the chain's copies always left it.
        GVGraphicPtr graphic = entry.shared ? entry.graphic->copy() : std::move(owned_[entry.slot]);
        if (graphic) list.push_back(std::move(graphic));
    }
    entries_.clear();
    owned_.clear();
    shared_.reset();
    return list;
}
