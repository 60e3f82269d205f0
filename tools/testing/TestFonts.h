#pragma once

// The font files the tests use, committed in tools/testing/fonts (DejaVu Sans Book, Bold, Oblique and
// Bold Oblique, DejaVu Serif Book), so that no test depends on the fonts this machine has installed.
// The shared test main registers them with Qt's font database before the tests run: a family asked for
// by name ("DejaVu Sans") resolves to these files even where fontconfig knows no font at all.

#include <QString>
#include <QStringList>

// The absolute path of the committed font file of that name, e.g. "DejaVuSans-Bold.ttf".
QString orviaTestFontFile(const QString &name);

// Every committed font file.
QStringList orviaTestFontFiles();

// Points fontconfig (FONTCONFIG_FILE) at a configuration written into `folder` that reads the one in
// use and rejects every other file of a DejaVu face, so that a family or PostScript name the tests ask
// for resolves to the committed file even where the machine has DejaVu fonts of its own (perhaps of
// another version). Must run before fontconfig is first used.
void orviaHideMachineCopiesOfTestFonts(const QString &folder);

// Adds the committed files to Qt's font database (and through it to fontconfig's application fonts).
// Needs the QGuiApplication; registering again does nothing.
void orviaRegisterTestFonts();
