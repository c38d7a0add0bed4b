#include "core/ui/ProgramHost.h"

#include <QDialog>

namespace kv {

int ProgramHost::defaultExec(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace kv
