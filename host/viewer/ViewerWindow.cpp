#include "host/viewer/ViewerWindow.h"

#include "host/viewer/DispatchIds.h"
#include "host/viewer/EventPanel.h"
#include "host/viewer/HitPanel.h"
#include "host/viewer/SearchPanel.h"

#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace viewer {

namespace {

// The values of the Tool property, in order.
const char* const ToolNames[] = {"Pointer", "Search",    "Distance", "Bearing", "Area", "Height",
                                 "Zoom",    "Elevation", "Navigate", "Extract", "Pan"};

// The most hits read into the table.
constexpr int MaxHits = 10000;

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

QString TextOf(BSTR text) {
    return text == nullptr ? QString() : QString::fromStdWString(BstrToString(text));
}

} // namespace

ViewerWindow::ViewerWindow(ControlConnection& control, QWidget* parent)
    : QMainWindow(parent), control(control) {
    setWindowTitle(tr("Aerial viewer"));
    view = new ControlWidget(control, this);
    setCentralWidget(view);
    BuildPanels();
    BuildMenus();
    BuildToolBars();
    control.SetEventHandler([this](const ControlEvent& event) { OnEvent(event); });
    connect(view, &ControlWidget::Failure, this,
            [this](const QString& what) { events->Append(tr("failure: %1").arg(what)); });
    statusBar()->showMessage(tr("Open an image: File > Open"));
    view->setFocus();
}

// The control's window goes with the widgets after this: its last events find no window.
ViewerWindow::~ViewerWindow() {
    control.SetEventHandler(nullptr);
}

HRESULT ViewerWindow::CallFor(DISPID id, std::vector<ScopedVariant> arguments,
                              ScopedVariant& result) {
    const HRESULT status = control.Call(id, std::move(arguments), result);
    view->Refresh();
    ShowOutcome(status);
    return status;
}

HRESULT ViewerWindow::Call(DISPID id, std::vector<ScopedVariant> arguments) {
    ScopedVariant result;
    HRESULT status = CallFor(id, std::move(arguments), result);
    // Methods answer their outcome as an integer.
    if (SUCCEEDED(status) && result.vt == VT_I4 && result.lVal != 0) {
        status = result.lVal;
        ShowOutcome(status);
    }
    return status;
}

void ViewerWindow::Put(DISPID id, ScopedVariant value) {
    const HRESULT status = control.Put(id, std::move(value));
    view->Refresh();
    ShowOutcome(status);
}

void ViewerWindow::ShowOutcome(HRESULT status) {
    ScopedVariant text;
    QString message;
    if (control.Call(member::GetLastErrorString, {}, text) == S_OK && text.vt == VT_BSTR)
        message = TextOf(text.bstrVal).trimmed().replace("\r\n", " / ");
    if (message.isEmpty() && FAILED(status))
        message = tr("The call failed (0x%1)").arg(static_cast<quint32>(status), 8, 16, QChar('0'));
    statusBar()->showMessage(message);
}

void ViewerWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open file..."), QKeySequence::Open, this, &ViewerWindow::OpenFile);
    file->addAction(tr("Open &address..."), this, &ViewerWindow::OpenAddress);
    saveExtraction = file->addAction(tr("&Save extraction..."), QKeySequence::Save, this,
                                     &ViewerWindow::SaveExtraction);
    saveExtraction->setEnabled(false);
    file->addAction(tr("Image &properties"), this, &ViewerWindow::ShowProperties);
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);
}

