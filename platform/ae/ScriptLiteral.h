#pragma once

#include <QString>

// Script text built from outside values: every value enters a script only as a literal of the
// script's language, so that no value can change what the script does.
namespace ae {

// A JavaScript string literal that evaluates to `text`, whatever it holds: a JSON string, with the
// line and paragraph separators and lone surrogates escaped as well, so that the literal reads the same
// in every engine and keeps every character of the text.
QString javaScriptStringLiteral(const QString &text);

} // namespace ae
