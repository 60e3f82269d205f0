#pragma once

#include "ci/CIImage.h"
#include "plugins/GVPlugin.h"
#include "script/KJSRuntime.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class GVLayer;

// The header of a script plug-in: the lines at the start of the file up to the first line beginning
// with "ZREndConfig". A line counts for the first of the keys "OVScriptMenuTitle",
// "OVScriptSuperMenuTitle", "OVShortcutKey", "OVIsAction", "OVShortcutMask" it begins with (at its
// first character); its value is what follows the first "=", trimmed, and a line with no value counts
// for nothing. A later line replaces an earlier value, except the modifier words, which add up.
struct GVScriptPluginHeader {
    std::optional<QString> menuTitle;
    std::optional<QString> superMenuTitle;
    QString shortcutKey;
    // The words "command", "option", "shift", "control" anywhere in the value, in any case, as the
    // menu's modifier bits.
    quint64 modifierMask = 0;
    bool isAction = false;

    static GVScriptPluginHeader fromText(QString text);
    bool operator==(const GVScriptPluginHeader &) const = default;
};

// The built-in plug-in that makes the script files of the user's plug-in folder (".js", ".jscocoa",
// ".vokett") commands of the Filter menu, or of File Actions when their header says so. A command
// runs the file's main(image, document, layer) in the application's JavaScript runtime, without the
// permission prompt that outside scripts get (the user put the file there); the image it returns
// becomes the layer's image, as one undo step. A script that cannot be read, throws or returns no
// image leaves the layer as it was and says why in the log. Main thread.
class GVVKZEnabler : public GVPlugin {
public:
    // The runtime the scripts run in: the application's, unless tests give their own.
    using RuntimeProvider = std::function<KJSRuntime::Ptr()>;
    explicit GVVKZEnabler(QString scriptFolder, RuntimeProvider runtime = {});

    void willRegister(GVPluginManager &manager) override;
    void didRegister() override {}

    // The file's header; none (after "Error reading %@: %@") when the file cannot be read.
    static std::optional<GVScriptPluginHeader> propertiesFromScriptAtPath(const QString &path);
    // Whether the folder's file is a script plug-in by its name.
    static bool isScriptPluginFileName(const QString &fileName);

    // The class scripts hold images by ("CIImage": extent, imageByApplyingFilter:,
    // imageByApplyingFilter:withInputParameters:, imageByCroppingToRect:); once.
    static void registerImageClasses();

    // Runs the script on the layer: the new image, or none.
    ci::CIImagePtr executeScriptForImage(const std::shared_ptr<GVLayer> &layer, const QString &scriptPath);

private:
    QString scriptFolder_;
    RuntimeProvider runtime_;
};
