/*
 * Each request bumps a process-wide atomic counter and writes one log line, so tests can read the
 * count.
 */
#include "shell/KLReviewRequester.h"

#include "foundation/GVLog.h"

#include <atomic>

namespace {
std::atomic<int> requests{0};
}

void KLReviewRequester::requestReview() {
    ++requests;
    GVLog(QStringLiteral("A rating prompt was requested; there is no application store to show it"));
}

int KLReviewRequester::requestCount() {
    return requests;
}
