// CQuorvantelViewerCtrl: the viewer control. It holds the loaded image and its measurement
// geometry, the view state bound to its window, the canvas with its drawing objects, the
// annotations, the overlays, the persisted properties and the last-error text, and owns one
// part per concern, each in a folder below the control that never includes this header:
//   viewState   view/ControlView          the scroll-bar state, page and line steps, resize guards
//   painter     paint/ControlPainter      the back buffer, its reuse across scrolls, the overlays,
//                                         the crosshair, the tools' bands and focus rectangles
//   tools       tools/ToolUserInterfaces  one user interface per row of tools/ToolTable.h, the
//                                         one table of what each Tool value is
//   search      search/SearchState        warehouses, hits, filter, sort, walk and navigation
//   layerSet    layers/LayerSet           the layers and their drawing object
//   extraction  extract/Extraction        the options, the extracted bytes, drawing and encoding
// The events (ids, names, argument types, their text) are one table in events/ControlEvents.h.
//
// The members are declared in their order of construction (destruction runs in reverse). The
// member functions live in object/ (construction, persistence, placement, object safety, and
// the forwards to the owned parts: PaintMembers.cpp, SearchMembers.cpp, LayerMembers.cpp,
// ExtractMembers.cpp) and in the folders above the control, which include this header:
// window/ (the window's messages, scroll bars, size, zoom and the paint entry points),
// dispatch/ (the dispatch table, the last-error and status texts, firing the events), module/
// (the module, factories and about box), load/ (Load and Unload), input/ (the mouse and key
// messages routed by the tool table, the Tool property) and queries/ (the image queries).
//
// Events and what a container may do inside them. Every event is fired synchronously from
// inside the dispatch call or window message that causes it, and the container's handler may
// call back into the control: any dispatch member and property, any message to the window, and
// Release of its last reference.
// - The control holds a reference on itself for each dispatch call and window message, so a
//   last Release inside an event frees it only when the outermost call returns; nothing that
//   runs after the event touches freed memory. Unadvising inside an event is safe the same way.
// - Code that fires re-reads nothing the handler may have replaced: the input handlers read Tool
//   once per message and finish the message with the tool that began it; a search keeps its own
//   copies of the warehouse lists and its hits and publishes them when it ends, so a search
//   started inside ImagesAvailable (SearchAndLoad, UpdateImageList, a tool's search) finishes
//   first and the outer search's results are the ones left. Location, Distance, Area, Bearing,
//   Height, Elevation and WalkingMan come from the tools' mouse and key messages; Zoom and
//   ViewUpdated from the zoom and scroll code and the zoom and pan tools; ImagesAvailable from
//   the search; ImageLoaded from Load; ImageExtracted from the extract tool.
// - A change of Tool (and a loss of the mouse capture) ends the drag in progress unfinished:
//   the band is painted over, the capture is given back, the pan tool's overlays and
//   DisplayCompass come back, and the new tool starts without a press. DisplayCompass set
//   while the pan tool drags is the value its release restores.
// - A load of a hit of the list (SearchAndLoad, the NavigateView members, the navigate tool)
//   sets the hit's index, its side letter and the crosshair before ImageLoaded fires, so that a
//   handler reads the hit it shows. When the handler loads or unloads an image, the navigation's
//   steps after the event (the kept zoom, the view on the crosshair) are left undone.
// - Unload, Load, Zoomfactor, RemoveAllLayers and the others act at once; the message or call
//   that fired the event then finishes on the new state (a tool detached by Unload measures
//   nothing more), and the next paint shows that state.
#pragma once

#include "control/extract/Extraction.h"
#include "control/layers/LayerSet.h"
#include "control/object/ObjectSafety.h"
#include "control/paint/ControlPainter.h"
#include "control/paint/OverlayVisibility.h"
#include "control/search/SearchState.h"
#include "control/tools/ToolUserInterfaces.h"
#include "control/view/ControlView.h"
#include "control/view/LumivaneViewInfo.h"
#include "control/view/ScrollImageViewInfo.h"
#include "drawing/annotations/AnnotationArrayDrawingObject.h"
#include "drawing/canvas/Canvas.h"
#include "drawing/objects/ImageDrawingObject.h"
#include "drawing/overlays/CopyrightDrawingObject.h"
#include "drawing/overlays/WatermarkDrawingObject.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"
#include "imagemodel/image/Image.h"
#include "platform/mfc.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace QuorvantelInternalUseOnlyTypes {
class QuorvImageData;
class OrthoImageData;
} // namespace QuorvantelInternalUseOnlyTypes

