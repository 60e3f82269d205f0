/*
 * Supplies the default and shared RGB colour spaces and decides whether two spaces count as the
 * same. The default comes from a replaceable provider held behind a mutex and is asked for again
 * on each call, so a newly installed provider takes effect at once. The fallback and the shared
 * spaces are created once and then reused.
 */
#include "foundation/GVColorSpace.h"

#include "foundation/GVLogAt.h"

#include <mutex>

namespace {

std::mutex &providerMutex() {
    static std::mutex m;
    return m;
}

// A function-local static is built on first use, so a provider can be installed even while other
// globals are still being initialised.
GVDefaultRGBProfileProvider &provider() {
    static GVDefaultRGBProfileProvider p;
    return p;
}

} // namespace

void GVSetDefaultRGBProfileProvider(GVDefaultRGBProfileProvider newProvider) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(newProvider);
}

cg::ColorSpaceRef GVCreateDefaultColorSpace() {
    GVDefaultRGBProfileProvider current;
    {
        // The provider is copied under the lock and called after it is released. A slow profile
        // load then blocks nobody, and a provider that itself installs another does not deadlock.
        std::lock_guard lock(providerMutex());
        current = provider();
    }
    if (current)
        if (cg::ColorSpaceRef space = current()) return space;
    // No profile came back (none installed, or the preferred one does not load): sRGB, said once.
    static std::once_flag once;
    std::call_once(once, [] { GV_LOG_HERE(QStringLiteral("Could not load default profile")); });
    static const cg::ColorSpaceRef fallback = cg::ColorSpace::createWithName(cg::ColorSpaceName::SRGB);
    return fallback;
}

QColorSpace GVDefaultNSColorSpace() {
    return QColorSpace::fromIccProfile(GVCreateDefaultColorSpace()->iccData());
}

cg::ColorSpaceRef GVSharedSRGBColorSpace() {
    static const cg::ColorSpaceRef shared = cg::ColorSpace::createWithName(cg::ColorSpaceName::SRGB);
    return shared;
}

cg::ColorSpaceRef GVSharedLinearRGBColorSpace() {
    static const cg::ColorSpaceRef shared =
        cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericRGBLinear);
    return shared;
}

QString GVNameForColorSpace(const cg::ColorSpaceRef &space) {
    if (!space) return {};
    return space->name().isEmpty() ? space->localizedName() : space->name();
}

bool GVIsValidColorSpace(const cg::ColorSpaceRef &space) {
    return space && !space->isPQBased() && space->model() == cg::ColorSpaceModel::RGB &&
           space->supportsOutput();
}

bool GVColorSpaceEqualsColorSpace(const cg::ColorSpaceRef &a, const cg::ColorSpaceRef &b) {
    if (!a) {
        GV_LOG_HERE(QStringLiteral("nil colorspace for first argument"));
        return false;
    }
    if (!b) {
        GV_LOG_HERE(QStringLiteral("nil colorspace for second argument"));
        return false;
    }
    if (a == b || a->equals(*b)) return true;
    // Without the emptiness check, two spaces that both lack profile data would compare equal
    // here.
    const QByteArray iccA = a->iccData(), iccB = b->iccData();
    if (!iccA.isEmpty() && iccA == iccB) return true;
    // Descriptions alone are not enough: the model must match too, so an RGB and a grey space with
    // the same description stay different at this step.
    if (a->localizedName() == b->localizedName() && a->model() == b->model()) return true;
    return a->localizedName().startsWith(QLatin1String("Generic RGB")) &&
           b->localizedName().startsWith(QLatin1String("Generic RGB"));
}
