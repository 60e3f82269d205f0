/*
 * Offers colour profiles and applies the chosen one to each opened document. The id that
 * suggestedProfiles gives out is the path that perform looks up again, so both must keep the same
 * key. The profile is resolved once, before the loop.
 */
#include "intents/GVChangeColorProfile.h"

#include "document/GVDocument.h"
#include "foundation/GVProfile.h"

const GVAppEnum<GVChangeColorProfileMatchOrNotTypeAppEnum, 2> &GVChangeColorProfile::matchTypes() {
    using M = GVChangeColorProfileMatchOrNotTypeAppEnum;
    static const GVAppEnum<M, 2> table{"Match Or Not",
                                       {{{M::matchToPixels, "matchToPixels", "Match To Pixels"},
                                         {M::assignToPixels, "assignToPixels", "Assign To Pixels"}}}};
    return table;
}

std::vector<GVChangeColorProfile::ProfileEntity> GVChangeColorProfile::suggestedProfiles() {
    std::vector<ProfileEntity> entities;
    // The null test has to come first, as the other tests dereference the profile.
    for (const auto &profile : GVProfile::arrayOfAllProfiles())
        if (profile && profile->colorspace() && profile->isSuitableForOrviaDocuments() &&
            !profile->name().isEmpty() && !profile->path().isEmpty())
            entities.push_back({profile->path(), profile->name()});
    return entities;
}

GVIntentResult GVChangeColorProfile::perform() {
    // An unset type compares unequal to matchToPixels and so acts as assign, even though the field
    // starts out as match.
    const bool match = inputMatchColorsType == GVChangeColorProfileMatchOrNotTypeAppEnum::matchToPixels;
    if (!inputColorProfileType)
        return GVIntentResult::failure(QStringLiteral("Could not find the color profile id."));
    const auto profile = GVProfile::profileWithPath(*inputColorProfileType);
    const cg::ColorSpaceRef space = profile ? profile->colorspace() : nullptr;
    if (!space) return GVIntentResult::success(inputImages);
    // A non-null space implies a non-null profile, so the profile needs no test of its own here.
    const QString name = profile->name().isEmpty() ? QStringLiteral("unknown") : profile->name();
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        document.changeColorSpace(space, match);
        document.setUndoActionName(QStringLiteral("Change color space to ") + name);
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
