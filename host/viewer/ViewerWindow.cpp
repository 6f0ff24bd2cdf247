#include "host/viewer/ViewerWindow.h"

#include "host/viewer/DispatchIds.h"
#include "host/viewer/EventPanel.h"
#include "host/viewer/HitPanel.h"
#include "host/viewer/SearchPanel.h"
#include "host/viewer/StatusTexts.h"

#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace viewer {

namespace {

// What the control's view polygon says without an image.
const QString NoImageText = QStringLiteral("ERROR: No image loaded.");

// The most hits read into the table.
constexpr int MaxHits = 10000;

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

QString TextOf(BSTR text) {
    return text == nullptr ? QString() : QString::fromStdWString(BstrToString(text));
}

// Whether a key is down in the window stand-in while an event is handled.
bool KeyIsDown(int virtualKey) {
    return GetKeyState(virtualKey) < 0;
}

// The image data of an oblique image: its properties open with the line of its kind
// ("Oblique Oriented Image Data", ...); an ortho's open with its resolution.
bool DescribesObliqueData(const QString& properties) {
    return properties.section(QRegularExpression("[\r\n]"), 0, 0).trimmed().endsWith("Image Data");
}

// The ImagesAvailable arguments (nn, ns, ne, nw, cn, cs, ce, cw, no, co) of each side N, E, S,
// W, O: a neighbourhood and a community class each.
constexpr int ClassesOfSide[SideCount][2] = {{0, 4}, {2, 6}, {1, 5}, {3, 7}, {8, 9}};

// The wait cursor over every window of the application while it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The least picture: the panels give way before the view is smaller.
constexpr QSize LeastView(160, 120);

// A panel in a scroll area: its dock may be smaller than the panel's least size.
QWidget* Scrolling(QWidget* panel) {
    auto* area = new QScrollArea;
    area->setWidget(panel);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace

ViewerWindow::ViewerWindow(ControlConnection& control, QWidget* parent)
    : QMainWindow(parent), control(control), readout(KeyIsDown) {
    ShowTitle({});
    statusLine = new StatusLine;
    statusBar()->addPermanentWidget(statusLine, 1);
    view = new ControlWidget(control, this);
    view->setMinimumSize(LeastView);
    setCentralWidget(view);
    BuildPanels();
    BuildMenus();
    BuildToolBars();
    control.SetEventHandler([this](const ControlEvent& event) { OnEvent(event); });
    connect(view, &ControlWidget::Failure, this,
            [this](const QString& what) { events->Append(tr("failure: %1").arg(what)); });
    connect(view, &ControlWidget::Pressed, this, [this] {
        readout.Pressed();
        elevationInGesture = false;
    });
    connect(view, &ControlWidget::Released, this, &ViewerWindow::GestureEnded);
    statusLine->Say(tr("Open an image: File > Open"));
    view->setFocus();
}

// The control's window goes with the widgets after this: its last events find no window.
ViewerWindow::~ViewerWindow() {
    control.SetEventHandler(nullptr);
}

// The picture gets the room first: as the window narrows, the side panels give up their width
// down to a third of the window's; as it shortens, the hit panel its height down to a quarter.
// As the window grows again they take back up to the room they had at first. A panel the person
// made larger stays so until the window shrinks.
void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The hits show their buttons whole (and their dock's title); the side panels as wide as
    // they like to be.
    const int title =
        hitsDock->minimumSizeHint().height() - hitsDock->widget()->minimumSizeHint().height();
    const QSize room(sideDock->sizeHint().width(), hits->minimumSizeHint().height() + title);
    if (!event->oldSize().isValid()) {
        // The window's first size: the view takes what the hits leave.
        resizeDocks({hitsDock}, {room.height()}, Qt::Vertical);
        return;
    }
    const QSize change = event->size() - event->oldSize();
    FitDock(sideDock, Qt::Horizontal, std::min(room.width(), width() / 3), change.width());
    FitDock(hitsDock, Qt::Vertical, std::min(room.height(), height() / 4), change.height());
}

void ViewerWindow::FitDock(QDockWidget* dock, Qt::Orientation orientation, int room, int change) {
    // Below the window's minimum (only without a window manager) there is no room to give.
    if (!dock->isVisible() || dock->isFloating() || room < 1)
        return;
    const int size = orientation == Qt::Horizontal ? dock->width() : dock->height();
    if ((change < 0 && size > room) || (change > 0 && size < room))
        resizeDocks({dock}, {room}, orientation);
}

// The status line takes the whole bar: the status tips of the tools and of the menus' entries
// would be shown under it, so they are not shown (a tool's hint is its button's tool tip).
bool ViewerWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

HRESULT ViewerWindow::CallFor(DISPID id, std::vector<ScopedVariant> arguments,
                              ScopedVariant& result) {
    const HRESULT status = control.Call(id, std::move(arguments), result);
    view->Refresh();
    ShowOutcome(status);
    return status;
}

HRESULT ViewerWindow::Call(DISPID id, std::vector<ScopedVariant> arguments, const QString& reason) {
    ScopedVariant result;
    HRESULT status = CallFor(id, std::move(arguments), result);
    // Methods answer their outcome as an integer.
    if (SUCCEEDED(status) && result.vt == VT_I4 && result.lVal != 0) {
        status = result.lVal;
        ShowOutcome(status, reason);
    }
    return status;
}

HRESULT ViewerWindow::Put(DISPID id, ScopedVariant value) {
    const HRESULT status = control.Put(id, std::move(value));
    view->Refresh();
    ShowOutcome(status);
    return status;
}

void ViewerWindow::ShowOutcome(HRESULT status, const QString& reason) {
    ScopedVariant text;
    QString lastError;
    if (control.Call(member::GetLastErrorString, {}, text) == S_OK && text.vt == VT_BSTR)
        lastError = TextOf(text.bstrVal);
    outcome = OutcomeText(lastError, status, reason);
    statusLine->Outcome(outcome, lastError.trimmed());
}

void ViewerWindow::ShowOpenFailure(const QString& path) {
    const QFileInfo file(path);
    // The control reads "http:" addresses; any other address it takes for a file's path.
    const bool http = path.startsWith("http:", Qt::CaseInsensitive);
    const bool address = http || !AddressScheme(path).isEmpty();
    OpenFailure failure = OpenFailure::NotAnImage;
    if (http)
        failure = OpenFailure::Address;
    else if (address)
        failure = OpenFailure::NotHttp;
    else if (!file.exists())
        failure = OpenFailure::Missing;
    else if (!file.isFile() || !file.isReadable())
        failure = OpenFailure::Unreadable;
    ShowFailureCause(OpenFailureText(address ? path : file.fileName(), failure));
}

void ViewerWindow::ShowFailureCause(const QString& cause) {
    // The whole line in the tool tip too: a long chain runs past the window's edge.
    const QString line = tr("%1 | %2").arg(cause, outcome);
    statusLine->Outcome(line, line);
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
    for (int value = 0; value < ToolCount; ++value) {
        const auto chosen = static_cast<Tool>(value);
        QAction* action = tools->addAction(ToolName(chosen));
        action->setCheckable(true);
        action->setChecked(chosen == Tool::Pointer);
        action->setToolTip(ToolHint(chosen, true));
        if (value <= 9)
            action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + value)));
        group->addAction(action);
        toolActions.push_back(action);
        connect(action, &QAction::triggered, this, [this, chosen] { ChooseTool(chosen); });
    }

    QToolBar* zoom = addToolBar(tr("View"));
    // The zooms act on the image shown; without one the control does nothing.
    zoomActions = {zoom->addAction(tr("Zoom in"), this, [this] { Call(member::ZoomIn); }),
                   zoom->addAction(tr("Zoom out"), this, [this] { Call(member::ZoomOut); }),
                   zoom->addAction(tr("Zoom 1:1"), this,
                                   [this] { Put(member::Zoomfactor, ScopedVariant::R8(1.0)); })};
    EnableZooms();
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

