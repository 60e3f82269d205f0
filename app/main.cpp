// The Orvia program: makes every registration before any document opens, then starts Qt and opens the
// main window.
#include "GVStartup.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvia");
    QCoreApplication::setApplicationName("Orvia");
    GVRegisterAtStartup();
    QMainWindow window;
    window.setWindowTitle("Orvia");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
