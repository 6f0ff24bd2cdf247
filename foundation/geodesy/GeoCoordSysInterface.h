// A provider of coordinate systems: what kind of system a code names, the code of a system
// described by parameters or names, and conversion of locations between systems.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "foundation/geometry/XYPair.h"

#include <string>

// The system type of geographic latitude and longitude in radians.
inline constexpr int LatLonSystemType = 1000000;

// The four parameters that describe the standard geographic system.
struct CoordSysParameters {
    int parameter1;
    int parameter2;
    int parameter3;
    int parameter4;
};
inline constexpr CoordSysParameters LatLonCoordSysParameters = {1000000, 100000, 10400, 816};

// The code and text of an operation that a provider does not offer; it has no message table.
inline constexpr std::int32_t NotSupportedCode = 9000;
inline constexpr const wchar_t* NotSupportedText = L"Not Supported";

class GeoCoordSysInterface {
public:
    virtual ~GeoCoordSysInterface();

    virtual ReturnStatusPoolPtr ConvertLocation(int sourceCode, const Location& source,
                                                int targetCode, Location& target) = 0;
    virtual ReturnStatusPoolPtr GetSystemType(int code, int& type) = 0;
    virtual ReturnStatusPoolPtr ReservedOperation1(int argument1) = 0;
    virtual ReturnStatusPoolPtr ReservedOperation2(int argument1, int argument2) = 0;
    virtual ReturnStatusPoolPtr ReservedOperation3(int argument1, int argument2, int argument3) = 0;
    virtual ReturnStatusPoolPtr ReservedOperation4(int argument1, int argument2, int argument3,
                                                   int argument4) = 0;
    virtual ReturnStatusPoolPtr GetCoordSysCode(int parameter1, int parameter2, int parameter3,
                                                int parameter4, int& code) = 0;
    virtual ReturnStatusPoolPtr GetCoordSysCodeFromNames(const std::wstring& systemName,
                                                         const std::wstring& subSystemName,
                                                         const std::wstring& datumName,
                                                         const std::wstring& unitsName,
                                                         int& code) = 0;
    virtual ReturnStatusPoolPtr GetCoordSysNames(int code, std::wstring& systemName,
                                                 std::wstring& subSystemName,
                                                 std::wstring& datumName,
                                                 std::wstring& unitsName) = 0;
    virtual ReturnStatusPoolPtr GetCoordSysParameters(int code, int& parameter1, int& parameter2,
                                                      int& parameter3, int& parameter4) = 0;
    virtual bool ReservedQuery1(int argument) = 0;
    virtual bool ReservedQuery2(int argument) = 0;
};
