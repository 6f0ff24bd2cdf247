#include "host/viewer/StatusLine.h"

namespace viewer {

// The line takes the bar's width but never widens the window: a longer text is cut at its end.
StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void StatusLine::Say(const QString& line, const QString& detail) {
    setText(line);
    setToolTip(detail);
    saysOutcome = false;
}

void StatusLine::Outcome(const QString& line, const QString& detail) {
    if (line.isEmpty() && !saysOutcome)
        return;
    Say(line, detail);
    saysOutcome = !line.isEmpty();
}

void StatusLine::Clear() {
    Say({});
}

} // namespace viewer
