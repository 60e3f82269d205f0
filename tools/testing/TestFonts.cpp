/*
 * Builds paths into ORVIA_TEST_FONTS_DIR, fixed at compile time, and makes its faces win over
 * installed ones in two steps. Hiding writes a file and sets an environment variable, so it needs
 * no application object; registration goes through QFontDatabase and comes later.
 */
#include "TestFonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

QString orviaTestFontFile(const QString &name) {
    return QStringLiteral(ORVIA_TEST_FONTS_DIR "/") + name;
}

QStringList orviaTestFontFiles() {
    QStringList files;
    for (const QString &name : QDir(QStringLiteral(ORVIA_TEST_FONTS_DIR))
                                   .entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        files << orviaTestFontFile(name);
    return files;
}

void orviaRegisterTestFonts() {
    static bool registered = false;
    if (registered) return;
    // Set before the loop, so a file that fails to load gives one warning and is not tried again
    // by a later call.
    registered = true;
    for (const QString &file : orviaTestFontFiles())
        if (QFontDatabase::addApplicationFont(file) < 0)
            qWarning("could not register the test font %s", qPrintable(file));
}

void orviaHideMachineCopiesOfTestFonts(const QString &folder) {
    // The configuration in use: the one named by FONTCONFIG_FILE, or fontconfig's default (a relative
    // name is looked up in fontconfig's own configuration folder).
    QString base = qEnvironmentVariable("FONTCONFIG_FILE");
    if (base.isEmpty()) base = QStringLiteral("fonts.conf");
    const QString path = folder + QStringLiteral("/fonts.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("could not write %s", qPrintable(path));
        return;
    }
    // In fontconfig acceptfont overrides rejectfont, so the committed files stay although their
    // names match the DejaVu pattern too. Escaping keeps a path with "&" or "<" valid XML.
    const QString conf =
        QStringLiteral(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig>\n  <include ignore_missing=\"yes\">%1</include>\n  <selectfont>\n"
            "    <acceptfont><glob>%2/*</glob></acceptfont>\n"
            "    <rejectfont><glob>*/DejaVu*</glob></rejectfont>\n  </selectfont>\n</fontconfig>\n")
            .arg(base.toHtmlEscaped(), QStringLiteral(ORVIA_TEST_FONTS_DIR).toHtmlEscaped());
    file.write(conf.toUtf8());
    // Closing flushes the text to disk before the variable names the file.
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
}
