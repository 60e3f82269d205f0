#pragma once

#include "DKBundleAction.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

// The ten workflow actions by name: the bundle's name ("FormatSwitch") or the class's
// ("DKAChangeType"), in any case of letters.
std::unique_ptr<DKBundleAction> DKMakeAction(const QString &name, const QVariantMap &definition = {},
                                             bool fromArchive = false);
// The bundles' names, in a fixed order.
QStringList DKActionNames();
