/*
 * Both overloads ignore their arguments, so calls have no effect.
 */
#include "foundation/KLDeallocChecker.h"

void KLDeallocChecker::checkObject(const void *, double) {}

void KLDeallocChecker::checkObject(const void *, double, const QString &) {}
