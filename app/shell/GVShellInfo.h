#pragma once

#include <QString>

namespace ns {
class UserDefaults;
}

// What the program knows of itself and the files it ships.

// The build number (a whole number that grows with every release) and the source revision (40
// hexadecimal digits, or empty when the build had none), fixed at build time.
qint64 GVBuildNumber();
QString GVBuildRevision();
// The folder of the shipped resources: $ORVIA_RESOURCES when set, else the share folder beside the
// executable, else the source tree's resources folder.
QString GVResourcesFolder();

// Installs every file ending in `suffix` of `source` into `destination`, replacing the copy installed
// earlier. A file the user changed since it was installed (its checksum, kept in `defaults`, differs)
// is kept and logged. Files of other kinds are never touched.
void GVInstallShippedFiles(const QString &source, const QString &destination, const QString &suffix,
                           ns::UserDefaults &defaults);
// Copies the resource `name` into the support folder when it is missing there; never overwrites.
// `what` names it in the log lines ("gradients").
bool GVInstallPresetOnce(const QString &name, const QString &what);
