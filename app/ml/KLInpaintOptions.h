#pragma once

#include "ns/Error.h"

#include <cstdint>

// The settings of one repair fill. A plain copyable value; defaults() gives the values the repair
// commands use.
struct KLInpaintOptions {
    int64_t patchSize = 7;        // side of the square patch: odd, 3 to 15
    int64_t emIterations = 4;     // search-and-vote rounds per level (the finest level runs at most 2)
    int64_t searchIterations = 2; // propagation and random-search rounds per search
    int64_t maskGrow = 2;         // pixels by which the hole is grown before anything else
    int64_t minPadding = 64;      // least margin of known pixels kept around the hole
    uint32_t seed = 0;            // seed of the random numbers: the same seed gives the same fill
    bool verbose = false;         // one timing line per level on standard error

    static KLInpaintOptions defaultOptions() { return {}; }
    int64_t patchRadius() const { return patchSize / 2; }
    // False with code 5 "Invalid options: …" naming the first failing field.
    bool validate(ns::Error *error = nullptr) const;
};
