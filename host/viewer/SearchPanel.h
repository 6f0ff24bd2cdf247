// The search: a warehouse list the person edits (local index files and "http:" warehouses), the
// point to search at (degrees; the crosshair the search tool chose, or typed), and the request.
#pragma once

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;

namespace viewer {

class SearchPanel : public QWidget {
    Q_OBJECT

public:
    explicit SearchPanel(QWidget* parent = nullptr);
    // The list as the control takes it: entries separated by ';'.
    QString Warehouses() const;
    void AddWarehouse(const QString& entry);
    // The search tool chose a point (radians, as the control reports it); searches there when
    // the person asked to search where they click.
    void PointChosen(double latitude, double longitude);

Q_SIGNALS:
    void SearchRequested(const QString& warehouses, double latitudeDegrees,
                         double longitudeDegrees);
    // The person wants to choose the point with the search tool.
    void ClickSearchWanted(bool wanted);

private:
    void RequestSearch();

    QListWidget* list = nullptr;
    QDoubleSpinBox* latitude = nullptr;
    QDoubleSpinBox* longitude = nullptr;
    QCheckBox* searchOnClick = nullptr;
};

} // namespace viewer
