#pragma once

#include <QString>
#include <QStringList>

// The files an intent works on, from the list the automation gave: each named file as it is, and in
// place of each named folder the image files found in it and below it. An empty path stands for a
// file without a location. Never fails; the caller's thread (the intents call them on the main one).
struct GVIntentFiles {
    // In the given order, nothing sorted or removed: a file named twice is listed twice. Paths where
    // nothing exists (a dangling link included) and empty paths are dropped silently; a file named
    // directly is not tested for its type.
    static QStringList gatherFilesAndFolders(const QStringList &filesAndFolders);
    // The folder's images in listing order (hidden entries included), each subfolder's images in its
    // place, depth first; links are resolved and an image is judged by the type of its entry as listed.
    // A folder reached again through a link while it is being walked is not entered twice, so a link
    // back up the tree ends. A folder that cannot be listed gives nothing.
    static QStringList gatherFilesInFolder(const QString &folder);
};