// The hit table runs along the bottom, under the view and the side panels, so that every
// column shows; the search and the event log share the right side. The search and the hits
// scroll in their docks, which may be smaller than they are; the event log scrolls by itself.
void ViewerWindow::BuildPanels() {
    search = new SearchPanel;
    hits = new HitPanel;
    events = new EventPanel;
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    const struct {
        QString title;
        QWidget* panel;
        Qt::DockWidgetArea area;
        QDockWidget** dock;
    } panels[] = {
        {tr("Search"), Scrolling(search), Qt::RightDockWidgetArea, &sideDock},
        {tr("Events"), events, Qt::RightDockWidgetArea, nullptr},
        {tr("Hits and navigation"), Scrolling(hits), Qt::BottomDockWidgetArea, &hitsDock}};
    for (const auto& panel : panels) {
        auto* dock = new QDockWidget(panel.title, this);
        dock->setObjectName(panel.title);
        dock->setWidget(panel.panel);
        addDockWidget(panel.area, dock);
        if (panel.dock != nullptr)
            *panel.dock = dock;
    }
    connect(search, &SearchPanel::SearchRequested, this, &ViewerWindow::SearchAt);
    connect(hits, &HitPanel::NavigateFrom, this, &ViewerWindow::NavigateFrom);
    connect(hits, &HitPanel::WrapAroundChanged, this, &ViewerWindow::ShowNavigation);
    connect(hits, &HitPanel::NavigatePrevious, this,
            [this](bool wrap) { Walk(member::NavigateViewPrev, wrap); });
    connect(hits, &HitPanel::NavigateNext, this,
            [this](bool wrap) { Walk(member::NavigateViewNext, wrap); });
}

