#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

enum class GVChangeColorProfileMatchOrNotTypeAppEnum { matchToPixels, assignToPixels };

// "Change Color Profile": every image converted into (or only tagged with) the ICC profile of a
// path, the undo step named after the profile, and the image saved. No profile fails before any file
// is opened; a profile that no longer reads does nothing.
class GVChangeColorProfile {
public:
    static inline const QString title = QStringLiteral("Change Color Profile");
    static inline const QString intentClassName = QStringLiteral("GVChangeColorProfileIntent");
    static const GVAppEnum<GVChangeColorProfileMatchOrNotTypeAppEnum, 2> &matchTypes();
    struct ProfileEntity {
        QString id;
        QString displayString;
    };
    // The profiles offered: the installed RGB display and output profiles with a colour space, a
    // name and a path, in the system's order.
    static std::vector<ProfileEntity> suggestedProfiles();

    QStringList inputImages;
    std::optional<QString> inputColorProfileType;
    std::optional<GVChangeColorProfileMatchOrNotTypeAppEnum> inputMatchColorsType =
        GVChangeColorProfileMatchOrNotTypeAppEnum::matchToPixels;

    GVIntentResult perform();
};
