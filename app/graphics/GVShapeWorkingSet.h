#pragma once

#include "graphics/GVGraphic.h"

#include <cstdint>
#include <memory>
#include <vector>

// The graphics a processing run hands from step to step. An entry is either shared — a graphic of a
// list the run must leave as it is, such as the layer's own — or the run's own. A step reads any
// entry; it writes only through `writable`, which first replaces a shared entry by a copy of the
// run's own, so a graphic is copied at most once per run and only when a step changes it.
// Reordering, dropping and adding entries moves plain pointers and copies nothing.
//
// The shared graphics are held as one handle on their list, which nobody changes while the set holds
// it (the layer keeps such a list of its graphics and makes a new one when its graphics change): an
// entry counts no reference of its own, so a set over thousands of graphics is made, reordered and
// dropped without touching their reference counts.
//
// Threads: a run reads the shared graphics on the drawing queue while the main thread waits, as the
// drawing passes do; it never writes them.
class GVShapeWorkingSet {
public:
    using List = std::vector<GVGraphicPtr>;

    GVShapeWorkingSet() = default;
    // The graphics as the run's own: the steps change them in place (null entries are dropped).
    GVShapeWorkingSet(List owned); // NOLINT(google-explicit-constructor)
    // Entries on graphics the run must not change, held through the list (null entries are dropped).
    static GVShapeWorkingSet sharing(std::shared_ptr<const List> graphics);
    // As above, on a list of its own made from these handles.
    static GVShapeWorkingSet sharing(const List &graphics);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // For reading only: the graphic may be another's.
    const GVGraphic &operator[](size_t i) const { return *entries_[i].graphic; }
    // The entry's handle, for reading only, as above.
    const GVGraphicPtr &handle(size_t i) const;
    // Whether the entry is still a graphic the run must not change.
    bool isShared(size_t i) const { return entries_[i].shared; }
    // The entry's graphic for writing: the run's own, copied from the shared one the first time.
    GVGraphic &writable(size_t i);

    // Adds a graphic of the run's own at the end.
    void append(GVGraphicPtr owned);
    void reverse();
    // The entries in a new order: entry order[k] becomes the k-th; each index at most once (the
    // others are dropped, and the run's own among them released).
    void reorder(const std::vector<uint32_t> &order);

    // The handles as they are, shared entries included: for reading or drawing, never for changing.
    List handles() const;
    // Every graphic as the run's own, the entries still shared copied now (one that cannot be copied
    // is left out); the set is left empty.
    List takeOwned();

private:
    // The graphic, and its place in the shared list or among the run's own.
    struct Entry {
        GVGraphic *graphic = nullptr;
        uint32_t slot = 0;
        bool shared = false;
    };
    uint32_t addOwned(GVGraphicPtr graphic);

    std::shared_ptr<const List> shared_;
    List owned_;
    std::vector<Entry> entries_;
};
