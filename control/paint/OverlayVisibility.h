// OverlayVisibility: whether the compass and the copyright line are drawn. The one rule:
// - The compass is drawn when DisplayCompass is on and no tool is dragging (and its picture was
//   rendered at the load, which the painter knows).
// - The copyright line is drawn when DisplayCopyright is on, no tool is dragging and no bar move
//   is in progress.
// Each gesture that hides an overlay has an end that always comes:
// - a tool's drag (the pan tool's too): its release, or the end of the gesture (a change of
//   Tool, a loss of the capture);
// - a bar move: it begins with a bar's step (a line, page or thumb step of a bar, also one a
//   tool's auto-scroll sends) and ends with SB_ENDSCROLL; steps sent while a tool drags end with
//   the drag's release (or the end of the gesture); steps nobody ends (a container's lone
//   SB_LINEDOWN) end at the next input message or dispatch call that is not a bar step and comes
//   while no tool drags.
// The control is the one writer: its handlers say where gestures begin and end; the painter reads
// the rule when it draws.
#pragma once

#include <utility>

namespace UITypes {

class OverlayVisibility {
public:
    // ---- What the container set
    short DisplayCompass() const { return displayCompass; }
    void SetDisplayCompass(short value) { displayCompass = value; }
    bool DisplayCopyright() const { return displayCopyright; }
    void SetDisplayCopyright(bool on) { displayCopyright = on; }

    // ---- A tool's drag, from its press to its release or end; the pan tool's reads
    // DisplayCompass as 0.
    void BeginDrag(bool pan) { drag = pan ? Drag::Pan : Drag::Tool; }
    // False when no drag was in progress.
    bool EndDrag() { return std::exchange(drag, Drag::None) != Drag::None; }
    bool Panning() const { return drag == Drag::Pan; }

    // ---- A bar move
    // A bar's step; inDrag while a tool drags.
    void BarStep(bool inDrag) {
        barMove = inDrag || barMove == BarMove::StepsInDrag ? BarMove::StepsInDrag : BarMove::Steps;
    }
    // SB_ENDSCROLL.
    void EndBarMove() { barMove = BarMove::None; }
    // The release of a drag (or its end): the steps it sent end; false when none did.
    bool EndDragSteps() { return barMove == BarMove::StepsInDrag && Ended(); }
    // Input or a call that is not a bar step, while no tool drags: steps nobody ended end; false
    // when none were in progress.
    bool EndUnendedSteps() { return barMove == BarMove::Steps && Ended(); }

    // ---- The rule
    bool CompassDrawn() const { return displayCompass != 0 && drag == Drag::None; }
    bool CopyrightDrawn() const {
        return displayCopyright && drag == Drag::None && barMove == BarMove::None;
    }

private:
    enum class Drag { None, Tool, Pan };
    enum class BarMove { None, Steps, StepsInDrag };
    bool Ended() {
        barMove = BarMove::None;
        return true;
    }

    short displayCompass = 1;
    bool displayCopyright = true;
    Drag drag = Drag::None;
    BarMove barMove = BarMove::None;
};

} // namespace UITypes
