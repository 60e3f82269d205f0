// The layer actions the canvas forwards by name (C++ has no run-time forwarding of messages): the
// base layer answers those it implements and performs them through its own members.

#include "layers/GVLayer.h"

#include <functional>
#include <map>

namespace {

const std::map<QString, std::function<void(GVLayer &)>> &baseActions() {
    static const std::map<QString, std::function<void(GVLayer &)>> actions = {
        {QStringLiteral("flipHorizontal:"), [](GVLayer &l) { l.flipHorizontal(); }},
        {QStringLiteral("flipVertical:"), [](GVLayer &l) { l.flipVertical(); }},
        {QStringLiteral("rotateLeft:"), [](GVLayer &l) { l.rotateLeft(); }},
        {QStringLiteral("rotateRight:"), [](GVLayer &l) { l.rotateRight(); }},
        {QStringLiteral("copy:"), [](GVLayer &l) { l.copyAction(); }},
        {QStringLiteral("cut:"), [](GVLayer &l) { l.cut(); }},
        {QStringLiteral("delete:"), [](GVLayer &l) { l.deleteAction(); }},
        {QStringLiteral("selectAll:"), [](GVLayer &l) { l.selectAll(); }},
        {QStringLiteral("fillSelection:"), [](GVLayer &l) { l.fillSelection(); }},
        {QStringLiteral("trim:"), [](GVLayer &l) { l.trim(); }},
        {QStringLiteral("moveUp:"), [](GVLayer &l) { l.moveUp(); }},
        {QStringLiteral("moveDown:"), [](GVLayer &l) { l.moveDown(); }},
        {QStringLiteral("moveLeft:"), [](GVLayer &l) { l.moveLeft(); }},
        {QStringLiteral("moveRight:"), [](GVLayer &l) { l.moveRight(); }},
        {QStringLiteral("commandEnter:"), [](GVLayer &l) { l.commandEnter(); }},
    };
    return actions;
}

} // namespace

bool GVLayer::respondsToCanvasAction(const QString &action) {
    return baseActions().count(action) > 0;
}

void GVLayer::performCanvasAction(const QString &action) {
    auto it = baseActions().find(action);
    if (it != baseActions().end()) it->second(*this);
}
