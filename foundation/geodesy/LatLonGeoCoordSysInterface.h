// The geographic provider: every code names latitude and longitude in radians (type 1000000),
// every description gives code 1, and locations convert unchanged. The process-wide instance
// answers the free functions below.
#pragma once

#include "foundation/geodesy/GeoCoordSysInterface.h"

// Declares no fields of its own and overrides each operation it lists with a fixed answer, so one
// shared instance can serve every caller.
class LatLonGeoCoordSysInterface : public GeoCoordSysInterface {
public:
    ReturnStatusPoolPtr ConvertLocation(int sourceCode, const Location& source, int targetCode,
                                        Location& target) override;
    ReturnStatusPoolPtr GetSystemType(int code, int& type) override;
    // The four reserved operations report not-supported whatever their arguments.
    ReturnStatusPoolPtr ReservedOperation1(int argument1) override;
    ReturnStatusPoolPtr ReservedOperation2(int argument1, int argument2) override;
    ReturnStatusPoolPtr ReservedOperation3(int argument1, int argument2, int argument3) override;
    ReturnStatusPoolPtr ReservedOperation4(int argument1, int argument2, int argument3,
                                           int argument4) override;
    ReturnStatusPoolPtr GetCoordSysCode(int parameter1, int parameter2, int parameter3,
                                        int parameter4, int& code) override;
    ReturnStatusPoolPtr GetCoordSysCodeFromNames(const std::wstring& systemName,
                                                 const std::wstring& subSystemName,
                                                 const std::wstring& datumName,
                                                 const std::wstring& unitsName, int& code) override;
    // Fails with not-supported and writes none of the four strings.
    ReturnStatusPoolPtr GetCoordSysNames(int code, std::wstring& systemName,
                                         std::wstring& subSystemName, std::wstring& datumName,
                                         std::wstring& unitsName) override;
    // All four outputs are filled from the same constants for any code.
    ReturnStatusPoolPtr GetCoordSysParameters(int code, int& parameter1, int& parameter2,
                                              int& parameter3, int& parameter4) override;
    // Both reserved queries answer true for every argument.
    bool ReservedQuery1(int argument) override;
    bool ReservedQuery2(int argument) override;
};

// The process-wide geographic provider, built on first use.
LatLonGeoCoordSysInterface& DefaultCoordSysInterface();

// Free functions over the process-wide provider.
ReturnStatusPoolPtr GetCoordSysType(int code, int& type);
// The integer and name overloads differ only in their inputs; neither input changes the code
// produced.
ReturnStatusPoolPtr GetCoordSysCode(int parameter1, int parameter2, int parameter3, int parameter4,
                                    int& code);
ReturnStatusPoolPtr GetCoordSysCode(const std::wstring& systemName,
                                    const std::wstring& subSystemName,
                                    const std::wstring& datumName, const std::wstring& unitsName,
                                    int& code);
// Neither code is checked, so an unknown code still succeeds and yields an unchanged location.
ReturnStatusPoolPtr ConvertCoordSysLocation(int sourceCode, const Location& source, int targetCode,
                                            Location& target);
