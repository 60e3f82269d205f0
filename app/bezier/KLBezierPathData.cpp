/*
 * Holds one process-wide coder behind a mutex; the getter returns a shared pointer, so a coder
 * already handed out outlives its later replacement or removal.
 */
#include "bezier/KLBezierPathData.h"

#include "ns/Log.h"

#include <mutex>

namespace {

std::mutex coderMutex;
std::shared_ptr<KLBezierPathDataCoder> installedCoder;

} // namespace

void KLSetBezierPathDataCoder(std::shared_ptr<KLBezierPathDataCoder> coder) {
    std::lock_guard lock(coderMutex);
    installedCoder = std::move(coder);
}

std::shared_ptr<KLBezierPathDataCoder> KLBezierPathDataCoderInstalled() {
    std::lock_guard lock(coderMutex);
    if (!installedCoder) ns::log(QStringLiteral("No SVG path-data coder is installed"));
    return installedCoder;
}
