// orvia-preview INPUT [OUTPUT]: the preview of a native file without the editor. With OUTPUT, writes
// the stored composite there (PNG or TIFF, as stored); a file that cannot be previewed prints
// "Error: " and the reason, writes nothing and exits with status 1. Without OUTPUT, shows the
// preview (or the picture of the reason) in a window.

#include "OVPreviewProvider.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSaveFile>
#include <QScrollArea>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv) {
    // Writing the preview to a file shows nothing, so it needs no display (a file manager's helper or
    // a script runs it without one).
    if (argc == 3 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() > 2) {
        std::fputs("usage: orvia-preview input [output]\n", stderr);
        return 1;
    }
    const QUrl input =
        arguments[0].contains(QLatin1String("://")) ? QUrl(arguments[0]) : QUrl::fromLocalFile(arguments[0]);
    OVPreviewReply reply;
    OVPreviewProvider().providePreviewForFileRequest(
        input, [&](const OVPreviewReply &r, const ns::Error &) { reply = r; });
    const QByteArray data = reply.dataCreationBlock ? reply.dataCreationBlock() : QByteArray();

    if (arguments.size() == 2) {
        if (!reply.errorText.isEmpty() || data.isEmpty()) {
            const QString reason = !reply.errorText.isEmpty()
                                       ? reply.errorText.section(QLatin1Char('\n'), 0, 1)
                                             .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                       : QStringLiteral("%1 holds no stored picture").arg(arguments[0]);
            std::fprintf(stderr, "Error: %s\n", qPrintable(reason));
            return 1;
        }
        QSaveFile file(arguments[1]);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            std::fprintf(stderr, "Error: could not write %s: %s\n", qPrintable(arguments[1]),
                         qPrintable(file.errorString()));
            return 1;
        }
        return 0;
    }

    QImage picture = QImage::fromData(data);
    auto *label = new QLabel;
    if (picture.isNull())
        label->setText(reply.errorText.isEmpty()
                           ? QStringLiteral("%1 holds no stored picture").arg(arguments[0])
                           : reply.errorText);
    else
        label->setPixmap(QPixmap::fromImage(picture.scaled(reply.contentSize.toSize())));
    QScrollArea window;
    window.setWidget(label);
    window.setWindowTitle(input.fileName());
    window.resize(label->sizeHint().boundedTo(QSize(1200, 900)) + QSize(4, 4));
    window.show();
    return application.exec();
}
