#pragma once

#include "graphics/GVGraphic.h"

#include <cstdint>
#include <vector>

// The graphics a processing run hands from step to step. An entry is either shared — a handle on a
// graphic the run must leave as it is, such as one of the layer's own — or the run's own. A step
// reads any entry; it writes only through `writable`, which first replaces a shared entry by a copy
// of the run's own, so a graphic is copied at most once per run and only when a step changes it.
// Reordering, dropping and adding entries moves handles and copies nothing.
//
// Threads: a run reads the shared graphics on the drawing queue while the main thread waits, as the
// drawing passes do; it never writes them.
class GVShapeWorkingSet {
public:
    GVShapeWorkingSet() = default;
    // The graphics as the run's own: the steps change them in place (null entries are dropped).
    GVShapeWorkingSet(std::vector<GVGraphicPtr> owned); // NOLINT(google-explicit-constructor)
    // Handles on graphics the run must not change (null entries are dropped).
    static GVShapeWorkingSet sharing(const std::vector<GVGraphicPtr> &graphics);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // For reading only: the graphic may be another's.
    const GVGraphic &operator[](size_t i) const { return *entries_[i].graphic; }
    // The entry's handle, for reading only, as above.
    const GVGraphicPtr &handle(size_t i) const { return entries_[i].graphic; }
    // Whether the entry is still a handle on a graphic the run must not change.
    bool isShared(size_t i) const { return entries_[i].shared; }
    // The entry's graphic for writing: the run's own, copied from the shared one the first time.
    GVGraphic &writable(size_t i);

    // Adds a graphic of the run's own at the end.
    void append(GVGraphicPtr owned);
    void reverse();
    // The entries in a new order: entry order[k] becomes the k-th; each index at most once (the
    // others are dropped).
    void reorder(const std::vector<uint32_t> &order);

    // The handles as they are, shared entries included: for reading or drawing, never for changing.
    std::vector<GVGraphicPtr> handles() const;
    // Every graphic as the run's own, the entries still shared copied now (one that cannot be copied
    // is left out); the set is left empty.
    std::vector<GVGraphicPtr> takeOwned();

private:
    struct Entry {
        GVGraphicPtr graphic;
        bool shared = false;
    };
    std::vector<Entry> entries_;
};
