/*
 * Builds the shown text: message "x" reads "Error: x".
 */
#include "intents/KLIntentError.h"

QString KLIntentError::localizedText() const {
    if (case_ == Case::general) return QStringLiteral("My general error");
    return QStringLiteral("Error: ") + message_;
}
