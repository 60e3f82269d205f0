#pragma once

// Gives the short-lived document for files that are not images what the application supplies: the
// user's brushes folder and the script runner of the application's commands. Called once at start-up.
void GVInstallMiscDocumentServices();
