// CQuorvantelViewerCtrl: the viewer control. It owns the loaded image and its measurement
// geometry, the view state bound to its window, the scroll-bar state (view/), the canvas with
// its drawing objects, the painter with the back buffer (paint/), the ten tool user interfaces,
// the search hits, the annotations and layers, the extraction options and result, the
// persisted properties and the last-error text.
//
// The members are declared in their order of construction (destruction runs in reverse). The
// owned parts' folders (view/, paint/, tools/, resources/ and the others below the control)
// never include this header; the member functions live in object/ (construction,
// persistence, placement, the forwards to the owned parts) and in the folders above the
// control: window/ (the window's messages, scroll bars, size, zoom and the paint entry
// points), dispatch/ (the last-error text, status text and events), module/ (the about box),
// search/, layers/, extract/ and the others.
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
// - Unload, Load, Zoomfactor, RemoveAllLayers and the others act at once; the message or call
//   that fired the event then finishes on the new state (a tool detached by Unload measures
//   nothing more), and the next paint shows that state.
#pragma once

#include "control/object/ObjectSafety.h"
#include "control/paint/ControlPainter.h"
#include "control/tools/ToolUserInterfaces.h"
#include "control/view/ControlView.h"
#include "control/view/LumivaneViewInfo.h"
#include "control/view/ScrollImageViewInfo.h"
#include "drawing/annotations/AnnotationArrayDrawingObject.h"
#include "drawing/canvas/Canvas.h"
#include "drawing/layers/DrawingLayer.h"
#include "drawing/layers/LayerArrayDrawingObject.h"
#include "drawing/objects/ImageDrawingObject.h"
#include "drawing/overlays/CopyrightDrawingObject.h"
#include "drawing/overlays/WatermarkDrawingObject.h"
#include "drawing/surfaces/BandSurface.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"
#include "imagemodel/image/Image.h"
#include "platform/mfc.h"
#include "search/hits/WarehouseHitData.h"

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

