#pragma once

#include <QString>

// A debugging aid that once checked that objects went away in time; it accepts its arguments and
// does nothing.
class KLDeallocChecker {
public:
    KLDeallocChecker() = delete;
    static void checkObject(const void *object, double inSeconds);
    static void checkObject(const void *object, double inSeconds, const QString &description);
};