void ViewerWindow::ChooseTool(Tool chosen) {
    if (FAILED(Put(member::Tool, ScopedVariant::I4(static_cast<int>(chosen)))))
        return;
    tool = chosen;
    view->UseTool(chosen);
    statusLine->Say(ToolHint(chosen, !search->Warehouses().isEmpty()));
}

// The control loads only without an image: the one shown goes first, and what the status line
// said of it with it.
bool ViewerWindow::Open(const QString& path) {
    Call(member::Unload);
    opening = path;
    HRESULT status = S_OK;
    {
        // The control loads before it answers, an address for as long as its server takes: the
        // window first paints what it opens, without the dialog that asked for it, and shows
        // the wait until the load is over.
        statusLine->Say(tr("Opening %1...").arg(path));
        const WaitCursor wait;
        repaint();
        status = Call(member::Load, {ScopedVariant::Text(Wide(path))});
    }
    opening.clear();
    if (FAILED(status))
        ShowOpenFailure(path);
    else
        statusLine->Clear();
    ShowImageChange();
    return SUCCEEDED(status);
}

void ViewerWindow::OpenFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open an image"), {}, ImageFileFilter());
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
        statusLine->Say(tr("Nothing has been extracted yet"));
        return;
    }
    // The control keeps its last extraction whatever image is shown since.
    const QFileInfo source(extractedFrom);
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save the extraction from %1").arg(source.fileName()),
        tr("%1-extracted.jpg").arg(source.completeBaseName()), ExtractionFileFilter());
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
        statusLine->Say(tr("The control gave no bytes"));
        return;
    }
    const qint64 count = qint64(upper) - lower + 1;
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(static_cast<const char*>(data), count) == count;
    SafeArrayUnaccessData(bytes.parray);
    statusLine->Say(
        written
            ? tr("Saved %1 bytes extracted from %2 to %3").arg(count).arg(source.fileName(), path)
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
    searched = true;
    availabilityHeard = false;
    std::fill(std::begin(available), std::end(available), false);
    ForgetRefusedSteps();
    const HRESULT status =
        Call(member::SearchAndLoadDeg, {ScopedVariant::Text(Wide(warehouses)),
                                        ScopedVariant::R8(latitude), ScopedVariant::R8(longitude)});
    // With no warehouse listed the control finds nothing: the list is what the person mends.
    if (FAILED(status) && warehouses.isEmpty())
        ShowFailureCause(tr("Add a warehouse to search"));
    ShowImageChange();
    if (SUCCEEDED(status))
        statusLine->Say(tr("%n hit(s) at %1, %2", nullptr, hits->RowCount())
                            .arg(Number(latitude, 6), Number(longitude, 6)));
}

