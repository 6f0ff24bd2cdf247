// The person's viewer: the control's window in the middle; a tool bar with the tools, the zoom
// and the compass and copyright switches; the search, the hit list with navigation, and the
// event log as panels; files and addresses opened, extractions saved and the image's
// properties shown from the menus. The status bar's line says the chosen tool's gesture, the
// last measurement, and the last-error text of a call that failed; tool tips and menus leave it
// alone. The title names the image shown.
// Every action is a call on the control's dispatch interface, or a short sequence of them.
#pragma once

#include "host/viewer/ControlConnection.h"
#include "host/viewer/ControlWidget.h"
#include "host/viewer/DispatchIds.h"
#include "host/viewer/Readout.h"
#include "host/viewer/StatusLine.h"

#include <QMainWindow>

class QAction;
class QDockWidget;

namespace viewer {

class EventPanel;
class HitPanel;
class SearchPanel;

class ViewerWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ViewerWindow(ControlConnection& control, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // The window's size when the program starts.
    static QSize DefaultSize() { return QSize(1100, 760); }

    // Replaces the image shown by a file or an "http:" address; false when the control could
    // not open it (no image is shown then).
    bool Open(const QString& path);
    ControlWidget& View() { return *view; }
    EventPanel& Events() { return *events; }
    SearchPanel& Search() { return *search; }
    HitPanel& Hits() { return *hits; }
    StatusLine& Status() { return *statusLine; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One dispatch call; then the control's window is brought up to date and the status line
    // shows the call's outcome: its last-error text, or the reason when a failure left none.
    HRESULT Call(DISPID id, std::vector<ScopedVariant> arguments = {}, const QString& reason = {});
    HRESULT CallFor(DISPID id, std::vector<ScopedVariant> arguments, ScopedVariant& result);
    HRESULT Put(DISPID id, ScopedVariant value);
    void ShowOutcome(HRESULT status, const QString& reason = {});
    // The status line (and its tool tip) leads with why the path could not be opened, then the
    // call's outcome.
    void ShowOpenFailure(const QString& path);
    // The status line (and its tool tip) leads with the cause the viewer knows of a failure,
    // then the call's outcome.
    void ShowFailureCause(const QString& cause);

    void BuildMenus();
    void BuildToolBars();
    void BuildPanels();
    // Gives a dock the room along the orientation when the window's change there (negative:
    // shrinking) goes the way to it.
    void FitDock(QDockWidget* dock, Qt::Orientation orientation, int room, int change);
    void OnEvent(const ControlEvent& event);
    // The line for a measuring event: its readout, or why the image gives no figure.
    QString MeasurementText(const ControlEvent& event);
    // A gesture of the elevation tool that read no elevation says why.
    void GestureEnded();
    void ChooseTool(Tool tool);
    // After an image came or went: the title, the hit table and its mark, the navigation.
    void ShowImageChange();
    void ShowTitle(const QString& image);
    bool ImageShown();
    // The path or address of the image the control loaded last, as it persists it.
    QString LoadedImagePath();
    // Whether the control measures the image shown with oblique image data.
    bool ObliqueDataShown();
    void ShowNavigation();
    void EnableZooms();
    // Why Next (or Previous) cannot succeed; empty when it can.
    QString WhyNoStep(bool next) const;
    // A new hit list, or another image shown: the control may step again.
    void ForgetRefusedSteps();

    void OpenFile();
    void OpenAddress();
    void SaveExtraction();
    void ShowProperties();
    void SearchAt(const QString& warehouses, double latitude, double longitude);
    void NavigateFrom(const QString& side);
    void Walk(DISPID id, bool wrapAround);
    // Reads the hit list into the table and marks the image at the path; answers its row, -1
    // when it is none of the hits.
    int ReadHits(const QString& shownPath);

    ControlConnection& control;
    ControlWidget* view = nullptr;
    EventPanel* events = nullptr;
    SearchPanel* search = nullptr;
    HitPanel* hits = nullptr;
    StatusLine* statusLine = nullptr;
    // The dock of the side panels' column (the search's), and the hits' dock.
    QDockWidget* sideDock = nullptr;
    QDockWidget* hitsDock = nullptr;
    QAction* saveExtraction = nullptr;
    std::vector<QAction*> toolActions; // by Tool value
    Tool tool = Tool::Pointer;
    Readout readout;
    // The path being opened with Open, while it is loaded.
    QString opening;
    // An image change waits to be shown once the call that made it is over; the path Open
    // loaded, empty for an image the control chose (a search or a navigation).
    bool changePending = false;
    QString loadedPath;
    // The sides the last search found (N, E, S, W, O), gathered over its warehouses.
    bool available[5] = {};
    bool availabilityHeard = false;
    bool searched = false;
    // The name of the image shown (as the title gives it), and of the image shown when the
    // control made its last extraction.
    QString shownName;
    QString extractedFrom;
    // The image shown: whether there is one, its row in the hits when the control chose it from
    // them (-1 otherwise), and whether its image data is oblique.
    bool loaded = false;
    // Zoom in, Zoom out and Zoom 1:1: offered while an image is shown.
    QList<QAction*> zoomActions;
    int shownRow = -1;
    bool obliqueShown = false;
    // The steps from the shown row the control answered it cannot make, by [next][wrap around].
    bool refusedSteps[2][2] = {};
    // Images loaded so far, counted by ImageLoaded.
    int loads = 0;
    // The elevation tool gave a figure on the image shown, and in the gesture going on.
    bool elevationRead = false;
    bool elevationInGesture = false;
    // The text of the last call's outcome.
    QString outcome;
};

} // namespace viewer
