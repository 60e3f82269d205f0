// The layer actions the canvas forwards by name (C++ has no run-time forwarding of messages): the
// base layer answers those it implements and performs them through its own members.

#include "layers/GVLayer.h"

#include <functional>
#include <map>

namespace {

// Answers canvas actions by name from two tables, both built on first use. The fixed one here
// calls the layer's own members. The other is shared by every layer and filled through
// registerCanvasAction. The fixed table is searched first, when asking and when performing, so
// registering a name it already holds, such as "copy:", changes nothing for that name.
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

// An empty applies means the action suits every layer. perform is never empty here, because
// registerCanvasAction erases the entry instead of storing one.
struct RegisteredAction {
    std::function<bool(const GVLayer &)> applies;
    GVLayer::CanvasAction perform;
};

std::map<QString, RegisteredAction> &registeredActions() {
    static std::map<QString, RegisteredAction> actions;
    return actions;
}

} // namespace

void GVLayer::registerCanvasAction(const QString &action, std::function<bool(const GVLayer &)> applies,
                                   CanvasAction perform) {
    // A second registration under the same name replaces the first, and an empty perform takes the
    // name out again.
    if (perform)
        registeredActions()[action] = {std::move(applies), std::move(perform)};
    else
        registeredActions().erase(action);
}

bool GVLayer::respondsToCanvasAction(const QString &action) {
    if (baseActions().count(action) > 0) return true;
    const auto it = registeredActions().find(action);
    return it != registeredActions().end() && (!it->second.applies || it->second.applies(*this));
}

void GVLayer::performCanvasAction(const QString &action) {
    auto it = baseActions().find(action);
    if (it != baseActions().end()) {
        it->second(*this);
        return;
    }
    const auto registered = registeredActions().find(action);
    // The condition is asked again here, so a caller that skipped respondsToCanvasAction cannot
    // run an action on a layer it does not suit. An unknown name does nothing.
    if (registered != registeredActions().end() && respondsToCanvasAction(action))
        registered->second.perform(*this);
}
