#pragma once

// The intents in the whole program: files written by the test, opened by the intents as the program
// opens them, and the lines the intents write instead of standard output.

#include "GVProgramTestSupport.h"
#include "intents/GVIntentFrame.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

class IntentTest : public ProgramTest {
protected:
    QTemporaryDir folder;
    QStringList lines;

    void SetUp() override {
        ProgramTest::SetUp();
        GVIntentSetLineWriter([this](const QString &line) { lines << line; });
    }
    void TearDown() override {
        GVIntentSetLineWriter({});
        ProgramTest::TearDown();
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    // A PNG of the size filled with the colour (transparent when invalid), with an optional rectangle
    // of a second colour.
    QString writePNG(const QString &name, QSize size, QColor fill, QRect inner = {}, QColor innerColor = {}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(fill.isValid() ? fill : QColor(0, 0, 0, 0));
        if (!inner.isNull()) {
            QPainter painter(&image);
            painter.fillRect(inner, innerColor);
        }
        const QString file = path(name);
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }
    // A file of these bytes (no picture, say).
    QString writeBytes(const QString &name, const QByteArray &bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    static std::shared_ptr<GVDocument> openDocument(const QString &file) {
        return GVDocumentController::gvshared().documentForPath(file);
    }
    static size_t openCount() { return GVDocumentController::gvshared().documents().size(); }
    static QSize savedSize(const QString &file) { return QImage(file).size(); }
    static QDateTime modified(const QString &file) { return QFileInfo(file).lastModified(); }
};
