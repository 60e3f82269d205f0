#pragma once

#include <QList>
#include <QString>
#include <optional>

// The two script-API documents the server hands out as resources, and where they are read from: the
// folder "skills/orvia-javascript-api" of the editor's shipped resources. The files are read at every
// request and never kept, so a document replaced on disk is served in its new form.

struct GVAPIDoc {
    QString uri;
    QString name;
    QString title;
    QString description;
    QString file; // the file's name in the documents folder
};

// The two documents, the skill guide first.
const QList<GVAPIDoc> &GVAPIDocs();

// The folder that holds the documents: "skills/orvia-javascript-api" of the editor's shipped resources
// (ns::mainBundleResourcePath). `GVSetMCPDocumentsFolder` replaces it (an empty text restores
// the shipped one).
QString GVMCPDocumentsFolder();
void GVSetMCPDocumentsFolder(const QString &folder);

// The document's whole text, or nothing when the file is missing, unreadable or not UTF-8.
std::optional<QString> GVReadAPIDoc(const GVAPIDoc &doc);
// The reason given when `doc` cannot be read.
QString GVCouldNotReadAPIDoc(const GVAPIDoc &doc);
