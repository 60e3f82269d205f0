// A native plug-in as a person would build one against the program's headers: a Qt plug-in whose
// principal object hands out a plug-in that adds one Filter command. It calls nothing of the program
// but the manager's virtual functions.

#include "plugins/GVPlugin.h"
#include "plugins/GVPluginManager.h"

#include <QObject>

namespace {

class PassThroughPlugin : public GVPlugin {
public:
    void willRegister(GVPluginManager &manager) override {
        auto invoker = std::make_shared<GVPluginInvoker>();
        invoker->target = QStringLiteral("GVTestPlugin");
        invoker->action = QStringLiteral("passThrough:userObject:");
        // Image mode: the image comes back as it went in, so the layer keeps its pixels.
        invoker->imageCall = [](const ci::CIImagePtr &image, const QVariant &) { return image; };
        manager.addFilterMenuTitle(QStringLiteral("Pass Through"), QStringLiteral("Test Plug-in"), invoker,
                                   QStringLiteral("j"), 0x100000 | 0x80000,
                                   QStringLiteral("from the plug-in"));
    }
    void didRegister() override {}
};

} // namespace

class GVTestPluginPrincipal : public QObject, public GVPluginPrincipal {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GVPluginPrincipal_iid FILE "Info.json")
    Q_INTERFACES(GVPluginPrincipal)
public:
    GVPlugin *plugin() override { return &plugin_; }

private:
    PassThroughPlugin plugin_;
};

#include "GVTestPlugin.moc"
