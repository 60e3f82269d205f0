/*
 * Hands a script to the application and reports success with no files, whether or not anything
 * ran.
 */
#include "intents/GVScriptRun.h"

#include "shell/GVApplication.h"

QString GVScriptRun::defaultScript() {
    return QStringLiteral("var doc = orvia.open(\"/Volumes/srv/Users/quon/Pictures/MyImage.orvia\");\n"
                          "doc.dataOfType(\"public.png\").writeToFile(\"/tmp/MyImage.png\")");
}

GVIntentResult GVScriptRun::perform() {
    // No text runs nothing.
    if (javascript && !javascript->isEmpty())
        if (auto *application = GVApplication::sharedApplication())
            application->scriptRun(*javascript, GVApplication::ScriptOrigin::OtherProcess);
    return GVIntentResult::success({});
}