namespace QuorIO {
class QuorMemory;
} // namespace QuorIO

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

    // DisplayCompass and the compass and copyright overlays' hidden bytes, kept while the pan
    // tool drags; saved from the press until the release restores them.
    struct PanSaveSlots {
        bool saved = false;
        short displayCompass = 1;
        bool compassHidden = true;
        bool copyrightHidden = true;
    };

    struct ExtractionOptions {
        short watermarkLevel = 4; // 0 .. 4
        short imageQuality = 93;  // 1 .. 100
        bool includeOverlays = true;
        bool includeCopyright = true;
        bool includeCompass = true;
        int imageType = 1; // an image-type code: 1 JPEG, 2 JPEG 2000, 3 TIFF, 4 BMP
    };

    struct ExtractedImage {
        std::shared_ptr<std::uint8_t[]> bytes;
        int length = 0;
    };

    using Annotations = QVTDrawing::AnnotationArrayDrawingObject::Annotations;

    // A new control without any reference yet; the factory takes the first one.
    static CQuorvantelViewerCtrl* CreateObject();

    CQuorvantelViewerCtrl();
    ~CQuorvantelViewerCtrl() override;

    // ---- Framework hooks (object/)
    BOOL OnSetObjectRects(const RECT* position, const RECT* clip) override;
    void DoPropExchange(CPropExchange* exchange) override;
    void OnResetState() override;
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
    short GetDisplayCompass() const { return DisplayCompass; }
    void SetDisplayCompass(short value);
    int GetTool() const { return Tool; }
    // Stores the text when it is not null or empty; 0.
    int SetDefaultCopyrightText(BSTR text);
    // Stores the crosshair (x = longitude, y = latitude, radians) unchecked and redraws; 0.
    int DoSetCrosshairLocation(double latitude, double longitude);
    // Deprecated: always E_FAIL, arguments untouched.
    int GetFirstThumbNail(BSTR* name, BSTR* key, double hitScore);

    // ---- Hit list filter (search/)
    void SetSort(short cardinal);
    // nn, ns, ne, nw, cn, cs, ce, cw, nei_ortho, com_ortho; applies the filter to the hit list
    // and fires ImagesAvailable; 0.
    int Filter(const std::array<bool, 10>& flags);
    void ApplySearchFilter();

    // ---- Warehouse search and best-hit loading (search/). Latitudes and longitudes in
    // radians. The warehouse list holds entries separated by ';': an "http:" entry names a
    // network warehouse (its path up to the last '/', its name after it), any other the path
    // of a local index file.
    int SearchAndLoad(BSTR warehousePath, double latitude, double longitude);
    int SearchAndLoadDeg(BSTR warehouseInfo, double latitude, double longitude);
    // Searches the last list's warehouses again at the crosshair: 0 when it found hits, E_FAIL
    // otherwise or when no crosshair is set (the list is then kept).
    int UpdateImageList();
    using Hits = std::vector<std::shared_ptr<WarehouseHitData>>;
    // Fills the hit list from every warehouse of the last list; true when it holds a hit.
    bool SearchAllWarehouses(double latitude, double longitude);
    // The hits a network warehouse answers, unscored; false when it cannot be searched.
    bool QueryNetworkWarehouse(const std::wstring& path, const std::wstring& query, Hits& hits);
    // The network address of a hit's image; the key and the warehouse name percent-encoded.
    std::wstring LoadImageUrl(const WarehouseHitData& hit) const;
    // What Load opens for a hit: its network address, or Folder followed by Name.
    std::wstring HitImagePath(const WarehouseHitData& hit) const;
    // Network image addresses asking for tiles; off by default.
    void SetTiledNetworkRequests(bool on) { tiledNetworkRequests = on; }

    // ---- The hit list (search/)
    // Where GetFirstIMageData and GetNextIMageData write a hit; null members are skipped.
    struct HitDataArguments {
        BSTR* name = nullptr;
        BSTR* key = nullptr;
        BSTR* level = nullptr;
        BSTR* type = nullptr;
        BSTR* orient = nullptr;
        double* crosshairPctX = nullptr;
        double* crosshairPctY = nullptr;
        BSTR* shotDate = nullptr;
        double* hitScore = nullptr;
    };
    int GetFirstIMageData(const HitDataArguments& out);
    // The walk stops at the hit count: past the end every call answers E_FAIL.
    int GetNextIMageData(const HitDataArguments& out);
    std::wstring GetFullPath(const std::wstring& direction);

    // ---- View navigation (search/)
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

    // ---- Extraction options and result (extract/)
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
    void SetExtractBandRows(int rows) { extractBandRows = rows; }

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

    // ---- Layers (layers/). Points are latitude and longitude in radians; an element beyond
    // the end of either span cannot be read: it is skipped with InvalidInputParameter and
    // the status text 1005, and the readable ones are still added.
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
    bool IsLayerIdValid(int layerId) const;
    bool IsGroupIdValid(const QVTDrawing::DrawingLayer& layer, int groupId) const;
    // The first layer with the id; a shared empty layer when none has it.
    QVTDrawing::DrawingLayer& FindLayer(int layerId);
    QVTDrawing::LayerGroup& FindLayerGroup(QVTDrawing::DrawingLayer& layer, int groupId);
    // Drops the cached image positions of every group, so the next drawing projects again.
    void ClearLayerProjections();
    const std::vector<QVTDrawing::DrawingLayer>& GetLayers() const { return layers; }
    int GetActiveLayerId() const { return activeLayerId; }
    int GetActiveGroupId() const { return activeGroupId; }

    // ---- Input routing and the Tool property (input/)
    // The view state the tools auto-scroll while they hold the capture.
    using ScrollViewInfo = UITypes::ScrollImageViewInfo<CQuorvantelViewerCtrl>;

    // 1 to 10 select a tool; any other value selects none and shows the arrow.
    void SetTool(int type);
    void OnLButtonDown(UINT flags, const XYPair<int>& point);
    void OnLButtonUp(UINT flags, const XYPair<int>& point);
    void OnLButtonDblClk(UINT flags, const XYPair<int>& point);
    void OnMouseMove(UINT flags, const XYPair<int>& point);
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    // A mouse-button, mouse-move or key-down message of the window to its handler.
    void RouteInput(UINT message, WPARAM wParam, LPARAM lParam);
    // Ends the active tool's drag unfinished (a change of Tool, a loss of the capture).
    void EndGesture();
    // The user interface of Tool 1 to 10, else null.
    UITypes::ToolUserInterface* GetToolUI(int tool);
    const UITypes::ToolUserInterface* GetToolUI(int tool) const;
    // Every tool forgets the view state and the image data.
    void DetachTools();

    // ---- What the tools ask of the control (input/, queries/)
    void FireMeasureEvent(int dispid, double value);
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
    const ExtractionOptions& GetExtractionOptions() const { return extractionOptions; }
    const std::array<bool, 10>& GetFilterFlags() const { return filterFlags; }
    bool GetCardinalSort() const { return cardinalSort; }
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
    const UITypes::AreaToolUI<CQuorvantelViewerCtrl>& GetAreaTool() const { return areaTool; }
    const UITypes::DistanceToolUICtrl<CQuorvantelViewerCtrl>& GetDistanceTool() const {
        return distanceTool;
    }
    const Annotations& GetAnnotations() const { return annotations; }
    std::vector<std::shared_ptr<WarehouseHitData>>& HitList() { return hitList; }
    const Hits& GetHitList() const { return hitList; }
    const WarehouseHitData& GetCurrentHit() const { return currentHit; }
    int GetCurrentHitIndex() const { return currentHitIndex; }
    const std::wstring& GetCurrentDirectionLetter() const { return currentDirectionLetter; }
    const std::vector<std::wstring>& GetWarehouseNames() const { return warehouseNames; }
    const std::vector<std::wstring>& GetWarehousePaths() const { return warehousePaths; }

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
    RECT ClientRectangle() const;
    // What the painter asks of the control (object/).
    HWND PaintWindow() const override { return GetSafeHwnd(); }
    bool ShowsImage() const override { return IsShowingImage(); }
    void LendView(QVTDrawing::Canvas& target) override;
    double ViewZoom() const override;
    bool CompassShown() const override { return DisplayCompass != 0; }
    bool CrosshairInView(XYPair<int>& at) override;
    void DisplayFailed(const std::wstring& message) override;
    // The painter's forwards.
    void CatchUpBackBuffer() { painter.CatchUpBackBuffer(); }
    void ForgetRendering() { painter.ForgetRendering(); }
    void DiscardOverlayBackgrounds() { painter.DiscardOverlayBackgrounds(); }
    void OnBarScroll(unsigned packedCode, UINT code, int position);
    // The view takes the client area's size (without a view, the scroll sizes do).
    void TakeClientSize();
    int ZoomBy(bool in);
    // Search and navigation helpers (search/).
    bool SplitWarehouseList(const std::wstring& list);
    // Scores the hits of a warehouse, enables them and tags them with the warehouse.
    void MarkHitsOf(Hits& hits, bool network, int warehouseIndex);
    // The warehouse lists and the hits a search found become the control's.
    void PublishSearch(const std::vector<std::wstring>& names,
                       const std::vector<std::wstring>& paths, Hits hits);
    int LoadBestHit(std::size_t best, double latitude, double longitude);
    int WriteHitData(int index, const HitDataArguments& out) const;
    // The index of the first enabled hit with the greatest score above 0 whose letter is the
    // letter; -1 when none.
    int BestHitOfLetter(const std::wstring& letter) const;
    // Switches to the hit and loads it keeping the crosshair and the zoom.
    int LoadKeepingView(int index);
    int NavigateStep(bool next, bool wrapAround);
    void SetCurrentLetterFromImage();
    bool OpenForLoad(const std::wstring& path, std::shared_ptr<QVTImaging::Image>& opened,
                     ReturnStatusPoolPtr& status);
    void ShowLoadedImage();
    void SetImageCopyright();
    void RenderImageCompass();
    // The compass rose of the loaded image, turned by its bearing; false when none is made.
    bool RenderCompassPicture(QVTImaging::ImageBitmap& rose);
    void DropCompassPicture();
    void RecalculateFrame();
    void HideOverlaysForPan();
    void RestoreOverlaysAfterPan();
    void ShowArrowCursor();
    void AddDrawingObjects();
    void SetToolCursors();
    int NextLayerId();
    // Draws a visible layer of the list straight into the back buffer and presents it.
    void DrawLayerAtOnce(const QVTDrawing::DrawingLayer& layer);
    // Runs a layer setter on a known layer (0 also for an unknown one) and redraws when asked;
    // E_FAIL when it throws.
    template <class Change> int ChangeLayer(int layerId, bool redraw, Change change);
    // The steps of BuildExtractImage; each reports its failure and answers false.
    bool AddExtractOverlays(QVTDrawing::Canvas& extractCanvas);
    bool SetExtractView(QVTDrawing::Canvas& extractCanvas, const XYPair<double>& origin, int width,
                        int height);
    bool DrawExtract(QVTDrawing::Canvas& extractCanvas, QVTDrawing::BandSurface& surface,
                     const QVTImaging::ImageBitmap& cut, QVTImaging::ImageBitmap& drawn);
    bool EncodeExtract(const QVTImaging::ImageBitmap& drawn);
    // Keeps the stream's first length bytes as the extracted image, taking the stream's memory
    // rather than a copy; false, keeping none, when the stream holds no memory of its own.
    bool KeepExtractedImage(QuorIO::QuorMemory& stream, std::uint32_t length);

    // The nested IObjectSafety, set up with the base.
    XObjectSafety objectSafety{*this};

    // 1 to 55, in the order of construction.
    bool tiledNetworkRequests = false;
    std::wstring statusText;
    std::shared_ptr<QVTImaging::Image> image;
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData> imageData;
    // The scroll-bar state of the window.
    UITypes::ControlView viewState;
    std::shared_ptr<ViewInfo> viewInfo;
    Location crosshair{NoCrosshair, NoCrosshair};
    std::vector<std::wstring> warehouseNames;
    std::vector<std::wstring> warehousePaths;
    bool cardinalSort = true;
    std::array<bool, 10> filterFlags{true, true, true, true, true, true, true, true, true, true};
    std::array<std::uint8_t, 10> availability{};
    WarehouseHitData currentHit;
    std::vector<std::shared_ptr<WarehouseHitData>> hitList;
    // The position of the hit-list walk (not among the 55 members of the object's table).
    int hitIterationIndex = 0;
    int currentHitIndex = -1;
    std::wstring currentDirectionLetter;
    int Tool = 0;
    UITypes::AreaToolUI<CQuorvantelViewerCtrl> areaTool{this};
    UITypes::BearingToolUI<CQuorvantelViewerCtrl> bearingTool{this, GlobalCoordSys()};
    UITypes::DistanceToolUICtrl<CQuorvantelViewerCtrl> distanceTool{this};
    UITypes::ElevationToolUICtrl<CQuorvantelViewerCtrl> elevationTool{this, GlobalCoordSys()};
    UITypes::ToolExtractUICtrl<CQuorvantelViewerCtrl> extractTool{this};
    UITypes::HeightToolUI<CQuorvantelViewerCtrl> heightTool{this, GlobalCoordSys()};
    UITypes::SearchToolUICtrl<CQuorvantelViewerCtrl> searchTool{this};
    UITypes::NavigateToolUICtrl<CQuorvantelViewerCtrl> navigateTool{this};
    UITypes::PanToolUICtrl<CQuorvantelViewerCtrl> panTool{this};
    UITypes::ZoomToolUICtrl<CQuorvantelViewerCtrl> zoomTool{this};
    PanSaveSlots panSave;
    Annotations annotations;
    std::shared_ptr<QVTDrawing::AnnotationArrayDrawingObject> annotationDrawing;
    bool copyrightWanted = true;
    std::wstring defaultCopyrightText;
    std::vector<QVTDrawing::DrawingLayer> layers;
    int activeLayerId = 0;
    int activeGroupId = 0;
    int layerIdCounter = 0;
    std::shared_ptr<QVTDrawing::LayerArrayDrawingObject> layerDrawing;
    // The back buffer, its rendering and what reaches the window.
    UITypes::ControlPainter painter{*this};
    std::shared_ptr<QVTDrawing::ImageDrawingObject> imageDrawing;
    QVTDrawing::Canvas canvas;
    int copyrightOverlayId = -1;
    int compassOverlayId = -1;
    std::shared_ptr<QVTDrawing::RestoreCopyrightDrawingObject> copyrightOverlay;
    std::shared_ptr<QVTDrawing::RestoreWatermarkDrawingObject> compassOverlay;
    ExtractionOptions extractionOptions;
    ExtractedImage extractedImage;
    int extractBandRows = 0;
    std::wstring lastErrorText;
    std::wstring ImagePath;
    std::wstring src;
    short AutoUpdateImageList = 0;
    short DisplayCompass = 1;
    HCURSOR windowCursor = nullptr;
};
