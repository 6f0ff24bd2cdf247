// The ten tool user interfaces the control owns, one per Tool value. Each knows the group
// cursor it shows; the area tool measures a closed polygon (measure code 17).
#pragma once

namespace QVTControlTools {

class ToolBaseUI {
public:
    virtual ~ToolBaseUI() = default;

    void SetCursorId(int id) { cursorId = id; }
    int GetCursorId() const { return cursorId; }

private:
    int cursorId = 0;
};

class AreaToolUI : public ToolBaseUI {
public:
    static constexpr int AreaMeasureCode = 17;

    // Switches the distance-family model to area measurement over a closed polygon.
    void SetAreaMeasurement() {
        measureCode = AreaMeasureCode;
        closed = true;
    }
    int GetMeasureCode() const { return measureCode; }
    bool IsClosed() const { return closed; }

private:
    int measureCode = 1;
    bool closed = false;
};

class BearingToolUI : public ToolBaseUI {};
class DistanceToolUICtrl : public ToolBaseUI {};
class ElevationToolUICtrl : public ToolBaseUI {};
class ToolExtractUICtrl : public ToolBaseUI {};
class HeightToolUI : public ToolBaseUI {};
class SearchToolUICtrl : public ToolBaseUI {};
class NavigateToolUICtrl : public ToolBaseUI {};
class PanToolUICtrl : public ToolBaseUI {};
class ZoomToolUICtrl : public ToolBaseUI {};

} // namespace QVTControlTools
