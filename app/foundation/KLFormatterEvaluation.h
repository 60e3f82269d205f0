#pragma once

#include <QString>
#include <optional>

// The arithmetic that numeric fields accept in place of a number ("1024/2", "300+12"). Numbers are
// read in the C locale (decimal point) whatever the desktop's language. The grammar: decimal
// numbers (optionally with an exponent), the binary operators + - * / with * and / binding tighter
// and all four associating to the left, unary signs and parentheses. Division is real (7/2 is 3.5).

// The value of an arithmetic expression; nothing when the text does not parse or the result is not
// a finite number (a division by zero).
std::optional<double> KLEvaluateArithmetic(const QString &text);

// The number the text begins with, after leading white space (optional sign, decimals, exponent),
// as a single-precision value; 0 when the text does not begin with a number.
float KLLeadingNumber(const QString &text);

// True when the text contains any of "+-*/()".
bool KLPixelFormatterHasExpression(const QString &text);
// Evaluation for pixel and size fields: "°" and "%" are ignored; a text without operators, or one
// ending in an operator, an opening parenthesis or a point, gives its leading number; otherwise the
// expression's value, or the leading number when it does not parse.
double KLPixelFormatterEvaluate(const QString &text);
// True when the text is an expression to evaluate: its first operator character comes after its
// first character ("3*4"), or it begins with a parenthesis or a sign, is more than a signed number
// and parses as an expression ("(1+2)*3", "-(2)"). A signed number alone ("-5") is not one.
bool KLExpressionCanEvaluate(const QString &text);
// False while the text ends with an operator or an opening parenthesis (still being typed); else
// true (also for a closing parenthesis, which ends a finished expression).
bool KLExpressionShouldEvaluate(const QString &text);
// Evaluation for float fields: "°", "%" and trailing points are ignored; an expression that can and
// should be evaluated gives its value (its leading number when it does not parse); anything else
// gives its leading number.
double KLFormatterEvaluate(const QString &text);
