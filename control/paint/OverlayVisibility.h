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

namespace UITypes {

class OverlayVisibility {
public:
    // ---- What the container set
    short DisplayCompass() const { return displayCompass; }
    void SetDisplayCompass(short value) { displayCompass = value; }
    bool DisplayCopyright() const { return displayCopyright; }
    void SetDisplayCopyright(bool on) { displayCopyright = on; }

    // ---- The pan tool's drag
    void BeginPan() { panning = true; }
    // False when no drag was in progress.
    bool EndPan() {
        const bool was = panning;
        panning = false;
        return was;
    }
    bool Panning() const { return panning; }

    // ---- A tool's drag, from its press to its release or end
    void BeginToolDrag() { toolDrag = true; }
    // False when no drag was in progress.
    bool EndToolDrag() {
        const bool was = toolDrag;
        toolDrag = false;
        return was;
    }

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
    bool CompassDrawn() const { return displayCompass != 0 && !panning && !toolDrag; }
    bool CopyrightDrawn() const {
        return displayCopyright && !panning && !toolDrag && barMove == BarMove::None;
    }

private:
    enum class BarMove { None, Steps, StepsInDrag };
    bool Ended() {
        barMove = BarMove::None;
        return true;
    }

    short displayCompass = 1;
    bool displayCopyright = true;
    bool panning = false;
    bool toolDrag = false;
    BarMove barMove = BarMove::None;
};

} // namespace UITypes
