// The status bar's line: the last thing the viewer said, which tool tips and menus leave alone.
// It says a measurement, a tool's gesture or the viewer's own word until something else is
// said, and a call's outcome until the next call: a call that succeeds with nothing to say
// clears a failure but leaves a measurement or a hint. Its tool tip holds the detail (the
// control's whole last-error text), since a long line runs past the window's edge.
#pragma once

#include <QLabel>

namespace viewer {

class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);
    // A measurement, a gesture, a count: stays until something else is said.
    void Say(const QString& line, const QString& detail = {});
    // The outcome of a call into the control; empty for a success with nothing to say.
    void Outcome(const QString& line, const QString& detail);
    void Clear();

private:
    bool saysOutcome = false;
};

} // namespace viewer
