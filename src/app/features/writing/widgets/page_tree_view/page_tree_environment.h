#pragma once

#include "app/features/writing/widgets/page_tree_view/page_tree_context.h"

// The environment of the running application: the signed-in profile, the cached online
// flag and the marathon in progress.
PageTreeEnvironment applicationPageTreeEnvironment();
