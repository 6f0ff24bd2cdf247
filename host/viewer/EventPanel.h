// The panel that logs every event of the control, one line each (name and arguments), and,
// when asked, the same lines into a file. It keeps the newest line in sight, through resizes
// too, unless the person scrolled up.
#pragma once

#include <QFile>
#include <QPlainTextEdit>

namespace viewer {

class EventPanel : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit EventPanel(QWidget* parent = nullptr);
    // Appends every line from now on to the file too; false when it cannot be opened.
    bool LogTo(const QString& path);
    void Append(const QString& line);

private:
    QFile file;
    bool following = true;
};

} // namespace viewer
