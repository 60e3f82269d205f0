#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace cg {

// One ICC profile file installed on the desktop, read from its header.
struct InstalledProfile {
    QString path;                // absolute, plain (no escapes)
    QByteArray header;           // the first 128 bytes
    QString description;         // the profile's description text, empty when it has none
    uint32_t deviceClass = 0;    // header bytes 12...15 ('mntr', 'prtr', 'scnr', ...), big-endian read
    uint32_t dataColorSpace = 0; // header bytes 16...19 ('RGB ', 'GRAY', 'CMYK', ...)
};

// The folders that hold the desktop's ICC profiles, in the order they are searched:
// $XDG_DATA_HOME/icc, each of $XDG_DATA_DIRS with color/icc, ~/.color/icc and the colour daemon's
// profile store.
QStringList installedProfileFolders();
// Every profile file of those folders (and their subfolders), in folder order. Files above 16 MiB,
// without a valid ICC header or that do not open as a profile are skipped.
std::vector<InstalledProfile> installedProfiles();
// The header and description of one profile file; false when the file is missing, above 16 MiB or
// no profile.
bool readInstalledProfile(const QString &path, InstalledProfile *profile);
// A four-character signature ('RGB ') as the big-endian number of its characters.
constexpr uint32_t iccSignature(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}
// An RGB display profile with linear (gamma 1.0) curves, D50-adapted primaries of generic RGB and a
// D65 media white point, described "Linear RGB Profile" (ICC version 2.2).
QByteArray linearRGBProfileData();

} // namespace cg
