#include "host/viewer/HitPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace viewer {

HitPanel::HitPanel(QWidget* parent) : QWidget(parent) {
    table = new QTableWidget(0, 8);
    table->setHorizontalHeaderLabels({tr("Name"), tr("Key"), tr("Level"), tr("Type"),
                                      tr("Crosshair X %"), tr("Crosshair Y %"), tr("Shot date"),
                                      tr("Score")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);

    auto* compass = new QGridLayout;
    const struct {
        const char* side;
        int row, column;
    } sides[] = {{"N", 0, 1}, {"W", 1, 0}, {"O", 1, 1}, {"E", 1, 2}, {"S", 2, 1}};
    for (const auto& side : sides) {
        auto* button = new QPushButton(side.side);
        button->setToolTip(QString::fromLatin1(side.side) == "O"
                               ? tr("The best ortho image")
                               : tr("The best image seen from %1").arg(side.side));
        compass->addWidget(button, side.row, side.column);
        connect(button, &QPushButton::clicked, this,
                [this, name = QString::fromLatin1(side.side)] { Q_EMIT NavigateFrom(name); });
    }
    auto* previous = new QPushButton(tr("Previous"));
    auto* next = new QPushButton(tr("Next"));
    wrap = new QCheckBox(tr("Wrap around"));
    compass->addWidget(previous, 3, 0);
    compass->addWidget(wrap, 3, 1);
    compass->addWidget(next, 3, 2);
    connect(previous, &QPushButton::clicked, this,
            [this] { Q_EMIT NavigatePrevious(wrap->isChecked()); });
    connect(next, &QPushButton::clicked, this, [this] { Q_EMIT NavigateNext(wrap->isChecked()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addLayout(compass);
}

void HitPanel::ShowHits(const std::vector<HitRow>& hits) {
    table->setRowCount(static_cast<int>(hits.size()));
    for (int row = 0; row < static_cast<int>(hits.size()); ++row) {
        const HitRow& hit = hits[row];
        const QString cells[] = {hit.name,
                                 hit.key,
                                 hit.level,
                                 hit.type,
                                 QString::number(hit.crosshairX, 'f', 1),
                                 QString::number(hit.crosshairY, 'f', 1),
                                 hit.shotDate,
                                 QString::number(hit.score, 'f', 3)};
        for (int column = 0; column < 8; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

void HitPanel::MarkCurrent(const QString& fileName) {
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString name = table->item(row, 0)->text();
        if (!name.isEmpty() && fileName.endsWith(name)) {
            table->selectRow(row);
            return;
        }
    }
}

int HitPanel::RowCount() const {
    return table->rowCount();
}

} // namespace viewer
