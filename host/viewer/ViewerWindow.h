// The person's viewer: the control's window in the middle; a tool bar with the tools, the zoom
// and the compass and copyright switches; the search, the hit list with navigation, and the
// event log as panels; files and addresses opened, extractions saved and the image's
// properties shown from the menus; the last-error text in the status bar. Every action is a
// call on the control's dispatch interface.
#pragma once

#include "host/viewer/ControlConnection.h"
#include "host/viewer/ControlWidget.h"

#include <QMainWindow>

class QAction;

namespace viewer {

class EventPanel;
class HitPanel;
class SearchPanel;

class ViewerWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ViewerWindow(ControlConnection& control, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Loads a file or an "http:" address; false when the control refused it.
    bool Open(const QString& path);
    ControlWidget& View() { return *view; }
    EventPanel& Events() { return *events; }
    SearchPanel& Search() { return *search; }
    HitPanel& Hits() { return *hits; }

private:
    // One dispatch call; then the control's window is brought up to date and the status bar
    // shows the call's last-error text.
    HRESULT Call(DISPID id, std::vector<ScopedVariant> arguments = {});
    HRESULT CallFor(DISPID id, std::vector<ScopedVariant> arguments, ScopedVariant& result);
    void Put(DISPID id, ScopedVariant value);
    void ShowOutcome(HRESULT status);

    void BuildMenus();
    void BuildToolBars();
    void BuildPanels();
    void OnEvent(const ControlEvent& event);

    void OpenFile();
    void OpenAddress();
    void SaveExtraction();
    void ShowProperties();
    void SearchAt(const QString& warehouses, double latitude, double longitude);
    void ReadHits();

    ControlConnection& control;
    ControlWidget* view = nullptr;
    EventPanel* events = nullptr;
    SearchPanel* search = nullptr;
    HitPanel* hits = nullptr;
    QAction* saveExtraction = nullptr;
    std::vector<QAction*> toolActions; // by Tool value
    bool hitsPending = false;
};

} // namespace viewer
