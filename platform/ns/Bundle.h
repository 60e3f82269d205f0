#pragma once

#include <QString>

namespace ns {

// The folder of the program's shipped resources (scripts, presets, images, the script-API documents),
// as the main bundle's resource path answers it: $ORVIA_RESOURCES when set; else "share/orvia" beside
// the program's folder when the program is installed (recognised by the presets it holds); else the
// checkout's resources folder, for a build that is not installed. The editor and the command-line tool
// ask the same function; it answers before the application object exists too.
QString mainBundleResourcePath();

} // namespace ns
