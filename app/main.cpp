// The Orvia program: starts Qt and opens the main window.
#include "foundation/KLValueTransformers.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvia");
    QCoreApplication::setApplicationName("Orvia");
    // Bindings find their value transformers by name.
    KLRegisterValueTransformers();
    QMainWindow window;
    window.setWindowTitle("Orvia");
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