void ViewerWindow::BuildToolBars() {
    QToolBar* tools = addToolBar(tr("Tools"));
    auto* group = new QActionGroup(this);
    for (int tool = 0; tool < static_cast<int>(std::size(ToolNames)); ++tool) {
        QAction* action = tools->addAction(tr(ToolNames[tool]));
        action->setCheckable(true);
        action->setChecked(tool == 0);
        if (tool <= 9)
            action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + tool)));
        group->addAction(action);
        toolActions.push_back(action);
        connect(action, &QAction::triggered, this,
                [this, tool] { Put(member::Tool, ScopedVariant::I4(tool)); });
    }

    QToolBar* zoom = addToolBar(tr("View"));
    zoom->addAction(tr("Zoom in"), this, [this] { Call(member::ZoomIn); });
    zoom->addAction(tr("Zoom out"), this, [this] { Call(member::ZoomOut); });
    zoom->addAction(tr("Zoom 1:1"), this,
                    [this] { Put(member::Zoomfactor, ScopedVariant::R8(1.0)); });
    QAction* compass = zoom->addAction(tr("Compass"));
    compass->setCheckable(true);
    compass->setChecked(true);
    connect(compass, &QAction::toggled, this,
            [this](bool on) { Put(member::DisplayCompass, ScopedVariant::Bool(on)); });
    QAction* copyright = zoom->addAction(tr("Copyright"));
    copyright->setCheckable(true);
    copyright->setChecked(true);
    connect(copyright, &QAction::toggled, this,
            [this](bool on) { Call(member::DisplayCopyright, {ScopedVariant::I2(on ? 1 : 0)}); });
}

void ViewerWindow::BuildPanels() {
    search = new SearchPanel;
    hits = new HitPanel;
    events = new EventPanel;
    const struct {
        QString title;
        QWidget* panel;
        Qt::DockWidgetArea area;
    } panels[] = {{tr("Search"), search, Qt::RightDockWidgetArea},
                  {tr("Hits and navigation"), hits, Qt::RightDockWidgetArea},
                  {tr("Events"), events, Qt::BottomDockWidgetArea}};
    for (const auto& panel : panels) {
        auto* dock = new QDockWidget(panel.title, this);
        dock->setObjectName(panel.title);
        dock->setWidget(panel.panel);
        addDockWidget(panel.area, dock);
    }
    connect(search, &SearchPanel::SearchRequested, this, &ViewerWindow::SearchAt);
    connect(search, &SearchPanel::ClickSearchWanted, this, [this](bool wanted) {
        if (wanted && toolActions.size() > 1)
            toolActions[1]->trigger();
    });
    connect(hits, &HitPanel::NavigateFrom, this, [this](const QString& side) {
        Call(member::NavigateViewFrom, {ScopedVariant::Text(Wide(side))});
        ReadHits();
    });
    connect(hits, &HitPanel::NavigatePrevious, this,
            [this](bool wrap) { Call(member::NavigateViewPrev, {ScopedVariant::Bool(wrap)}); });
    connect(hits, &HitPanel::NavigateNext, this,
            [this](bool wrap) { Call(member::NavigateViewNext, {ScopedVariant::Bool(wrap)}); });
}

bool ViewerWindow::Open(const QString& path) {
    const HRESULT status = Call(member::Load, {ScopedVariant::Text(Wide(path))});
    if (SUCCEEDED(status))
        setWindowTitle(tr("%1 - Aerial viewer").arg(path));
    return SUCCEEDED(status);
}

void ViewerWindow::OpenFile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open an image"));
    if (!path.isEmpty())
        Open(path);
}

void ViewerWindow::OpenAddress() {
    const QString address =
        QInputDialog::getText(this, tr("Open an address"), tr("Image address (http:...):"));
    if (!address.isEmpty())
        Open(address);
}

