#pragma once

#include <QtPlugin>

class GVPluginManager;

// A plug-in as the manager talks to it. It registers its menu commands, readers, writers, tools and
// processors with the manager in willRegister, and is told in didRegister that loading went through.
// A plug-in that cannot finish throws from either; what it registered before that stays registered.
// Main thread.
class GVPlugin {
public:
    virtual ~GVPlugin() = default;
    virtual void willRegister(GVPluginManager &manager) = 0;
    virtual void didRegister() = 0;
};

// The principal class of a native plug-in: the root object of the shared library (a Qt plug-in whose
// interface is GVPluginPrincipal_iid). Its plugin() hands out the plug-in, owned by the principal,
// which the loader keeps for the process's life; null when the plug-in could not be made.
class GVPluginPrincipal {
public:
    virtual ~GVPluginPrincipal() = default;
    virtual GVPlugin *plugin() = 0;
};

#define GVPluginPrincipal_iid "com.kestrelloom.Orvia.PluginPrincipal/1"
Q_DECLARE_INTERFACE(GVPluginPrincipal, GVPluginPrincipal_iid)
