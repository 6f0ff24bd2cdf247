/*
 * Builds the warehouse list with its add and remove buttons, the latitude and longitude boxes and
 * the search button, and turns a click of that button into SearchRequested. The point comes from
 * typing or from PointChosen, which converts the control's radians into the boxes' degrees. The
 * list is read only when a search is requested, so edits made in place take effect at the next
 * search.
 */
#include "host/viewer/SearchPanel.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <numbers>

namespace viewer {

namespace {

QDoubleSpinBox* AngleBox(double limit) {
    auto* box = new QDoubleSpinBox;
    // Symmetric range with seven decimals: the panel passes 90 for latitude and 180 for longitude.
    box->setRange(-limit, limit);
    box->setDecimals(7);
    return box;
}

} // namespace

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent) {
    list = new QListWidget;
    list->setToolTip(tr("Local index files and http: warehouses; double-click to edit"));
    auto* addFile = new QPushButton(tr("Add index file..."));
    auto* addAddress = new QPushButton(tr("Add http: warehouse..."));
    auto* remove = new QPushButton(tr("Remove"));
    latitude = AngleBox(90);
    longitude = AngleBox(180);
    auto* search = new QPushButton(tr("Search at the point"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addFile);
    buttons->addWidget(addAddress);
    buttons->addWidget(remove);
    auto* point = new QFormLayout;
    point->addRow(tr("Latitude (degrees)"), latitude);
    point->addRow(tr("Longitude (degrees)"), longitude);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    layout->addLayout(point);
    layout->addWidget(search);

    connect(addFile, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Warehouse index file"));
        if (!path.isEmpty())
            AddWarehouse(path);
    });
    connect(addAddress, &QPushButton::clicked, this, [this] {
        const QString address = QInputDialog::getText(this, tr("HTTP warehouse"),
                                                      tr("Address (http://host:port/path/name):"));
        if (!address.isEmpty())
            AddWarehouse(address);
    });
    // Removes the selected entry; with none selected the current item is null and nothing is
    // removed.
    connect(remove, &QPushButton::clicked, this, [this] { delete list->currentItem(); });
    connect(search, &QPushButton::clicked, this, &SearchPanel::RequestSearch);
}

QString SearchPanel::Warehouses() const {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        const QString entry = list->item(i)->text().trimmed();
        if (!entry.isEmpty())
            entries << entry;
    }
    return entries.join(';');
}

void SearchPanel::AddWarehouse(const QString& entry) {
    auto* item = new QListWidgetItem(entry, list);
    // Editable so a double-click can correct the entry; duplicates are not checked.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void SearchPanel::PointChosen(double latitudeRadians, double longitudeRadians) {
    // Radians to degrees: pi/4 shows as 45, and the boxes clamp a value outside their range.
    latitude->setValue(latitudeRadians * 180.0 / std::numbers::pi);
    longitude->setValue(longitudeRadians * 180.0 / std::numbers::pi);
}

void SearchPanel::RequestSearch() {
    Q_EMIT SearchRequested(Warehouses(), latitude->value(), longitude->value());
}

} // namespace viewer
