#pragma once

#include <QByteArray>
#include <QString>

// Helpers the program offers its native plug-ins. Virtual, so that a plug-in calls them through the
// object the manager hands out (GVPluginManager::sharedPluginUtilities) and needs no symbol of the
// program. Main thread.
class GVPluginUtilities {
public:
    static GVPluginUtilities &sharedPluginUtilities();
    virtual ~GVPluginUtilities() = default;

    // Writes the PNG data to the path through the PNG optimiser, keeping its colour profile; true only
    // when the optimiser ran and wrote a non-empty file there.
    virtual bool crushPNGData(const QByteArray &png, const QString &path);
};
