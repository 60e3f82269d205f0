#pragma once

#include <QSizeF>
#include <QString>

// The text form of a size, "{w, h}", as preferences and files keep it: written and read in the C
// locale whatever the user's locale is.

// Whole numbers without decimals, others with up to twelve significant digits.
QString GVSizeString(QSizeF size);
// Lenient: the first two numbers of the text; missing numbers read as 0.
QSizeF GVSizeFromString(const QString &text);
// Strict: exactly "{number, number}" (spaces allowed); false for anything else.
bool GVReadSizeString(const QString &text, QSizeF *size);
