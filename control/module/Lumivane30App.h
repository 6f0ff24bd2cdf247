// The library's module object. Its start-up makes the forced registrations of the trailer
// kinds, the image loaders and the geometry types, and selects the standard geographic system
// in the process-wide coordinate system.
#pragma once

#include "platform/mfc.h"

class CLumivane30App : public COleControlModule {
public:
    CLumivane30App();

    BOOL InitInstance() override;
    int ExitInstance() override;
};

// The one module object.
CLumivane30App& TheLumivane30App();
