#include "plugins/GVPluginUtilities.h"

#include "encoder/KLImageEncoder.h"

GVPluginUtilities &GVPluginUtilities::sharedPluginUtilities() {
    static GVPluginUtilities utilities;
    return utilities;
}

bool GVPluginUtilities::crushPNGData(const QByteArray &png, const QString &path) {
    return GVCrushPNGDataToPath(png, path, false);
}
