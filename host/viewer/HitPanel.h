// The hit list of the last search as a table the person walks, and the navigation between the
// images of the place: from north, east, south, west or straight down, previous and next. A
// button the hit list cannot answer is disabled and says why.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace viewer {

// One hit as the control describes it.
struct HitRow {
    QString name, key, level, type, shotDate;
    // The crosshair's place in the image, as fractions of its width and height.
    double crosshairX = 0, crosshairY = 0, score = 0;
};

// The sides NavigateFrom names, in the order of Sides.
inline constexpr int SideCount = 5;
inline constexpr const char* Sides[SideCount] = {"N", "E", "S", "W", "O"};

class HitPanel : public QWidget {
    Q_OBJECT

public:
    explicit HitPanel(QWidget* parent = nullptr);
    void ShowHits(const std::vector<HitRow>& hits);
    int RowCount() const;
    // Selects the row of the image at the path (or address) the control loaded and answers it;
    // -1, with no row selected, when no row is that image or the path is empty. Two warehouses
    // may hold files of the same names: a row is told by its key, not by its name.
    int MarkCurrent(const QString& imagePath);
    bool WrapAround() const;
    // Enables a side's button, or disables it with the reason as its tool tip.
    void EnableSide(int side, bool enabled, const QString& reason);
    // Enables Next (or Previous), or disables it with the reason as its tool tip.
    void EnableStep(bool next, bool enabled, const QString& reason);

Q_SIGNALS:
    // "N", "E", "S", "W" or "O".
    void NavigateFrom(const QString& side);
    void NavigatePrevious(bool wrapAround);
    void NavigateNext(bool wrapAround);
    void WrapAroundChanged();

private:
    QTableWidget* table = nullptr;
    QCheckBox* wrap = nullptr;
    QPushButton* sideButtons[SideCount] = {};
    QPushButton* previous = nullptr;
    QPushButton* next = nullptr;
};

} // namespace viewer
