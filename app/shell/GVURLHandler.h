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
