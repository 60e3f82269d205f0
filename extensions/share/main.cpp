// orvia-share [FILE | URI | -]...: hands images to the editor, as the desktop's "open with" and for
// programs that pipe a picture ("-" reads image data from standard input). The running editor opens
// them all in one request, else a new copy of the program orvia does. Exits with status 1 (after the
// line "The Orvia share menu couldn't find any images to hand off to Orvia") when nothing given is an
// image.

#include "ShareViewController.h"
#include "ns/TypeIdentifier.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    QList<OVShareAttachment> attachments;
    for (const QString &argument : application.arguments().mid(1)) {
        OVShareAttachment attachment;
        if (argument == QLatin1String("-")) {
            QFile input;
            if (input.open(stdin, QIODevice::ReadOnly)) attachment.data = input.readAll();
            attachment.types = {QStringLiteral("public.image"), QStringLiteral("public.data")};
        } else {
            attachment.fileURL = argument.contains(QLatin1String("://"))
                                     ? QUrl(argument)
                                     : QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
            attachment.types = {ns::TypeIdentifier::typeOfFileAtPath(attachment.fileURL.toLocalFile()),
                                QStringLiteral("public.file-url")};
        }
        attachments << attachment;
    }
    bool completed = false;
    bool finished = false;
    ShareViewController controller(attachments, [&](bool done, const ns::Error &) {
        completed = done;
        finished = true;
    });
    controller.loadView();
    QThreadPool::globalInstance()->waitForDone();
    return finished && completed ? 0 : 1;
}
