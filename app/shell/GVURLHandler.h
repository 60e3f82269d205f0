#pragma once

#include <QString>

namespace ns {
class UserDefaults;
}

// The URLs Orvia answers: "x-orvia:default?k=key&v=value" asks to change (or, without "v", remove) a
// preference, through the outside-preference rule; "x-orvia-action:update" and
// "x-orvia-action:updatebeta" (also with "//") check for a newer version. Other URLs are dropped.
// Main thread; the alerts are modal.
void GVHandleOpenURL(const QString &url, ns::UserDefaults &defaults);
void GVHandleXOrviaRegWhatever(const QString &url, ns::UserDefaults &defaults);
// The update check: with no feed address, says that updates come with the system's packages.
void GVCheckForUpdates(ns::UserDefaults &defaults, bool beta);
// The update check proper, without asking: reads the feed of "updateFeedURL" and tells whether a
// newer version is available (or that the feed could not be read).
void GVStartUpdateCheck(ns::UserDefaults &defaults);
