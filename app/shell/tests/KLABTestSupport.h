#pragma once

#include "shell/KLABController.h"

#include <QStringList>

// The titles of command-bar entries in their order, for comparing search results.
inline QStringList titlesOf(const QList<KLABActionEntryPtr> &entries) {
    QStringList titles;
    for (const KLABActionEntryPtr &entry : entries)
        titles << entry->title();
    return titles;
}
