// Kelvara Desktop: companion program of the Kelvara II line monitor.

#include "core/ProcessSignals.h"
#include "shell/ui/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread exists: a write past a file-size limit fails (EFBIG)
    // and is said like any other write error.
    kv::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    app.setApplicationName("Kelvara II");
    app.setOrganizationName("Kelvara II");

    kv::EndingSignals ending;
    int code = 0;
    {
        kv::Application program;
        QObject::connect(&ending, &kv::EndingSignals::received, &program, [&program] { program.endInOrder(); });
        // A signal taken during the start-up steps has ended their loops
        // already: the program goes on to its end.
        if (program.start() && !program.ending())
            code = app.exec();
    }
    // Told to end by a signal: ended by it, now that everything is in order.
    ending.endAsReceived();
    return code;
}
