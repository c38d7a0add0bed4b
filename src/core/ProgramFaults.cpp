#include "core/ProgramFaults.h"

#include "core/MenuNames.h"

namespace kv {

Q_LOGGING_CATEGORY(windowFaults, "kelvara.windows")

void MenuName::reportUnknown(QStringView name)
{
    qCCritical(windowFaults, "\"%s\" is not the name of a menu or entry of the main window.",
               qUtf8Printable(name.toString()));
}

} // namespace kv
