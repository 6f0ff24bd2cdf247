// What the framework's registration reads of the module's resources.
#pragma once

#include "platform/mfc.h"

namespace platform::internal {

// The type library the module set; a null library id when it set none.
TypeLibraryResource ModuleTypeLibrary();

} // namespace platform::internal
