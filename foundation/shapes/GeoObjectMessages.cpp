/*
 * Holds the geometry module's message table and builds failure statuses from it. One table serves
 * two purposes: type value v has its display name at 14000 + v, and codes 14027 onward are error
 * texts whose placeholders take the status argument.
 */
#include "foundation/shapes/GeoObjectMessages.h"
#include "foundation/status/MessageTable.h"

namespace GeometryObjects {
namespace {

// Rows run from 14000 to 14041 in order. Row 14025 has a null text, matching the type value 25
// that the enum does not define.
const MessageTableRow kRows[] = {
    {14000, L"GemoetryObjects"},
    {14001, L"Point"},
    {14002, L"PointZ"},
    {14003, L"PointM"},
    {14004, L"MultiPoint"},
    {14005, L"MultiPointZ"},
    {14006, L"MultiPointM"},
    {14007, L"PolyLine"},
    {14008, L"PolyLineZ"},
    {14009, L"PolyLineM"},
    {14010, L"Polygon"},
    {14011, L"PolygonZ"},
    {14012, L"PolygonM"},
    {14013, L"MultiPolygon"},
    {14014, L"MultiPolygonZ"},
    {14015, L"MultiPolygonM"},
    {14016, L"MultiPatch"},
    {14017, L"Circle"},
    {14018, L"Ellipse"},
    {14019, L"Arc"},
    {14020, L"Curve"},
    {14021, L"Spline Curve"},
    {14022, L"Image Polygon"},
    {14023, L"Text Box"},
    {14024, L"Icon Box"},
    {14025, nullptr},
    {14026, L"Four Point Polygon"},
    {14027, L"The specified vertex {%1d} is out of range."},
    {14028, L"The specified vertex count of {%1d} is invalid."},
    {14029, L"The specified part {%1d} is out of range."},
    {14030, L"Invalid part size value for the geometry object."},
    {14031, L"The requested action is not supported for the {%1s} geometry object."},
    {14032, L"Not enough memory available to satisfy the request."},
    {14033, L"Unable to set the size of the verticies."},
    {14034, L"Unable to set the size of the parts."},
    {14035, L"Attempt to read the object failed."},
    {14036, L"Attempt to write the object failed."},
    {14037, L"Unable to set the specified vertex."},
    {14038, L"Unable to set the start of the specified part."},
    {14039, L"Unable to complete the specified request."},
    {14040, L"The specified file is not a valid polygon file."},
    {14041, L"An invalid parameter was specified"},
};

// Codes 14000 through 14041 make 42 rows, so adding or dropping a row stops the build.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 42);

} // namespace

std::wstring GetMessageText(std::int32_t code) {
    return LookupMessageText(kRows, code);
}

// Each overload pairs the code with its table text and passes any argument and inner status on to
// MakeStatus.
ReturnStatusPoolPtr Failure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1) {
    return MakeStatus(code, GetMessageText(code), argument1);
}

ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), argument1, inner);
}

} // namespace GeometryObjects
