#pragma once

#include "intents/GVIntentFrame.h"

#include <QString>
#include <optional>

// "Run JavaScript": the caller's script (or the script file of an absolute path) run by the
// application's scripting entry, behind its permission check; what the script returns is dropped and
// the run never fails.
class GVScriptRun {
public:
    static inline const QString title = QStringLiteral("Run JavaScript");
    static inline const QString intentClassName = QStringLiteral("GVScriptRunIntent");
    static QString defaultScript();

    std::optional<QString> javascript = defaultScript();

    GVIntentResult perform();
};
