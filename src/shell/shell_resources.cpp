#include "shell/shell_resources.h"

#include <QtGlobal>

// The resources live in a static library, so they are registered by hand;
// Q_INIT_RESOURCE must be used outside any namespace.
static void registerShellResources() { Q_INIT_RESOURCE(shell); }

namespace fnw::shell {

void initShellResources() { registerShellResources(); }

}  // namespace fnw::shell
