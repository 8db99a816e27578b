#pragma once

namespace fnw::shell {

// Makes the help pages and the icon reachable under ":/".
void initShellResources();

}  // namespace fnw::shell