class CQuorvantelViewerCtrl : public COleControl, private UITypes::PaintSource {
public:
    // The view state bound to the control's window.
    using ViewInfo = UITypes::LumivaneViewInfo<CQuorvantelViewerCtrl>;

    // Result codes of the dispatch methods.
    static constexpr HRESULT ImageAlreadyLoaded = MakeHresult(0x80040202u);
    static constexpr HRESULT ImageCannotBeOpened = MakeHresult(0x80040205u);
    static constexpr HRESULT InvalidInputParameter = MakeHresult(0x80040220u);
    static constexpr HRESULT NoMatchingImage = MakeHresult(0x80040221u);

    // The persisted properties' version: major 1, minor 1.
    static constexpr DWORD PropertyVersion = 0x10001;
    static constexpr int InitialWidth = 500;
    static constexpr int InitialHeight = 350;
    // A crosshair latitude meaning that no crosshair is set.
    static constexpr double NoCrosshair = -10000.0;

    using Annotations = QVTDrawing::AnnotationArrayDrawingObject::Annotations;

    // What a save writes now: the bars' positions (the loaded ones before the window exists)
    // and the image path.
    struct PersistedValues {
        LONG scrollX = 0;
        LONG scrollY = 0;
        std::wstring imagePath;
        bool operator==(const PersistedValues&) const = default;
    };

    // A new control without any reference yet; the factory takes the first one.
    static CQuorvantelViewerCtrl* CreateObject();

    CQuorvantelViewerCtrl();
    ~CQuorvantelViewerCtrl() override;

    // ---- Framework hooks (object/)
    BOOL OnSetObjectRects(const RECT* position, const RECT* clip) override;
    void DoPropExchange(CPropExchange* exchange) override;
    void OnResetState() override;
    // The scroll position and image path change by scrolls and loads as well as by puts.
    bool PersistedValuesChanged() const override;
    void NotePersistedValues() override;
    DWORD GetControlFlags() const override;
    DWORD GetMiscStatus() const override;
    void OnProperties() override;

    // ---- The about box (module/)
    void AboutBox();

    // ---- Last-error text, status text and events (dispatch/)
    std::wstring GetLastErrorString() const { return lastErrorText; }
    // Appends text as a new line of the last-error text; swallows any exception.
    void AppendLastError(const std::wstring& text);
    // Appends text, then each message of the status chain, outermost first, on lines of their
    // own; swallows any exception.
    void AppendStatusMessages(const std::wstring& text, ReturnStatusPoolPtr& status);
    void ClearLastError() { lastErrorText.clear(); }
    // The status text becomes the string resource.
    void SetStatusText(UINT stringId);
    // Change notification of src and AutoUpdateImageList.
    void OnPropertyChanged();
    void OnDisplayCompassChanged();
    // Redraw flag set and the whole control invalidated with erase. It leaves the last-error
    // text: only the entry of a dispatch call empties it.
    void RedrawControl();

    void FireLocation(double latitude, double longitude);
    void FireDistance(double distance);
    void FireArea(double area);
    void FireBearing(double bearing);
    void FireHeight(double height);
    void FireZoom(double zoom);
    void FireElevation(double elevation);
    void FireWalkingMan(double distance);
    // nn, ns, ne, nw, cn, cs, ce, cw, no, co.
    void FireImagesAvailable(const std::array<short, 10>& available);
    void FireImageLoaded(short flag);
    void FireViewUpdated(short flag);
    void FireImageExtracted(std::uint32_t length);

    // ---- Small properties and methods kept by value
    const std::wstring& GetSrc() const { return src; }
    void SetSrc(const std::wstring& value);
    short GetAutoUpdateImageList() const { return AutoUpdateImageList; }
    void SetAutoUpdateImageList(short value);
    // 0 while the pan tool drags.
    short GetDisplayCompass() const {
        return overlays.Panning() ? short{0} : overlays.DisplayCompass();
    }
    void SetDisplayCompass(short value);
    int GetTool() const { return Tool; }
    // Stores the text when it is not null or empty; 0.
    int SetDefaultCopyrightText(BSTR text);
    // Stores the crosshair (x = longitude, y = latitude, radians) unchecked and redraws; 0.
    int DoSetCrosshairLocation(double latitude, double longitude);
    // Deprecated: always E_FAIL, arguments untouched.
    int GetFirstThumbNail(BSTR* name, BSTR* key, double hitScore);

