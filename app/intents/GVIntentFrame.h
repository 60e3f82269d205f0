#pragma once

#include "intents/KLIntentError.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class GVDocument;

// What every automation intent shares: its result, its failure lines, the opening of each file and
// the enumerations whose cases travel as their raw texts. Intents run on the main thread, one
// document after the other.

// The outcome of perform(): the files handed to the next action, or the error that stopped the run.
struct GVIntentResult {
    QStringList files;
    std::optional<KLIntentError> error;

    static GVIntentResult success(QStringList files) { return {std::move(files), std::nullopt}; }
    static GVIntentResult failure(const QString &message) { return {{}, KLIntentError::message(message)}; }
    bool succeeded() const { return !error.has_value(); }
};

// One line on standard output: how an intent reports a failure with one file and goes on.
void GVIntentWriteLine(const QString &line);
// Tests read the lines: the hook gets each line instead of standard output (none restores it).
void GVIntentSetLineWriter(std::function<void(const QString &line)> writer);

// The per-file frame: the files gathered from `images` (GVIntentFiles), and for each one a freshly
// pushed action context that autosaves images of other types on open, the file opened through the
// shared document controller and shown in its window (a file already open gives its document), the
// operation, and the context popped. A file that does not open costs the line "Error opening
// document: " and its reason; the run goes on.
void GVIntentOpenEachFile(const QStringList &images,
                          const std::function<void(GVDocument &document)> &operation);

// The document's own Save: the user may be asked first (layers written to a flat type); a failed
// write costs one line.
void GVIntentSaveDocument(GVDocument &document);

// The file names of paths joined as a list of the conjunction kind ("a, b and c"), as predictions
// show them.
QString GVIntentConjunctionList(const QStringList &paths);

// ---- Enumerations offered to the automation: each case, its raw value and what it shows ----
template <typename E> struct GVAppEnumCase {
    E value;
    const char *rawValue;
    const char *displayString;
};

template <typename E, size_t N> struct GVAppEnum {
    const char *typeDisplayName;
    std::array<GVAppEnumCase<E>, N> cases;

    // The raw value exactly, letter case included; any other text is no case.
    std::optional<E> fromRawValue(const QString &raw) const {
        for (const auto &c : cases)
            if (raw == QLatin1String(c.rawValue)) return c.value;
        return std::nullopt;
    }
    QString rawValue(E value) const {
        for (const auto &c : cases)
            if (c.value == value) return QString::fromLatin1(c.rawValue);
        return {};
    }
    QString displayString(E value) const {
        for (const auto &c : cases)
            if (c.value == value) return QString::fromUtf8(c.displayString);
        return {};
    }
    QStringList rawValues() const {
        QStringList all;
        for (const auto &c : cases)
            all << QString::fromLatin1(c.rawValue);
        return all;
    }
    // A value as a caller from outside gives it: an empty text is no value, a raw value its case,
    // anything else the error naming what is accepted.
    bool parseArgument(const QString &text, std::optional<E> *value, QString *error) const {
        *value = std::nullopt;
        if (text.isEmpty()) return true;
        *value = fromRawValue(text);
        if (*value) return true;
        if (error)
            *error =
                QStringLiteral("“%1” is not a %2 (one of %3).")
                    .arg(text, QString::fromUtf8(typeDisplayName), rawValues().join(QStringLiteral(", ")));
        return false;
    }
};
