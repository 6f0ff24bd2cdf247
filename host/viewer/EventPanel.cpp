#include "host/viewer/EventPanel.h"

#include <QScrollBar>

namespace viewer {

// The bar's range changes with every line and every resize; its value only when it is moved, or
// pushed back inside a range that shrank.
EventPanel::EventPanel(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setMaximumBlockCount(5000);
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { following = value == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (following)
            bar->setValue(maximum);
    });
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
