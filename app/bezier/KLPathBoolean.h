#pragma once

#include "cg/Path.h"
#include "ns/Error.h"

#include <optional>

enum class KLPathOperation { Union, Intersection, Difference, SymmetricDifference };

// The boolean operations on two graphics paths, under one fill rule for both operands.
//
// Every tolerance follows the operands' size, so a result does not depend on the units: curves are
// flattened adaptively (chord error 1/256 unit, or 1/16384 of the operands' size when that is smaller)
// onto an integer grid whose step is a power of two putting the farthest point within 2^28 steps of the
// centre, where they are combined with exact integer predicates: operands whose edges only cross (no shared
// or touching edges, no self-intersections; the common case) directly, from the runs between their
// crossings; everything else by the polygon engine (Clipper), also on coincident edges,
// self-intersections and tangencies. The result is made strictly simple (outer rings and holes
// oppositely oriented, so it fills the same area under either rule; rings split where they touch
// themselves; no edge travelled twice; no sliver narrower than 2^-32 of the operands' size) and turned
// back into curves: every operand vertex comes back at its own coordinates, a run of output vertices
// that are flattened points of one operand curve becomes that curve between its first and last
// parameter, a new vertex (a crossing) near a neighbour's curve is placed on it by the nearest-point
// search, everything else stays straight. Every ring comes back closed. Operands without area (empty,
// move-only, flat) give an empty result.
//
// Answers nothing and fills the error (KLBezierPathErrorDomain) when a coordinate is not finite or too
// far out (|v| > 2^32 units), or when the engine fails. The operands are not changed.
std::optional<cg::Path> KLPathBooleanOperation(const cg::Path &subject, const cg::Path &clip,
                                               KLPathOperation operation, cg::FillRule rule,
                                               ns::Error *error = nullptr);

// The largest coordinate (in canvas units) the operations accept.
constexpr double KLPathBooleanMaximumCoordinate = 4294967296.0;
