#pragma once

#include "cg/Path.h"
#include "ns/Error.h"

#include <optional>

enum class KLPathOperation { Union, Intersection, Difference, SymmetricDifference };

// The boolean operations on two graphics paths, under one fill rule for both operands.
//
// Curves are flattened adaptively (chord error at most 1/256 unit) onto an integer grid of 2^20 steps
// per unit, where the polygon engine (Clipper) combines them with exact topology, also on coincident
// edges, self-intersections and tangencies. Its strictly simple result (outer rings and holes
// oppositely oriented, so it fills the same area under either rule) is turned back into curves: a run
// of output vertices that are flattened points of one operand curve becomes that curve between its
// first and last parameter, an intersection vertex is placed on its curve by the nearest-point search,
// everything else stays straight. Every ring comes back closed.
//
// Answers nothing and fills the error (KLBezierPathErrorDomain) when a coordinate is not finite or too
// far out for the grid (|v| > 2^32 units), or when the engine fails. The operands are not changed.
std::optional<cg::Path> KLPathBooleanOperation(const cg::Path &subject, const cg::Path &clip,
                                               KLPathOperation operation, cg::FillRule rule,
                                               ns::Error *error = nullptr);

// The largest coordinate (in canvas units) the operations accept.
constexpr double KLPathBooleanMaximumCoordinate = 4294967296.0;
