// The last measurement as a person reads it: a measuring event of the control turned into one
// line with its unit and a sensible precision ("Distance 59.31 m", "Area 5,292.0 m2"). Some
// events carry one of two quantities by the gesture that made them (the area tool's length
// before its first corner, the height tool's face, the bearing tool's angle); the keys held
// while the gesture ran tell which.
#pragma once

#include "host/viewer/ControlConnection.h"

#include <QString>

#include <functional>

namespace viewer {

class Readout {
public:
    // Whether a virtual key is down while the event is handled.
    using KeyDown = std::function<bool(int virtualKey)>;

    explicit Readout(KeyDown keyDown) : keyDown(std::move(keyDown)) {}

    // A press starts a new gesture.
    void Pressed();
    // The line for a measuring event; empty for any other event.
    QString Of(const ControlEvent& event);

private:
    KeyDown keyDown;
    bool corners = false;  // the area tool's gesture added a corner, a box or a trace
    bool relative = false; // the bearing tool measures the angle to a frozen line
    bool face = false;     // the height tool measures a face
};

// A number with group separators and the given decimals ("5,292.0").
QString Number(double value, int decimals);

} // namespace viewer
