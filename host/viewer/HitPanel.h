// The hit list of the last search as a table the person walks, and the navigation between the
// images of the place: from north, east, south, west or straight down, previous and next.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QTableWidget;

namespace viewer {

// One hit as the control describes it.
struct HitRow {
    QString name, key, level, type, shotDate;
    double crosshairX = 0, crosshairY = 0, score = 0;
};

class HitPanel : public QWidget {
    Q_OBJECT

public:
    explicit HitPanel(QWidget* parent = nullptr);
    void ShowHits(const std::vector<HitRow>& hits);
    int RowCount() const;
    // Selects the row of the image shown (its file name ends with the hit's name).
    void MarkCurrent(const QString& fileName);

Q_SIGNALS:
    // "N", "E", "S", "W" or "O".
    void NavigateFrom(const QString& side);
    void NavigatePrevious(bool wrapAround);
    void NavigateNext(bool wrapAround);

private:
    QTableWidget* table = nullptr;
    QCheckBox* wrap = nullptr;
};

} // namespace viewer