    // ---- The search, the hit list and navigation: the state is control/search/'s
    // (ViewerSearch::SearchState); these members, in object/SearchMembers.cpp, forward to it
    // and load hits, move the crosshair and fire ImagesAvailable.
    void SetSort(short cardinal);
    // nn, ns, ne, nw, cn, cs, ce, cw, nei_ortho, com_ortho; applies the filter to the hit list
    // and fires ImagesAvailable; 0.
    int Filter(const std::array<bool, 10>& flags);
    void ApplySearchFilter();

    // Latitudes and longitudes in radians. The warehouse list holds entries separated by ';':
    // an "http:" entry names a network warehouse (its path up to the last '/', its name after
    // it), any other the path of a local index file.
    int SearchAndLoad(BSTR warehousePath, double latitude, double longitude);
    int SearchAndLoadDeg(BSTR warehouseInfo, double latitude, double longitude);
    // Searches the last list's warehouses again at the crosshair: 0 when it found hits, E_FAIL
    // otherwise or when no crosshair is set (the list is then kept).
    int UpdateImageList();
    using Hits = ViewerSearch::Hits;
    // Fills the hit list from every warehouse of the last list; true when it holds a hit.
    bool SearchAllWarehouses(double latitude, double longitude);
    // Network image addresses asking for tiles; off by default.
    void SetTiledNetworkRequests(bool on) { search.hits.SetTiledNetworkRequests(on); }

    // Where GetFirstIMageData and GetNextIMageData write a hit; null members are skipped.
    using HitDataArguments = ViewerSearch::HitDataArguments;
    int GetFirstIMageData(const HitDataArguments& out);
    // The walk stops at the hit count: past the end every call answers E_FAIL.
    int GetNextIMageData(const HitDataArguments& out);
    std::wstring GetFullPath(const std::wstring& direction);

    int NavigateViewFrom(const std::wstring& direction);
    int NavigateViewFromAngle(double angle, double variance);
    int NavigateViewPrev(bool wrapAround);
    int NavigateViewNext(bool wrapAround);
    // Searches at the point (x longitude, y latitude) and loads the best image of the letter.
    void NavigateToLocation(const Location& point, const std::wstring& letter);
    void NavigateToLocationSameDirection(const Location& point);
    // A search a tool starts from a mouse message: a failure stops here, and the lines of the
    // warehouses that could not be searched stay in the last-error text.
    void SearchFromTool(double latitude, double longitude);
    // The navigate tool's walk starts again at the crosshair (emptied without one).
    void RestartNavigateWalk();

    // ---- Extraction options and result: the extraction (extract/) and its forwards
    // (object/ExtractMembers.cpp)
    int SetExtractToolOptions(short watermarkLevel, short imageQuality, short includeOverlays,
                              short disableCopyright, short disableCompass, short imageType);
    // Copies min(buffer size, length) bytes of the extracted image into the buffer: 0, or
    // E_FAIL without an extracted image or without a buffer.
    int GetExtractedJPEG(std::span<std::uint8_t> buffer) const;
    // The same through automation: the target receives a new array of VT_UI1 holding
    // min(bufferLength, length) bytes.
    int GetExtractedJPEG(VARIANT* target, LONG bufferLength) const;
    std::uint32_t GetExtractedImageLength() const;
    // Keeps the encoded bytes of a new extraction (empty: none); false, keeping none, when
    // they cannot be copied.
    bool StoreExtractedImage(std::span<const std::uint8_t> bytes);
    // Draws the cut (the image's pixels from origin on, size pixels) with the overlays the
    // options ask for, encodes it, keeps the bytes and fires ImageExtracted; failures go to
    // the last-error text. A cut that alone holds its pixels gets the drawn pixels.
    void BuildExtractImage(const std::shared_ptr<QVTImaging::ImageBitmap>& cut,
                           const XYPair<double>& origin, const XYPair<double>& size);
    // The rows of the bands the extract is drawn in (0: about a megabyte of pixels a band).
    void SetExtractBandRows(int rows) { extraction.SetBandRows(rows); }
    const ViewerExtract::ExtractionOptions& GetExtractionOptions() const {
        return extraction.Options();
    }

