/*
 * Holds the one process-wide set of window hooks, and the two questions that fall back to a
 * built-in answer, Qt's beep or the current keyboard layout, when their hook is empty.
 */
#include "window/GVWindowServices.h"

#include "foundation/KLSystemInformation.h"

#include <QApplication>

GVWindowServices &GVWindowServices::shared() {
    static GVWindowServices services;
    return services;
}

void GVWindowServices::reset() {
    *this = GVWindowServices();
}

void GVWindowServices::systemBeep() const {
    if (beep)
        beep();
    else
        QApplication::beep();
}

bool GVWindowServices::optionProblems() const {
    return keyboardLayoutHasOptionProblems ? keyboardLayoutHasOptionProblems()
                                           : GVCurrentKeyboardLayoutMightHaveOptionProblems();
}
