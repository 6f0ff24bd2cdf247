#include "host/viewer/EventPanel.h"

namespace viewer {

EventPanel::EventPanel(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setMaximumBlockCount(5000);
}

bool EventPanel::LogTo(const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void EventPanel::Append(const QString& line) {
    appendPlainText(line);
    if (file.isOpen()) {
        file.write(line.toUtf8() + '\n');
        file.flush();
    }
}

} // namespace viewer
