#pragma once

#include <QString>
#include <memory>

class GVDocument;

// The comparisons and the regression run that scripts call on the application object
// (orvia.compare_to_tolerance_(…), orvia.runDocument_toFileName_tolerance_checkUndo_matchProfiles_(…)).
// Nothing in the menus reaches them. Verdicts are return values; explanations are log lines.
class GVApplicationDiagnostics {
public:
    // The comparison with the colour spaces to match and no message.
    static bool compare(const QString &pathA, const QString &to, int tolerance);
    // Nothing (a null text) when the files are equal; otherwise beeps, opens both files as documents
    // and the comparison window, and answers "Compare test fail: <message>". Colour spaces must match.
    static QString compareImageAtPath(const QString &pathA, const QString &toImageAtPath, int withTolerance);
    static QString compareImageAtPath(const QString &pathA, const QString &toImageAtPath);

    // The regression run: writes the document's flattened picture as PNG to the temporary folder and
    // compares it with the reference image (a bare name is taken next to the document's file, else in
    // its proposed save folder, else as given; a variant named for the system release, "shadow-MacOS26.png"
    // for "shadow.png", is preferred when it exists). With checkUndo it then undoes every step (at
    // most 500) and checks the picture against the document's state before the operation, redoes
    // them and checks the result again. Answers nothing when every check passed, else one line that
    // names the failure. Runs on the caller's thread (main thread: the document is the model's).
    static QString runDocument(const std::shared_ptr<GVDocument> &document, const QString &toFileName,
                               int tolerance, bool checkUndo, bool matchProfiles);

    // The suffix of reference files made on a system release ("MacOS26" for "26.0"), for a version
    // text; the running system's is systemSuffix().
    static QString systemSuffixForVersion(const QString &productVersion);
    static QString systemSuffix();
    // The number the next run's files carry (tests).
    static unsigned runCounter();
    static void resetRunCounterForTesting();
};
