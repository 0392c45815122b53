#include "app/VukaApp.h"

#include <QApplication>

int RunVukaApp(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
