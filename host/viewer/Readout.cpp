/*
 * Turns the control's one-number measuring events into display lines, choosing the label by the
 * event's name and by the keys held. Pressed clears three flags, and Of then raises them from the
 * key state during one gesture. Once raised, a flag stays until the next Pressed, so letting go of
 * a key mid-drag keeps the reading it chose.
 */
#include "host/viewer/Readout.h"

#include "platform/window.h"

#include <QLocale>
#include <QObject>

#include <initializer_list>

namespace viewer {

namespace {

constexpr int KeyV = 'V';
constexpr int KeyP = 'P';

bool AnyDown(const Readout::KeyDown& keyDown, std::initializer_list<int> keys) {
    for (int key : keys)
        if (keyDown(key))
            return true;
    return false;
}

} // namespace

QString Number(double value, int decimals) {
    // A fixed English locale gives ',' groups and '.' decimals whatever the system's: 5292 with
    // one decimal is "5,292.0".
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(value, 'f', decimals);
}

void Readout::Pressed() {
    corners = relative = face = false;
}

QString Readout::Of(const ControlEvent& event) {
    // Only an event with exactly one argument that parses as a number is a measurement; anything
    // else yields an empty line.
    if (event.arguments.size() != 1)
        return {};
    bool valid = false;
    const double value = QString::fromStdString(event.arguments[0]).toDouble(&valid);
    if (!valid)
        return {};
    const QString name = QString::fromStdString(event.name);
    if (name == "Distance")
        return QObject::tr("Distance %1 m").arg(Number(value, 2));
    if (name == "WalkingMan")
        return QObject::tr("Walked %1 m").arg(Number(value, 2));
    if (name == "Area") {
        // Shift adds a corner, Ctrl starts a box, Alt or V traces, P or + continues a path.
        corners = corners || AnyDown(keyDown, {VK_SHIFT, VK_CONTROL, VK_MENU, KeyV, KeyP, VK_ADD});
        return corners
                   ? QObject::tr("Area %1 m2").arg(Number(value, 1))
                   : QObject::tr("Length %1 m (hold Shift to add corners)").arg(Number(value, 2));
    }
    if (name == "Bearing") {
        relative = relative || keyDown(VK_CONTROL);
        return (relative ? QObject::tr("Angle %1 deg") : QObject::tr("Bearing %1 deg"))
            .arg(Number(value, 1));
    }
    if (name == "Height") {
        face = face || keyDown(VK_CONTROL);
        return face ? QObject::tr("Face %1 m2").arg(Number(value, 1))
                    : QObject::tr("Height %1 m").arg(Number(value, 1));
    }
    // Unlike the others, Elevation reads Ctrl afresh for each event instead of keeping a flag.
    if (name == "Elevation")
        return (keyDown(VK_CONTROL) ? QObject::tr("Rise %1 m") : QObject::tr("Elevation %1 m"))
            .arg(Number(value, 1));
    return {};
}

} // namespace viewer
