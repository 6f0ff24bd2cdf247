/*
 * Answers every query with fixed values and ignores the codes, integers and names passed in. The
 * system type, code and parameters come from constants. The name lookup and the four reserved
 * operations all report not-supported through one helper, and the two reserved queries return
 * true. No member reads or writes any field, so calls may come in any order and repeated calls
 * give the same answers.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"

namespace {

// The code that every geographic description gives.
constexpr int LatLonCoordSysCode = 1;

// All unsupported operations share this code and text, so a caller can test for one status
// whatever operation failed.
ReturnStatusPoolPtr NotSupported() {
    return MakeStatus(NotSupportedCode, NotSupportedText);
}

} // namespace

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::ConvertLocation(int, const Location& source, int,
                                                                Location& target) {
    // Both codes are ignored, so every source and target pair is an identity, e.g. (0.5, 1.2)
    // comes back as (0.5, 1.2).
    target.x = source.x;
    target.y = source.y;
    return SuccessStatus();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::GetSystemType(int, int& type) {
    // Any code, including one never issued, gets the same type.
    type = LatLonSystemType;
    return SuccessStatus();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::ReservedOperation1(int) {
    return NotSupported();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::ReservedOperation2(int, int) {
    return NotSupported();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::ReservedOperation3(int, int, int) {
    return NotSupported();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::ReservedOperation4(int, int, int, int) {
    return NotSupported();
}

// The four integers are not examined; the same code comes back for every combination.
ReturnStatusPoolPtr LatLonGeoCoordSysInterface::GetCoordSysCode(int, int, int, int, int& code) {
    code = LatLonCoordSysCode;
    return SuccessStatus();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::GetCoordSysCodeFromNames(
    const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&, int& code) {
    code = LatLonCoordSysCode;
    return SuccessStatus();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::GetCoordSysNames(int, std::wstring&, std::wstring&,
                                                                 std::wstring&, std::wstring&) {
    // The four output strings are left exactly as the caller passed them, so they must not be read
    // after this status.
    return NotSupported();
}

ReturnStatusPoolPtr LatLonGeoCoordSysInterface::GetCoordSysParameters(int, int& parameter1,
                                                                      int& parameter2,
                                                                      int& parameter3,
                                                                      int& parameter4) {
    // One fixed parameter set is copied out whatever code is asked about.
    parameter1 = LatLonCoordSysParameters.parameter1;
    parameter2 = LatLonCoordSysParameters.parameter2;
    parameter3 = LatLonCoordSysParameters.parameter3;
    parameter4 = LatLonCoordSysParameters.parameter4;
    return SuccessStatus();
}

// True for any argument.
bool LatLonGeoCoordSysInterface::ReservedQuery1(int) {
    return true;
}

bool LatLonGeoCoordSysInterface::ReservedQuery2(int) {
    return true;
}

// A function-local static is constructed on the first call, with initialisation made thread-safe
// by the language, and lives until program exit; every free function below goes through it.
LatLonGeoCoordSysInterface& DefaultCoordSysInterface() {
    static LatLonGeoCoordSysInterface instance;
    return instance;
}

// Forwards unchanged, so the result is the provider's fixed type.
ReturnStatusPoolPtr GetCoordSysType(int code, int& type) {
    return DefaultCoordSysInterface().GetSystemType(code, type);
}

ReturnStatusPoolPtr GetCoordSysCode(int parameter1, int parameter2, int parameter3, int parameter4,
                                    int& code) {
    return DefaultCoordSysInterface().GetCoordSysCode(parameter1, parameter2, parameter3,
                                                      parameter4, code);
}

ReturnStatusPoolPtr GetCoordSysCode(const std::wstring& systemName,
                                    const std::wstring& subSystemName,
                                    const std::wstring& datumName, const std::wstring& unitsName,
                                    int& code) {
    return DefaultCoordSysInterface().GetCoordSysCodeFromNames(systemName, subSystemName, datumName,
                                                               unitsName, code);
}

// The conversion runs through the provider, so it is the identity copy of x and y.
ReturnStatusPoolPtr ConvertCoordSysLocation(int sourceCode, const Location& source, int targetCode,
                                            Location& target) {
    return DefaultCoordSysInterface().ConvertLocation(sourceCode, source, targetCode, target);
}
