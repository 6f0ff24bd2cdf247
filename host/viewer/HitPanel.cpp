#include "host/viewer/HitPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QUrlQuery>

namespace viewer {

namespace {

constexpr int ColumnCount = 8;
constexpr int KeyColumn = 1;

void Enable(QPushButton* button, bool enabled, const QString& reason, const QString& purpose) {
    button->setEnabled(enabled);
    button->setToolTip(enabled ? purpose : reason);
}

QString SidePurpose(int side) {
    return side == SideCount - 1
               ? QObject::tr("Shows the best ortho image of the hit list")
               : QObject::tr("Shows the best image of the hit list seen from %1").arg(Sides[side]);
}

// Whether the hit of the key is the image the control loaded from the path: a local index names
// its images by "@" and their path under the index's folder, so the file is at the path's end;
// an HTTP warehouse's image address asks for the hit's key.
bool IsImageAt(const QString& key, const QString& path) {
    if (path.startsWith("http:", Qt::CaseInsensitive)) {
        const QUrlQuery query{QUrl(path)};
        return query.hasQueryItem("Key") && query.queryItemValue("Key", QUrl::FullyDecoded) == key;
    }
    if (!key.startsWith('@') || key.size() < 2 || !path.endsWith(key.mid(1)))
        return false;
    const qsizetype folder = path.size() - (key.size() - 1);
    return folder == 0 || path[folder - 1] == '/' || path[folder - 1] == '\\';
}

// The control gives the crosshair's place in the image as a fraction of its size.
QString Percent(double fraction) {
    return QString::number(100.0 * fraction, 'f', 1);
}

} // namespace

HitPanel::HitPanel(QWidget* parent) : QWidget(parent) {
    table = new QTableWidget(0, ColumnCount);
    table->setHorizontalHeaderLabels({tr("Name"), tr("Key"), tr("Level"), tr("Type"), tr("X %"),
                                      tr("Y %"), tr("Shot date"), tr("Score")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);

    auto* compass = new QGridLayout;
    const int places[SideCount][2] = {{0, 1}, {1, 2}, {2, 1}, {1, 0}, {1, 1}};
    for (int side = 0; side < SideCount; ++side) {
        auto* button = new QPushButton(Sides[side]);
        sideButtons[side] = button;
        compass->addWidget(button, places[side][0], places[side][1]);
        connect(button, &QPushButton::clicked, this,
                [this, side] { Q_EMIT NavigateFrom(QString::fromLatin1(Sides[side])); });
    }
    previous = new QPushButton(tr("Previous"));
    next = new QPushButton(tr("Next"));
    wrap = new QCheckBox(tr("Wrap around"));
    compass->addWidget(previous, 3, 0);
    compass->addWidget(wrap, 3, 1);
    compass->addWidget(next, 3, 2);
    connect(previous, &QPushButton::clicked, this,
            [this] { Q_EMIT NavigatePrevious(wrap->isChecked()); });
    connect(next, &QPushButton::clicked, this, [this] { Q_EMIT NavigateNext(wrap->isChecked()); });
    connect(wrap, &QCheckBox::toggled, this, [this] { Q_EMIT WrapAroundChanged(); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addLayout(compass);
    for (int side = 0; side < SideCount; ++side)
        EnableSide(side, false, tr("Search first"));
    for (bool forward : {false, true})
        EnableStep(forward, false, tr("Search first"));
}

void HitPanel::ShowHits(const std::vector<HitRow>& hits) {
    table->setRowCount(static_cast<int>(hits.size()));
    for (int row = 0; row < static_cast<int>(hits.size()); ++row) {
        const HitRow& hit = hits[row];
        const QString cells[ColumnCount] = {hit.name,
                                            hit.key,
                                            hit.level,
                                            hit.type,
                                            Percent(hit.crosshairX),
                                            Percent(hit.crosshairY),
                                            hit.shotDate,
                                            QString::number(hit.score, 'f', 3)};
        for (int column = 0; column < ColumnCount; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Sizing every column to its texts would size the last one too, and the header stretches
    // it again only when its viewport is resized: the last column keeps the room left.
    for (int column = 0; column + 1 < ColumnCount; ++column)
        table->resizeColumnToContents(column);
}

int HitPanel::MarkCurrent(const QString& imagePath) {
    table->clearSelection();
    for (int row = 0; row < table->rowCount() && !imagePath.isEmpty(); ++row) {
        if (IsImageAt(table->item(row, KeyColumn)->text(), imagePath)) {
            // The whole row as a range: selectRow depends on the view's input state.
            table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, ColumnCount - 1), true);
            // The rows just shown are laid out first: the scroll bar's range then counts them.
            table->doItemsLayout();
            table->scrollToItem(table->item(row, 0));
            return row;
        }
    }
    return -1;
}

bool HitPanel::WrapAround() const {
    return wrap->isChecked();
}

int HitPanel::RowCount() const {
    return table->rowCount();
}

void HitPanel::EnableSide(int side, bool enabled, const QString& reason) {
    Enable(sideButtons[side], enabled, reason, SidePurpose(side));
}

void HitPanel::EnableStep(bool forward, bool enabled, const QString& reason) {
    if (forward)
        Enable(next, enabled, reason,
               tr("Shows the next image of the hit list seen from this side"));
    else
        Enable(previous, enabled, reason,
               tr("Shows the previous image of the hit list seen from this side"));
}

} // namespace viewer
