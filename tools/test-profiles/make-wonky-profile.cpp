// Writes resources/profiles/testWonkyProfile.icc: an odd but valid RGB display profile for scripted
// regression runs (the documents' "testWonkyColorSpace"). Its primaries are far from any usual space
// (a red leaning to orange, a cyan-ish green, a violet blue), its white is D50 shifted toward green,
// and each channel has a tone curve of its own (gamma 1.0, 2.6 and a two-segment parametric curve),
// so conversions through it change every channel differently. Made once and committed; build and run
// from the tree's top:
//     g++ -std=c++17 -o /tmp/make-wonky-profile tools/test-profiles/make-wonky-profile.cpp -llcms2
//     /tmp/make-wonky-profile resources/profiles/testWonkyProfile.icc
#include <lcms2.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.icc>\n", argv[0]);
        return 2;
    }
    const cmsCIExyY white{0.3300, 0.3700, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.6000, 0.3600, 1.0}, {0.2200, 0.6200, 1.0}, {0.1700, 0.0300, 1.0}};
    const cmsFloat64Number parametric[5] = {2.0, 0.95, 0.05, 1.0 / 9.0, 0.06};
    cmsToneCurve *curves[3] = {cmsBuildGamma(nullptr, 1.0), cmsBuildGamma(nullptr, 2.6),
                               cmsBuildParametricToneCurve(nullptr, 4, parametric)};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    if (!profile) return 1;
    cmsMLU *description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Orvia Wonky Test RGB");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLU *copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    cmsWriteTag(profile, cmsSigCopyrightTag, copyright);
    const bool saved = cmsSaveProfileToFile(profile, argv[1]);
    cmsMLUfree(description);
    cmsMLUfree(copyright);
    for (cmsToneCurve *curve : curves)
        cmsFreeToneCurve(curve);
    cmsCloseProfile(profile);
    return saved ? 0 : 1;
}
