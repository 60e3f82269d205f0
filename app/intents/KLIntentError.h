#pragma once

#include <QString>

// What stops an automation intent as a whole. The automation shows `localizedText()`: for a message
// "Error: " followed by it, for the general case "My general error". Every failure the intents report
// is a message.
class KLIntentError {
public:
    enum class Case { message, general };

    static KLIntentError message(const QString &text) { return KLIntentError(Case::message, text); }
    static KLIntentError general() { return KLIntentError(Case::general, {}); }

    Case errorCase() const { return case_; }
    // The message of the message case; empty for the general case.
    const QString &messageText() const { return message_; }
    QString localizedText() const;

    bool operator==(const KLIntentError &other) const = default;

private:
    KLIntentError(Case c, QString text) : case_(c), message_(std::move(text)) {}
    Case case_;
    QString message_;
};
