// Kelvara Desktop: companion program of the Kelvara II line monitor.

#include "shell/ui/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Kelvara II");
    app.setOrganizationName("Kelvara II");

    kv::Application program;
    if (!program.start())
        return 0;
    return app.exec();
}