    // ---- The window (window/): creation and the message map
    int OnCreate(CREATESTRUCTW* create) override;

    // ---- Loading and unloading (load/)
    int Load(const std::wstring& path);
    int Unload();
    void ResizeToCurrentSize();
    // The control's own copy of the image's measurement geometry; an unknown kind is reported
    // in the last-error text.
    void CreateViewImageData();
    void AttachActiveTool();
    // 0 to 3 from a bearing: [135, 225) 0, [225, 315) 1, [315, 45) 2, [45, 135) 3; 0 without
    // image.
    int OrientationIndexFromAngle(const AngleMeasure& angle) const;

    // ---- Painting: the entry points (window/) and the painter's forwards (object/)
    void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) override;
    LRESULT OnPrint(HDC dc);
    // The back buffer and the crosshair into the window, while presenting is enabled.
    void PresentToWindow(bool crosshair);
    void DrawOverlays();
    void EraseOverlays();
    // A tool's rubber band or focus rectangle over the window's pixels.
    void DrawTransient(const UITypes::TransientFigure& figure);
    // Before the view state scrolls the window's pixels.
    void BeforeWindowScroll() { painter.TakeWindowRendering(); }

    // ---- Scrolling and the view (window/)
    void SetScrollSizes(int totalWidth, int totalHeight);
    void OnHScroll(UINT code, int position);
    void OnVScroll(UINT code, int position);
    void OnSize(UINT type, int width, int height);
    BOOL OnMouseWheel(UINT flags, short zDelta, POINT point);
    // Pans the view; ViewUpdated(1) when it moved. Answers the distance scrolled.
    XYPair<int> ScrollByAndNotify(const XYPair<int>& delta);
    int ViewCenter();
    int ViewCrosshair();
    double GetZoomfactor() const;
    void SetZoomfactor(double zoom);
    int ZoomIn();
    int ZoomOut();
    void DisplayCopyright(short flag);
    int GetClientSize(unsigned* width, unsigned* height);
    const std::shared_ptr<ViewInfo>& GetViewInfo() const { return viewInfo; }
    const std::shared_ptr<QVTImaging::Image>& GetImage() const { return image; }

    // ---- Image queries (queries/). While a hit list exists the current hit answers the file
    // name, shot angle and orientation; otherwise the loaded image does.
    std::wstring GetFileName() const;
    // Radians.
    float GetShotAngle() const;
    // "N", "E", "S", "W" or "O"; empty without image.
    std::wstring GetImageOrient() const;
    // Latitude and longitude of the four footprint corners, radians.
    std::wstring GetShotPolygon() const;
    // "month/day/year" and "hour:minute:second" of the image's creation, local time.
    std::wstring GetShotDate() const;
    std::wstring GetShotTime() const;
    // "x, y" of a ground point in the window (flag 0), the container (1) or on the screen (2).
    std::wstring GetScreenLocation(double latitude, double longitude, short flag);
    // Latitude and longitude of the client rectangle's corners, clockwise from the top left.
    std::wstring GetViewPolygon();
    // The properties text of the control's image data; empty without one.
    std::wstring GetImageProperties() const;
    static std::wstring
    BuildImagePropertiesText(const QuorvantelInternalUseOnlyTypes::ImageData& data);
    static std::wstring FormatCornerText(const GeometryObjects::GeoObject& polygon);
    static std::wstring
    FormatObliqueProperties(const QuorvantelInternalUseOnlyTypes::QuorvImageData& data);
    static std::wstring
    FormatOrthoProperties(const QuorvantelInternalUseOnlyTypes::OrthoImageData& data);

    // ---- Layers: the layer set (layers/) and its forwards (object/LayerMembers.cpp). Points
    // are latitude and longitude in radians; an element beyond the end of either span cannot
    // be read: it is skipped with InvalidInputParameter and the status text 1005, and the
    // readable ones are still added.
    int AddLayerPoints(int count, std::span<const double> latitudes,
                       std::span<const double> longitudes);
    int AddLayerPoint(double latitude, double longitude);
    int AddLayerLine(double latitude1, double longitude1, double latitude2, double longitude2);
    int AddLayer(int colour, short lineWidth);
    int AddGroup(int layerId);
    int SelectLayer(int layerId);
    int SelectGroup(int groupId);
    int SelectLayerGroup(int layerId, int groupId);
    int RemoveLayer(int layerId);
    int RemoveGroup(int groupId);
    int RemoveLayerGroup(int layerId, int groupId);
    int CreateLayerPoints(int colour, short lineWidth, int count, std::span<const double> latitudes,
                          std::span<const double> longitudes);
    int CreateGroupPoints(int layerId, int count, std::span<const double> latitudes,
                          std::span<const double> longitudes);
    int CreateGroupLine(int layerId, double latitude1, double longitude1, double latitude2,
                        double longitude2);
    int SetLayerColor(int layerId, int colour, bool redraw);
    int SetFillColor(int layerId, int colour, bool redraw);
    int SetLayerLineWidth(int layerId, short lineWidth, bool redraw);
    int SetLayerVisible(int layerId, bool visible);
    int SetLayerType(int layerId, short type);
    int SetLayerLineStyle(int layerId, int lineStyle, bool redraw);
    int ClearLayerLineStyle(int layerId, bool redraw);
    int SetLayerFillStyle(int layerId, int fillStyle, bool redraw);
    int ClearLayerFillStyle(int layerId, bool redraw);
    int ClearLayer(int layerId);
    void ClearAllLayers();
    int RemoveAllLayers();
    // Drops the cached image positions of every group, so the next drawing projects again.
    void ClearLayerProjections() { layerSet.ClearProjections(); }
    const std::vector<QVTDrawing::DrawingLayer>& GetLayers() const { return layerSet.Layers(); }
    int GetActiveLayerId() const { return layerSet.ActiveLayerId(); }
    int GetActiveGroupId() const { return layerSet.ActiveGroupId(); }

    // ---- Input routing and the Tool property (input/)
    // The view state the tools auto-scroll while they hold the capture.
    using ScrollViewInfo = UITypes::ScrollImageViewInfo<CQuorvantelViewerCtrl>;

    // A number of the tool table selects its tool; any other value selects none and shows the
    // arrow.
    void SetTool(int type);
    void OnLButtonDown(UINT flags, const XYPair<int>& point);
    void OnLButtonUp(UINT flags, const XYPair<int>& point);
    void OnLButtonDblClk(UINT flags, const XYPair<int>& point);
    void OnMouseMove(UINT flags, const XYPair<int>& point);
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    // A mouse-button, mouse-move or key-down message of the window to its handler.
    void RouteInput(UINT message, WPARAM wParam, LPARAM lParam);
    // Ends the active tool's drag unfinished (a change of Tool, a loss of the capture, a press
    // that comes before its release).
    void EndGesture();
    // The user interface of a Tool value, else null.
    UITypes::ToolUserInterface* GetToolUI(int tool);
    const UITypes::ToolUserInterface* GetToolUI(int tool) const;
    // Every tool forgets the view state and the image data.
    void DetachTools();

    // ---- What the tools ask of the control (input/, queries/)
    // Fires an event of the table that carries one measured double; any other id fires nothing.
    void FireMeasureEvent(DISPID event, double value);
    HINSTANCE GetResourceHandle() const { return AfxGetInstanceHandle(); }
    // The cursor shown over the client area of this control's window (the chosen tool's);
    // other windows of the class keep theirs.
    void SetWindowCursor(HCURSOR cursor) { windowCursor = cursor; }
    HCURSOR GetWindowCursor() const { return windowCursor; }
    // WM_SETCURSOR: shows the window's cursor over the client area; false when it is not the
    // control's to show.
    bool OnSetCursor(HWND window, UINT hitTest);
    // The loaded image's elevation at a ground point in the length unit of the image's
    // coordinate system; false, with a line in the last-error text, when there is none.
    bool GetElevationAt(const Location& location, LengthMeasure& elevation);

    // ---- State for the folders of the control and for tests
    const std::wstring& GetStatusText() const { return statusText; }
    const Location& GetCrosshair() const { return crosshair; }
    const std::array<bool, 10>& GetFilterFlags() const { return search.hits.FilterFlags(); }
    bool GetCardinalSort() const { return search.hits.CardinalSort(); }
    const std::wstring& GetImagePath() const { return ImagePath; }
    LONG GetScrollPosX() const { return viewState.Saved().x; }
    LONG GetScrollPosY() const { return viewState.Saved().y; }
    bool GetRedrawFlag() const { return painter.RedrawAsked(); }
    const std::vector<int>& GetCanvasOrder() const { return canvas.GetZOrder(); }
    const std::shared_ptr<QVTDrawing::RestoreCopyrightDrawingObject>& GetCopyrightOverlay() const {
        return copyrightOverlay;
    }
    const std::shared_ptr<QVTDrawing::RestoreWatermarkDrawingObject>& GetCompassOverlay() const {
        return compassOverlay;
    }
    int GetCopyrightOverlayId() const { return copyrightOverlayId; }
    int GetCompassOverlayId() const { return compassOverlayId; }
    const UITypes::AreaToolUI<CQuorvantelViewerCtrl>& GetAreaTool() const { return tools.Area(); }
    const UITypes::DistanceToolUICtrl<CQuorvantelViewerCtrl>& GetDistanceTool() const {
        return tools.Distance();
    }
    const Annotations& GetAnnotations() const { return annotations; }
    Hits& HitList() { return search.hits.List(); }
    const Hits& GetHitList() const { return search.hits.List(); }
    const WarehouseHitData& GetCurrentHit() const { return search.navigation.CurrentHit(); }
    int GetCurrentHitIndex() const { return search.navigation.CurrentIndex(); }
    const std::wstring& GetCurrentDirectionLetter() const {
        return search.navigation.DirectionLetter();
    }
    const std::vector<std::wstring>& GetWarehouseNames() const {
        return search.hits.WarehouseNames();
    }
    const std::vector<std::wstring>& GetWarehousePaths() const {
        return search.hits.WarehousePaths();
    }

