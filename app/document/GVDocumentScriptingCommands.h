#pragma once

#include <QString>
#include <vector>

class GVDocument;
namespace ae {
class ScriptCommand;
}

// The commands other programs send to a document (GVDocument+Scripting.cpp), by the terms of the
// scripting dictionary. The application resolves the target document ("subj") and binds each
// handler; a command that reads or writes a file the sender names says so, and the application
// asks its permission question before such a command runs. Main thread.
struct GVDocumentScriptCommand {
    const char *term;
    void (*handler)(GVDocument &document, ae::ScriptCommand &command);
    // Whether this command, with these arguments, reads or writes a file the sender names.
    bool (*namesFiles)(const ae::ScriptCommand &command) = nullptr;
};
const std::vector<GVDocumentScriptCommand> &GVDocumentScriptCommands();