void ViewerWindow::NavigateFrom(const QString& side) {
    Call(member::NavigateViewFrom, {ScopedVariant::Text(Wide(side))},
         tr("No image seen from %1 in the hit list").arg(side));
    ShowImageChange();
}

// A walk the control refuses without loading finds no other image of the side that way; with
// wrapping around, none at all.
void ViewerWindow::Walk(DISPID id, bool wrapAround) {
    const int loadsBefore = loads;
    const HRESULT status = Call(id, {ScopedVariant::Bool(wrapAround)},
                                tr("No other image seen from this side in the hit list"));
    if (status == E_FAIL && loads == loadsBefore && shownRow >= 0) {
        const bool next = id == member::NavigateViewNext;
        for (bool direction : {false, true})
            for (bool wrap : {false, true})
                if (wrapAround || (direction == next && !wrap))
                    refusedSteps[direction][wrap] = true;
    }
    ShowImageChange();
}

bool ViewerWindow::ImageShown() {
    ScopedVariant polygon;
    return control.Call(member::GetViewPolygon, {}, polygon) == S_OK && polygon.vt == VT_BSTR &&
           TextOf(polygon.bstrVal) != NoImageText;
}

QString ViewerWindow::LoadedImagePath() {
    PropertyBag bag;
    if (control.SaveProperties(bag) != S_OK)
        return {};
    const VARIANT* path = bag.Find(L"ImagePath");
    return path != nullptr && path->vt == VT_BSTR ? TextOf(path->bstrVal) : QString();
}

void ViewerWindow::ForgetRefusedSteps() {
    std::fill(&refusedSteps[0][0], &refusedSteps[0][0] + 4, false);
}

bool ViewerWindow::ObliqueDataShown() {
    ScopedVariant properties;
    return control.Get(member::ImageProperties, properties) == S_OK && properties.vt == VT_BSTR &&
           DescribesObliqueData(TextOf(properties.bstrVal));
}

void ViewerWindow::ShowTitle(const QString& image) {
    setWindowTitle(image.isEmpty() ? tr("Aerial viewer") : tr("%1 - Aerial viewer").arg(image));
}

// The name the control gives the image shown is the current hit's while a hit list exists, so
// an image opened by path is named by its path.
void ViewerWindow::ShowImageChange() {
    changePending = false;
    QString name = loadedPath;
    ScopedVariant fileName;
    if (name.isEmpty() && control.Call(member::GetFileName, {}, fileName) == S_OK &&
        fileName.vt == VT_BSTR)
        name = TextOf(fileName.bstrVal);
    loaded = ImageShown();
    EnableZooms();
    obliqueShown = loaded && ObliqueDataShown();
    shownName = loaded ? name : QString();
    ShowTitle(shownName);
    // Two warehouses may hold images of the same name: the hit shown is told by its path.
    const int row = ReadHits(loaded ? LoadedImagePath() : QString());
    // An image opened by path is no hit for the control, whatever its name.
    const int shown = loadedPath.isEmpty() ? row : -1;
    if (shown != shownRow || shown < 0)
        ForgetRefusedSteps();
    shownRow = shown;
    ShowNavigation();
}

void ViewerWindow::EnableZooms() {
    for (QAction* action : zoomActions) {
        action->setEnabled(loaded);
        action->setToolTip(loaded ? action->text() : action->text() + tr(": no image is shown"));
    }
}

// A side's button answers from the sides the last search found; the hit list outlives the image
// shown, so a side still loads its image when none is shown.
void ViewerWindow::ShowNavigation() {
    const int count = hits->RowCount();
    const QString none = searched ? tr("The last search found nothing here") : tr("Search first");
    for (int side = 0; side < SideCount; ++side) {
        const bool enabled = count > 0 && available[side];
        const QString missing = side == SideCount - 1
                                    ? tr("No ortho image in the hit list")
                                    : tr("No image seen from %1 in the hit list").arg(Sides[side]);
        hits->EnableSide(side, enabled, count == 0 ? none : missing);
    }
    for (bool next : {false, true}) {
        const QString reason = WhyNoStep(next);
        hits->EnableStep(next, reason.isEmpty(), reason);
    }
}

