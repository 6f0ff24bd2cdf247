// HeightTool: the model of the height tool. A line is dragged from the foot of a vertical
// object to its top; in face mode (Ctrl held at a move) the foot is saved and the width of a
// face is dragged from the pointer, so that height times width can be reported. The measuring
// itself is the user interface's Update, called after every move and release.
#pragma once

#include "control/tools/framework/ToolBase.h"

namespace QuorvantelInternalUseOnlyTypes {

class HeightTool : public ToolBase {
public:
    HeightTool();
    explicit HeightTool(const GeoCoordSys& system);

    // Starts a height at the point; phase two off.
    void StartAt(const Location& point) override;
    // The end follows the point; the first move in face mode saves the foot and starts the
    // width at the point. Then Update.
    void MoveTo(const Location& point) override;
    void EndAt(const Location& point) override;
    // Measures the current figure and reports it.
    virtual void Update() = 0;

    bool IsFaceMode() const { return faceMode; }
    void SetFaceMode(bool on) { faceMode = on; }
    bool IsPhaseTwo() const { return phaseTwo; }
    const Location& GetSavedBasePoint() const { return savedBasePoint; }

protected:
    bool faceMode = false;
    bool phaseTwo = false;
    Location savedBasePoint;
};

} // namespace QuorvantelInternalUseOnlyTypes
