// The Orvia program: starts Qt and opens the main window.
#include "svg/GVSVGPath.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvia");
    QCoreApplication::setApplicationName("Orvia");
    // The path model reaches SVG path data through the coder the SVG library installs.
    GVSVGRegisterPathData();
    QMainWindow window;
    window.setWindowTitle("Orvia");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