protected:
    std::span<const DispatchEntry> GetDispatchMap() const override;
    std::span<const EventEntry> GetEventMap() const override;
    ControlTypeNames GetTypeNames() const override;
    const CLSID& GetClassIdentifier() const override;
    bool QueryInterfaceMap(REFIID iid, void** object) override;
    void OnDispatchEntry(const DispatchEntry& entry, bool put) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool IsShowingImage() const;
    PersistedValues CurrentPersistedValues() const;
    RECT ClientRectangle() const;
    // What the painter asks of the control (object/).
    HWND PaintWindow() const override { return GetSafeHwnd(); }
    bool ShowsImage() const override { return IsShowingImage(); }
    void LendView(QVTDrawing::Canvas& target) override;
    double ViewZoom() const override;
    bool CompassShown() const override { return overlays.CompassDrawn(); }
    bool CopyrightShown() const override { return overlays.CopyrightDrawn(); }
    bool CrosshairInView(XYPair<int>& at) override;
    void DisplayFailed(const std::wstring& message) override;
    // The painter's forwards.
    void CatchUpBackBuffer() { painter.CatchUpBackBuffer(); }
    void ForgetRendering() { painter.ForgetRendering(); }
    void DiscardOverlayBackgrounds() { painter.DiscardOverlayBackgrounds(); }
    void OnBarScroll(unsigned packedCode, UINT code, int position);
    // A tool holds the button down.
    bool ToolDragging();
    // Input or a call that is not a bar step: bar steps nobody ended end (outside a drag and
    // outside a bar step's own handling), and the copyright line comes back.
    void EndUnendedBarMove();
    // The view takes the client area's size (without a view, the scroll sizes do).
    void TakeClientSize();
    // One round of the size handler: the view takes the size (without a view or with an empty
    // size, the scroll sizes take the client area's); ViewUpdated(0) when asked and a view
    // exists.
    void ResizeTo(int width, int height, bool notify);
    int ZoomBy(bool in);
    // Search and navigation steps that load a hit (object/SearchMembers.cpp).
    // What showing a hit of the list sets: its index, its side letter (empty: the letter of the
    // image's bearing, none without an image) and the crosshair.
    struct HitArrival {
        int index;
        std::wstring letter;
        Location crosshair;
    };
    void ArriveAtHit(const HitArrival& hit);
    // Unload, then LoadHit; a hit that cannot be opened still arrives (without a letter of its
    // image).
    int SwitchToHit(const std::wstring& path, const HitArrival& hit);
    int LoadBestHit(std::size_t best, double latitude, double longitude);
    // The status text of a hit not chosen; answers the result code.
    int RefuseChoice(const ViewerSearch::HitChoice& choice);
    // The best hit of the side, loaded keeping the zoom, with the crosshair shown (a copy: the
    // unload empties the control's).
    int NavigateFromSide(const std::wstring& direction, Location shownCrosshair);
    // Switches to the hit and loads it keeping the zoom, the view centred on the crosshair.
    int LoadKeepingView(int index, Location shownCrosshair);
    int NavigateStep(bool next, bool wrapAround);
    void SetCurrentLetterFromImage();
    // Load with the hit's arrival set before ImageLoaded fires (load/); Load is LoadShowing
    // without a hit.
    int LoadHit(const std::wstring& path, const HitArrival& hit);
    int LoadShowing(const std::wstring& path, const HitArrival* hit);
    bool OpenForLoad(const std::wstring& path, std::shared_ptr<QVTImaging::Image>& opened,
                     ReturnStatusPoolPtr& status);
    void ShowLoadedImage(const HitArrival* hit);
    void SetImageCopyright();
    void RenderImageCompass();
    // The compass rose of the loaded image, turned by its bearing; false when none is made.
    bool RenderCompassPicture(QVTImaging::ImageBitmap& rose);
    void DropCompassPicture();
    void RecalculateFrame();
    using PressHandler = void (UITypes::ToolUserInterface::*)(UINT, const XYPair<int>&);
    void Press(PressHandler pressOf, UINT flags, const XYPair<int>& point);
    void BeginDrag(int tool);
    void EndDrag();
    void ShowArrowCursor();
    void AddDrawingObjects();
    // What the layer set asks of the control (object/LayerMembers.cpp).
    class LayerHost;
    template <class Method, class... Arguments>
    auto ForwardToLayerSet(Method method, Arguments&&... arguments);
    // Draws the layer at this place of the layer list straight into the back buffer over the
    // last rendering and presents it.
    void DrawLayerAtOnce(int index);
    // What the extraction asks of the control (object/ExtractMembers.cpp).
    class ExtractHost;

    // The nested IObjectSafety, set up with the base.
    XObjectSafety objectSafety{*this};

    // In the order of construction.
    std::wstring statusText;
    std::shared_ptr<QVTImaging::Image> image;
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData> imageData;
    // The scroll-bar state of the window.
    UITypes::ControlView viewState;
    std::shared_ptr<ViewInfo> viewInfo;
    Location crosshair{NoCrosshair, NoCrosshair};
    // The warehouses, hits, filter, sort, walk and navigation of the search.
    ViewerSearch::SearchState search;
    int Tool = 0;
    UITypes::ToolUserInterfaces<CQuorvantelViewerCtrl> tools{this};
    Annotations annotations;
    std::shared_ptr<QVTDrawing::AnnotationArrayDrawingObject> annotationDrawing;
    // Whether the compass and the copyright line are drawn.
    UITypes::OverlayVisibility overlays;
    std::wstring defaultCopyrightText;
    ViewerLayers::LayerSet layerSet;
    // The back buffer, its rendering and what reaches the window.
    UITypes::ControlPainter painter{*this};
    std::shared_ptr<QVTDrawing::ImageDrawingObject> imageDrawing;
    QVTDrawing::Canvas canvas;
    int copyrightOverlayId = -1;
    int compassOverlayId = -1;
    std::shared_ptr<QVTDrawing::RestoreCopyrightDrawingObject> copyrightOverlay;
    std::shared_ptr<QVTDrawing::RestoreWatermarkDrawingObject> compassOverlay;
    ViewerExtract::Extraction extraction;
    std::wstring lastErrorText;
    std::wstring ImagePath;
    // The persisted values when the modified flag was last cleared (a load, a save, InitNew).
    PersistedValues notedPersisted;
    std::wstring src;
    short AutoUpdateImageList = 0;
    HCURSOR windowCursor = nullptr;
    // A bar step is being handled (its events included).
    bool handlingBarStep = false;
};
