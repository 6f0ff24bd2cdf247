// A viewer in the headless host over a local warehouse written once per test program: the
// four oblique views and an ortho image of place A (5 m east and north of the scene origin)
// and the four oblique views of place B (60 m east of A), with the index "local.idx" beside
// them; and the network images a loopback warehouse serves.
#pragma once

#include "control/events/ControlEvents.h"
#include "tests/support/ViewerInHost.h"
#include "tools/warehouse/LoopbackWarehouse.h"
#include "tools/warehouse/SampleWarehouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace searchtest {

using namespace viewertest;

enum SearchMember : DISPID {
    ToolId = 5,
    AutoUpdateImageListId = 3,
    SearchAndLoadId = 16,
    NavigateViewFromId = 20,
    UpdateImageListId = 21,
    GetFirstIMageDataId = 22,
    GetNextIMageDataId = 23,
    SearchAndLoadDegId = 25,
    GetFullPathId = 29,
    SetSortId = 30,
    FilterId = 31,
    NavigateViewFromAngleId = 64,
    NavigateViewPrevId = 69,
    NavigateViewNextId = 70,
};

enum SearchEvent : DISPID {
    LocationEvent = ControlEvents::EventId::Location,
    WalkingManEvent = ControlEvents::EventId::WalkingMan,
    ImagesAvailableEvent = ControlEvents::EventId::ImagesAvailable,
};

constexpr LONG Fail = static_cast<LONG>(0x80004005u);
constexpr LONG BadDirection = static_cast<LONG>(0x80040220u);
constexpr LONG NoMatch = static_cast<LONG>(0x80040221u);

// The warehouse and its places, written at the first use.
struct Warehouse {
    TempFolder folder;
    samplewarehouse::WrittenWarehouse written;
    Location placeA;
    Location placeB;
    std::shared_ptr<sampleimages::GroundScene> scene;

    // The written image of the name ("a-N", "b-S", ...).
    const sampleimages::SampleResult& Image(const std::wstring& name) const {
        for (const auto& image : written.images)
            if (image.imagePath.ends_with(L"/" + name + L".kvq") ||
                image.imagePath.ends_with(L"/" + name + L".kvo"))
                return image;
        ADD_FAILURE() << "no image";
        return written.images.front();
    }
};

inline const Warehouse& SharedWarehouse() {
    static const std::unique_ptr<Warehouse> warehouse = [] {
        auto made = std::make_unique<Warehouse>();
        auto images = samplewarehouse::DirectionSet(L"a-", {5.0, 5.0}, 320, 240, true);
        for (auto& image : samplewarehouse::DirectionSet(L"b-", {65.0, 5.0}, 320, 240, false))
            images.push_back(std::move(image));
        EXPECT_TRUE(samplewarehouse::WriteWarehouse(made->folder.Wide(""), L"local.idx", images,
                                                    made->written));
        made->scene = made->written.images.front().scene;
        made->placeA = made->scene->ToGround({5.0, 5.0});
        made->placeB = made->scene->ToGround({65.0, 5.0});
        return made;
    }();
    return *warehouse;
}

// The name of an image's file without its folder.
inline std::wstring FileName(const std::wstring& path) {
    return path.substr(path.find_last_of(L"/\\") + 1);
}

// The window point showing a ground place.
inline POINT WindowPointOf(const CQuorvantelViewerCtrl& control, const Location& place) {
    const XYPair<int> view =
        control.GetViewInfo()->ImageToView(control.GetImage()->GroundToPixel(place));
    return POINT{view.x, view.y};
}

// A viewer with helpers for the search members.
class SearchViewer : public ViewerInHost {
public:
    SearchViewer() : ViewerInHost(400, 300) {}

    LONG SearchAndLoad(const std::wstring& list, const Location& at) {
        const LONG answer =
            CallI4(SearchAndLoadId,
                   {ScopedVariant::Text(list), ScopedVariant::R8(at.y), ScopedVariant::R8(at.x)});
        host->Pump();
        return answer;
    }
    LONG CallAndPump(DISPID id, std::vector<ScopedVariant> arguments = {}) {
        const LONG answer = CallI4(id, std::move(arguments));
        host->Pump();
        return answer;
    }
    std::wstring CallText(DISPID id, std::vector<ScopedVariant> arguments) {
        ScopedVariant result;
        EXPECT_EQ(Call(Dispatch(), id, std::move(arguments), &result), S_OK);
        return result.vt == VT_BSTR ? BstrToString(result.bstrVal) : L"?";
    }
    // The shown image's file name.
    std::wstring Shown() const {
        const auto& image = Control().GetImage();
        return image ? FileName(Control().GetImagePath()) : L"";
    }
    int CountEvents(DISPID id) const {
        int count = 0;
        for (const EventValue& event : Events())
            count += event.id == id ? 1 : 0;
        return count;
    }
    // The ten arguments of each ImagesAvailable event.
    std::vector<std::vector<short>> Availability() const {
        std::vector<std::vector<short>> out;
        for (const auto& event : sink.events) {
            if (event.id != ImagesAvailableEvent)
                continue;
            std::vector<short> values;
            for (const auto& argument : event.arguments)
                values.push_back(argument.iVal);
            out.push_back(values);
        }
        return out;
    }
};

} // namespace searchtest
