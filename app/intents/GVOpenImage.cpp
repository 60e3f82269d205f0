/*
 * Opening is all the work here: the per-document callback is empty, and the given paths are
 * returned unchanged.
 */
#include "intents/GVOpenImage.h"

GVIntentResult GVOpenImage::perform() {
    GVIntentOpenEachFile(inputImages, [](GVDocument &) {});
    return GVIntentResult::success(inputImages);
}
