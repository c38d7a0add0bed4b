// Owns the X clipboard with the text it is given, as another program that
// copied it would, until its standard input closes; then it ends, and the
// clipboard has no owner again. It says "owned" once the clipboard is its own.
//
//   kelvara-clipboard-owner TEXT

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: kelvara-clipboard-owner TEXT\n", stderr);
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(arguments[1], QClipboard::Clipboard);
    if (!clipboard->ownsClipboard()) {
        std::fputs("kelvara-clipboard-owner: the clipboard could not be taken\n", stderr);
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    std::fputs("owned\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
