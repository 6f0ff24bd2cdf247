// The search: a warehouse list the person edits (local index files and "http:" warehouses), the
// point to search at (degrees; where the search tool clicked, or typed), and the request.
#pragma once

#include <QWidget>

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
    // The search tool chose a point (radians, as the control reports it).
    void PointChosen(double latitude, double longitude);
    // Searches at the point.
    void RequestSearch();

Q_SIGNALS:
    void SearchRequested(const QString& warehouses, double latitudeDegrees,
                         double longitudeDegrees);

private:
    QListWidget* list = nullptr;
    QDoubleSpinBox* latitude = nullptr;
    QDoubleSpinBox* longitude = nullptr;
};

} // namespace viewer
