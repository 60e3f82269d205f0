/*
 * Answers the program's own URLs: one scheme changes a preference after asking, the other starts
 * an update check. GVHandleOpenURL picks the path by prefix without regard to case. The preference
 * path takes the URL apart, tests the key against the outside-preference rule, asks the user and
 * then reports what the rule made of the value. The update path asks about the channel, stores the
 * answer and hands over to the check proper, whose result comes back later through a callback.
 */
#include "shell/GVURLHandler.h"

#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "shell/GVFeedChecker.h"
#include "shell/GVShellInfo.h"

#include "shell/GVPreferenceRule.h"
#include <QCoreApplication>

void GVHandleOpenURL(const QString &url, ns::UserDefaults &defaults) {
    QString text = url;
    text.replace("action://", "action:", Qt::CaseInsensitive);
    const QString lower = text.toLower();
    // The longer "updatebeta" has to be tested before "update", which is a prefix of it and would
    // send beta links to the release channel.
    if (lower.startsWith("x-orvia:"))
        GVHandleXOrviaRegWhatever(url, defaults);
    else if (lower.startsWith("x-orvia-action:updatebeta"))
        GVCheckForUpdates(defaults, true);
    else if (lower.startsWith("x-orvia-action:update"))
        GVCheckForUpdates(defaults, false);
}

void GVHandleXOrviaRegWhatever(const QString &url, ns::UserDefaults &defaults) {
    QString rest = url.mid(8);
    while (rest.startsWith('/'))
        rest.remove(0, 1);
    const int question = rest.indexOf('?');
    if (question < 0) {
        GVLog("improper x-orvia url");
        return;
    }
    // Unlike the scheme, this word must match in case.
    if (rest.left(question) != "default") {
        GVLog(QStringLiteral("I don't know how to handle the URL %1").arg(url));
        return;
    }
    const QVariantMap pairs = KLBreakupURI(rest);
    const QString key = pairs.value("k").toString();
    if (key.isEmpty()) return;
    // Without "v" this is an invalid QVariant, which differs from an empty text and stands for
    // removing the preference.
    const QVariant value = pairs.value("v");
    // Tested before the question, so the user is not asked to confirm a change that would then be
    // refused.
    if (!GVPreferenceMayBeSetFromOutside(key)) {
        GVApplyExternalPreference(defaults, key, value); // logs the refusal
        GVRunAlertPanel("Preference Not Changed",
                        QStringLiteral("The “%1” preference cannot be changed from a link.").arg(key), "OK");
        return;
    }
    // Any answer but 1, the first button, leaves the preference alone. Both texts go into one arg
    // call, which fills the places in a single pass, so a "%2" inside the key is not taken for a
    // place.
    if (GVRunAlertPanel(
            "Change Preference?",
            QStringLiteral("Change the value for the preference “%1” to '%2'?").arg(key, value.toString()),
            "OK", "Cancel") != 1)
        return;
    switch (GVApplyExternalPreference(defaults, key, value)) {
    case GVExternalPreferenceResult::Stored:
        GVRunAlertPanel(
            "Preference Change",
            QStringLiteral("The “%1” preference is now set to “%2”. You may need to quit and re-launch "
                           "Orvia for this change to take effect.")
                .arg(key, value.toString()),
            "OK");
        break;
    case GVExternalPreferenceResult::Removed:
        GVRunAlertPanel(
            "Preference Change",
            QStringLiteral("The “%1” preference was removed. You may need to quit and re-launch Orvia for "
                           "this change to take effect.")
                .arg(key),
            "OK");
        break;
    // The key passed the rule earlier, but the value is judged only when it is applied, so a
    // refusal can still come after the user's OK.
    default:
        GVRunAlertPanel(
            "Preference Not Changed",
            QStringLiteral("“%1” is not a valid value for the “%2” preference.").arg(value.toString(), key),
            "OK");
        break;
    }
}

void GVCheckForUpdates(ns::UserDefaults &defaults, bool beta) {
    const QString feed = GVUpdateFeedURLString();
    if (feed.isEmpty()) {
        GVRunAlertPanel("Updates", "Orvia is updated together with the system's packages.", "OK");
        return;
    }
    if (GVRunAlertPanel("Switch Update Channel?",
                        beta ? QStringLiteral("Check the beta channel for newer versions of Orvia?")
                             : QStringLiteral("Check the release channel for newer versions of Orvia?"),
                        "OK", "Cancel") != 1)
        return;
    // Stored only after OK, so Cancel keeps the former channel.
    defaults.setBool(beta, "updateChannelBeta");
    GVStartUpdateCheck(defaults);
}

void GVStartUpdateCheck(ns::UserDefaults &defaults) {
    // The preference comes first; the general address serves when it is empty.
    QString feed = defaults.stringForKey("updateFeedURL");
    if (feed.isEmpty()) feed = GVUpdateFeedURLString();
    // The callback captures nothing, so it does not depend on `defaults` still existing when the
    // reply arrives.
    GVFeedChecker::checkFeed(feed, QCoreApplication::instance(), [](const GVFeedChecker::Newest &newest) {
        if (!newest.found) {
            GVRunAlertPanel("Updates", "The update feed could not be read.", "OK");
        } else if (newest.version > GVBuildNumber()) {
            // Reached only by a strictly higher number: with build 120 running, a feed offering
            // 120 counts as up to date.
            GVRunAlertPanel("A newer version of Orvia is available.",
                            QStringLiteral("Version %1 (%2) is available from your system's packages.")
                                .arg(newest.shortVersion)
                                .arg(newest.version),
                            "OK");
        } else {
            GVRunAlertPanel("Orvia is up to date.", "There is no newer version.", "OK");
        }
    });
}