void ViewerWindow::SaveExtraction() {
    ScopedVariant length;
    if (FAILED(CallFor(member::GetExtractedImageLength, {}, length)) || length.vt != VT_I4 ||
        length.lVal <= 0) {
        statusBar()->showMessage(tr("Nothing has been extracted yet"));
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save the extracted image"), tr("extracted.jpg"));
    if (path.isEmpty())
        return;
    ScopedVariant bytes;
    ScopedVariant result;
    const HRESULT status = CallFor(member::GetExtractedJPEG,
                                   {ScopedVariant::Ref(VT_VARIANT, static_cast<VARIANT*>(&bytes)),
                                    ScopedVariant::I4(length.lVal)},
                                   result);
    if (FAILED(status) || bytes.vt != (VT_ARRAY | VT_UI1) || bytes.parray == nullptr)
        return;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(bytes.parray, 1, &lower);
    SafeArrayGetUBound(bytes.parray, 1, &upper);
    void* data = nullptr;
    QFile file(path);
    if (upper < lower || SafeArrayAccessData(bytes.parray, &data) != S_OK) {
        statusBar()->showMessage(tr("The control gave no bytes"));
        return;
    }
    const qint64 count = qint64(upper) - lower + 1;
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(static_cast<const char*>(data), count) == count;
    SafeArrayUnaccessData(bytes.parray);
    statusBar()->showMessage(written ? tr("Saved %1 bytes to %2").arg(count).arg(path)
                                     : tr("Cannot write %1").arg(path));
}

void ViewerWindow::ShowProperties() {
    ScopedVariant text;
    const HRESULT status = control.Get(member::ImageProperties, text);
    view->Refresh();
    if (FAILED(status) || text.vt != VT_BSTR) {
        ShowOutcome(status);
        return;
    }
    QString properties = TextOf(text.bstrVal);
    properties.replace("\r\n", "\n");
    QMessageBox::information(this, tr("Image properties"),
                             properties.isEmpty() ? tr("No image data") : properties);
}

void ViewerWindow::SearchAt(const QString& warehouses, double latitude, double longitude) {
    Call(member::SearchAndLoadDeg, {ScopedVariant::Text(Wide(warehouses)),
                                    ScopedVariant::R8(latitude), ScopedVariant::R8(longitude)});
    ReadHits();
}

void ViewerWindow::ReadHits() {
    hitsPending = false;
    std::vector<HitRow> rows;
    for (DISPID id = member::GetFirstIMageData; static_cast<int>(rows.size()) < MaxHits;
         id = member::GetNextIMageData) {
        BSTR name = nullptr, key = nullptr, level = nullptr, type = nullptr, orient = nullptr,
             date = nullptr;
        HitRow row;
        std::vector<ScopedVariant> arguments;
        for (BSTR* text : {&name, &key, &level, &type, &orient})
            arguments.push_back(ScopedVariant::Ref(VT_BSTR, text));
        arguments.push_back(ScopedVariant::Ref(VT_R8, &row.crosshairX));
        arguments.push_back(ScopedVariant::Ref(VT_R8, &row.crosshairY));
        arguments.push_back(ScopedVariant::Ref(VT_BSTR, &date));
        arguments.push_back(ScopedVariant::Ref(VT_R8, &row.score));
        ScopedVariant result;
        const HRESULT status = control.Call(id, std::move(arguments), result);
        row.name = TextOf(name);
        row.key = TextOf(key);
        row.level = TextOf(level);
        row.type = TextOf(type);
        row.shotDate = TextOf(date);
        for (BSTR text : {name, key, level, type, orient, date})
            SysFreeString(text);
        if (status != S_OK || result.vt != VT_I4 || result.lVal != 0)
            break;
        rows.push_back(row);
    }
    hits->ShowHits(rows);
    ScopedVariant fileName;
    if (control.Call(member::GetFileName, {}, fileName) == S_OK && fileName.vt == VT_BSTR)
        hits->MarkCurrent(TextOf(fileName.bstrVal));
}

// Events arrive inside a call into the control: what they ask for is done once the call is
// over, never from inside it.
void ViewerWindow::OnEvent(const ControlEvent& event) {
    events->Append(QString::fromStdString(event.Line()));
    if (event.name == "ImageExtracted")
        saveExtraction->setEnabled(true);
    if (event.name == "Location" && event.arguments.size() == 2) {
        const double latitude = QString::fromStdString(event.arguments[0]).toDouble();
        const double longitude = QString::fromStdString(event.arguments[1]).toDouble();
        QTimer::singleShot(
            0, this, [this, latitude, longitude] { search->PointChosen(latitude, longitude); });
    }
    if ((event.name == "ImagesAvailable" || event.name == "ImageLoaded") && !hitsPending) {
        hitsPending = true;
        QTimer::singleShot(0, this, [this] {
            if (hitsPending)
                ReadHits();
        });
    }
}

} // namespace viewer
