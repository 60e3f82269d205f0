// The Orvia program: starts Qt and opens the main window.
#include "psd/KLPSDRegistration.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvia");
    QCoreApplication::setApplicationName("Orvia");
    // Registrations, before any document opens.
    KLPSDRegister();
    QMainWindow window;
    window.setWindowTitle("Orvia");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
