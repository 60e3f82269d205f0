#pragma once

#include "ns/ObjectRuntime.h"

#include <QString>
#include <QVariantList>
#include <functional>

// The registrations of the script bridge: the classes, methods, C functions and structures that
// scripts of this program may reach. Only what is registered exists for a script; no class that
// reads or writes files, starts processes or opens connections is registered beyond the named
// methods (writeToFile:, dataOfType:, open:, fileExistsAtPath:) and the module files of require.

// The bridge's own classes (bridged values, runtimes, pointers, dispatch, the symbol manager). Made
// by every runtime's creation; idempotent.
void KJSRegisterBridgeClasses();
// Everything: the bridge's own classes and the platform classes of scripts. app/main.cpp and the
// tests' setup call it at start; idempotent.
void KJSRegisterScriptClasses();

// What the application conveniences of scripts reach in the application: installed by app/main.cpp
// (the document controller lives above this folder). Unset services answer nothing.
struct KJSApplicationServices {
    // Opens and displays the document of the file; nil with an error text on failure.
    std::function<ns::Id(const QString &path, QString *error)> openDocument;
    // The open documents, front to back.
    std::function<QVariantList()> orderedDocuments;
    std::function<QString(const ns::Id &document)> documentFilePath;
    // The document's data of the type name; empty on failure.
    std::function<QByteArray(const ns::Id &document, const QString &type)> dataOfType;
    // Brings the application to the front.
    std::function<void()> activate;
};
void KJSSetApplicationServices(KJSApplicationServices services);
