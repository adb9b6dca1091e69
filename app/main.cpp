// Lernwick: starts the application.
#include "LWWebSchemes.h"

#include <QApplication>

int main(int argc, char** argv)
{
    LWRegisterWebSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return app.exec();
}
