// The lock check that every editing operation asks first, the filter chain on the clipboard, the
// support description and the activation mark (the PSD conversion lives in GVLayer+PSD.cpp).

#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Pasteboard.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QMimeData>

namespace {

// Decides whether a layer may be edited, and carries its filter chain to and from the clipboard.
// Locks are inherited: a layer counts as locked through its own flag, through the layer it masks
// or through an enclosing group, and editing operations stop when the check answers true. The
// chain travels as an XML property list made by the installed coders, which is the only form read
// back, with a source-code text beside it for pasting elsewhere.
const QString layerStylesListType = QStringLiteral("orvia.layerStylesList");

// Numbers and texts as they read in source code; other values by their text form.
QString sourceValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case QMetaType::QString:
        return QStringLiteral("@\"%1\"").arg(value.toString());
    default:
        return value.toString();
    }
}

} // namespace

// A mask asks its host's isLocked, not just the host's flag, so a lock on a group around the host
// reaches the mask too. The walk over the groups reads each group's own flag, since it visits
// every ancestor itself.
bool GVLayer::isLocked() const {
    if (locked_) return true;
    if (isMask())
        if (auto host = hostLayer(); host && host->isLocked()) return true;
    for (auto group = parentGroup(); group; group = group->parentGroup())
        if (group->locked()) return true;
    return false;
}

// True means the caller must stop, false that it may go on. A suppressed call or the
// "suppressLockedWarning" preference still stops the edit, only without a message.
bool GVLayer::checkIfLockedAndStopIfUnlockDeclinedShouldSuppress(bool suppress) {
    if (!isLocked()) return false;
    if (suppress) return true;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("suppressLockedWarning"))) return true;

    std::shared_ptr<GVLayer> host = isMask() ? hostLayer() : nullptr;
    QString name = host ? host->layerName() : layerName_;
    QString title = KLLocalizedString("Layer Locked");
    QString text = KLLocalizedString("Sorry, but the layer “%@” is locked.");
    // The layer's own lock comes first. A mask that is not locked itself passes the unlocking on
    // to its host, and the message names the host in either case.
    std::shared_ptr<GVLayer> toUnlock = (host && !locked_) ? host : shared_from_this();
    if (!locked_) {
        // The outermost locked group is the one named and unlocked.
        for (auto group = parentGroup(); group; group = group->parentGroup()) {
            // There is no break on purpose of the result: each locked group further out overwrites
            // the one before. With locked group A inside locked group B, B is named and unlocked.
            if (!group->locked()) continue;
            name = group->layerName();
            title = KLLocalizedString("Group Layer Locked");
            text = KLLocalizedString("Sorry, but the parent group layer “%@” is locked.");
            toUnlock = group;
        }
    }
    const QString message = QString(text).replace(QStringLiteral("%@"), name);
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get()))
        services->showNotificationWithString(message, 4);
    if (defaults.boolForKey(QStringLiteral("showModalLockedNotifications"))) {
        const int answer =
            GVRunAlertPanel(title, message, KLLocalizedString("OK"), KLLocalizedString("Unlock"));
        // Only the answer 0 removes the lock and lets the edit proceed. Without the modal
        // preference the user just sees the notification and the edit stops.
        if (answer == 0) {
            toUnlock->setLocked(false);
            return false;
        }
    }
    return true;
}

// Nothing is put on the pasteboard until the property list has been encoded, so a false answer
// leaves it as it was.
bool GVLayer::copyLayerStyleToPasteboard(QMimeData *pasteboard) {
    if (!pasteboard || styleChain_.empty()) return false;
    const auto &coders = installedFilterChainCoders();
    if (!coders.parameterListFromFilterChain) return false;
    ns::Error error;
    const QByteArray data = ns::PropertyList::dataWithPropertyList(
        coders.parameterListFromFilterChain(styleChain_), ns::PropertyList::Format::XML, &error);
    if (data.isEmpty()) {
        GVLog(QStringLiteral("Could not create styleChainData: %1").arg(error.description()));
        return false;
    }
    pasteboard->setData(layerStylesListType, data);
    QString code;
    for (const auto &filter : styleChain_) {
        if (!filter) continue;
        code += QStringLiteral("f = [CIFilter filterWithName:@\"%1\"];\n").arg(filter->name());
        // Each input becomes one line. A radius of 2.5 gives [f setValue:@(2.5)
        // forKey:@"inputRadius"]; and a true flag gives @(YES).
        for (const QString &key : filter->inputKeys())
            code += QStringLiteral("[f setValue:@(%1) forKey:@\"%2\"];\n")
                        .arg(sourceValue(filter->valueForKey(key)), key);
    }
    pasteboard->setText(code);
    return true;
}

void GVLayer::copyLayerStyle() {
    QMimeData data;
    // The data is gathered apart and handed over only on success, so copying from a layer without
    // filters keeps the present clipboard contents.
    if (copyLayerStyleToPasteboard(&data)) ns::Pasteboard::generalPasteboard().setMimeData(&data);
}

// The pasted chain replaces the layer's whole chain and is not appended to it. Data of another
// format, or a property list that is not a list, is refused before the layer is touched.
bool GVLayer::readLayerStyleFromPasteboard(const QMimeData *pasteboard) {
    if (!pasteboard || !pasteboard->hasFormat(layerStylesListType)) return false;
    const QVariant list = ns::PropertyList::propertyListWithData(pasteboard->data(layerStylesListType));
    const auto &coders = installedFilterChainCoders();
    if (list.typeId() != QMetaType::QVariantList || !coders.filterChainFromParameterList) return false;
    setStyleChain(coders.filterChainFromParameterList(list.toList()));
    setShowStyleChain(true);
    return true;
}

QString GVLayer::descriptionForSupportWithIndent(int indent) const {
    // Two spaces for each level: an indent of 3 gives 6. The filter lines use the same pad, so
    // they line up under their layer.
    const QString pad(indent * 2, QLatin1Char(' '));
    const QRectF f = frame();
    QString text =
        QStringLiteral("%1<%2:0x%3 %4 visible: %5>")
            .arg(pad, className(), QString::number(quintptr(this), 16),
                 QStringLiteral("{{%1, %2}, {%3, %4}}").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()),
                 QString::number(visible_ ? 1 : 0));
    for (const auto &filter : styleChain_)
        if (filter)
            text += QStringLiteral("\n%1 - %2, enabled: %3")
                        .arg(pad, filter->name(), QString::number(filter->isEnabled() ? 1 : 0));
    return text;
}

// Activation by any other kind of event stores 0, which also wipes the number of an earlier click.
void GVLayer::activate(qint64 currentEventNumber, int currentEventType) {
    // Only the click that made the layer active is remembered (left mouse-down 1, mouse-up 2).
    activateEventNumber_ = (currentEventType == 1 || currentEventType == 2) ? currentEventNumber : 0;
    active_ = true;
}