// Previous and Next step from the hit shown to another hit of its side; at the end of the list
// without wrapping around the control answers success and stays.
QString ViewerWindow::WhyNoStep(bool next) const {
    const int count = hits->RowCount();
    if (count == 0)
        return searched ? tr("The last search found nothing here") : tr("Search first");
    if (!loaded)
        return tr("No image is shown");
    if (count < 2)
        return tr("The hit list holds one image");
    if (shownRow < 0)
        return tr("The image shown is not one of the hits");
    const bool wrap = hits->WrapAround();
    if (!wrap && shownRow == (next ? count - 1 : 0))
        return next ? tr("The image shown is the last hit; Wrap around goes on from the first")
                    : tr("The image shown is the first hit; Wrap around goes on from the last");
    if (refusedSteps[next][wrap])
        return tr("No other image seen from this side in the hit list");
    return {};
}

int ViewerWindow::ReadHits(const QString& shownPath) {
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
    return hits->MarkCurrent(shownPath);
}

// The height tool measures only with oblique image data: elsewhere its press fires 0 and its
// moves nothing.
QString ViewerWindow::MeasurementText(const ControlEvent& event) {
    if (event.name == "Height" && !obliqueShown)
        return tr("Heights need an oblique image");
    return readout.Of(event);
}

// Where the elevation tool finds no elevation it fires nothing and the control's last-error text
// says so; an image that gave no elevation at all has no elevation data.
void ViewerWindow::GestureEnded() {
    if (tool != Tool::Elevation || !loaded || elevationInGesture)
        return;
    ScopedVariant text;
    if (control.Call(member::GetLastErrorString, {}, text) != S_OK || text.vt != VT_BSTR)
        return;
    const QString lastError = TextOf(text.bstrVal).trimmed();
    if (!lastError.contains("elevation", Qt::CaseInsensitive))
        return;
    statusLine->Say(elevationRead ? tr("No elevation data at this point")
                                  : tr("This image has no elevation data"),
                    lastError);
}

// Events arrive inside a call into the control: what they ask for is done once the call is
// over, never from inside it.
void ViewerWindow::OnEvent(const ControlEvent& event) {
    events->Append(QString::fromStdString(event.Line()));
    const QString measured = MeasurementText(event);
    if (!measured.isEmpty())
        statusLine->Say(measured);
    if (event.name == "Elevation")
        elevationRead = elevationInGesture = true;
    if (event.name == "ImageExtracted") {
        extractedFrom = shownName;
        saveExtraction->setEnabled(true);
    }
    if (event.name == "ImagesAvailable")
        ForgetRefusedSteps();
    if (event.name == "ImagesAvailable" && event.arguments.size() == 10) {
        if (!availabilityHeard)
            std::fill(std::begin(available), std::end(available), false);
        availabilityHeard = true;
        for (int side = 0; side < SideCount; ++side)
            for (int index : ClassesOfSide[side])
                available[side] = available[side] || event.arguments[index] != "0";
    }
    if (event.name == "Location" && event.arguments.size() == 2) {
        const double latitude = QString::fromStdString(event.arguments[0]).toDouble();
        const double longitude = QString::fromStdString(event.arguments[1]).toDouble();
        // A click of the search tool searches there when there is a warehouse to search.
        const bool searchHere = tool == Tool::Search;
        QTimer::singleShot(0, this, [this, latitude, longitude, searchHere] {
            search->PointChosen(latitude, longitude);
            if (searchHere && !search->Warehouses().isEmpty())
                search->RequestSearch();
        });
    }
    if (event.name == "ImageLoaded") {
        loadedPath = opening;
        ++loads;
        elevationRead = false;
    }
    if ((event.name == "ImagesAvailable" || event.name == "ImageLoaded") && !changePending) {
        changePending = true;
        QTimer::singleShot(0, this, [this] {
            if (changePending)
                ShowImageChange();
        });
    }
}

} // namespace viewer
