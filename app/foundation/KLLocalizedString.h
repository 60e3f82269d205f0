#pragma once

#include <QString>

// A text of the user interface through the application's string table (the context "Orvia"); the
// text itself when there is no translation.
QString KLLocalizedString(const char *text);
QString KLLocalizedString(const QString &text);
