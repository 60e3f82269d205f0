#pragma once

// Asks for the application store's rating prompt. There is no application store on this desktop: the
// request is logged and nothing is shown.
class KLReviewRequester {
public:
    static void requestReview();
    // How many times a review was requested in this process (for tests).
    static int requestCount();
};
