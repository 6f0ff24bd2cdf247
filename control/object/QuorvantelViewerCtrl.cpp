/*
 * Constructs the control and handles its framework hooks. Construction adds the drawing objects to
 * the canvas and gives them to the painter. The property exchange persists the scroll positions
 * and the image path. CurrentPersistedValues is compared with the values noted when the modified
 * flag was last cleared, to tell whether they changed. The interface map adds IObjectSafety, and
 * RedrawControl asks the painter for a redraw and invalidates the window.
 */
#include "control/object/QuorvantelViewerCtrl.h"

#include "control/resources/Identifiers.h"
#include "control/resources/Resources.h"

using namespace ControlResources;

namespace {

// The compass sits in the top right corner.
constexpr int CompassPosition = QVTDrawing::WatermarkTopRight;
constexpr int CopyrightBlendLevel = 200;

} // namespace

CQuorvantelViewerCtrl* CQuorvantelViewerCtrl::CreateObject() {
    return new CQuorvantelViewerCtrl();
}

CQuorvantelViewerCtrl::CQuorvantelViewerCtrl() {
    InitializeIIDs(&DIID_DLumivane30, &DIID_DLumivane30Events);
    AddDrawingObjects();
    SetStatusText(IDS_WAITING_FOR_INPUT);
    SetInitialSize(InitialWidth, InitialHeight);
}

CQuorvantelViewerCtrl::~CQuorvantelViewerCtrl() = default;

// The canvas's z-order: image, annotations, layers, copyright line, compass. A failure to add
// leaves the overlay's identifier at -1.
void CQuorvantelViewerCtrl::AddDrawingObjects() {
    imageDrawing = std::make_shared<QVTDrawing::ImageDrawingObject>();
    // The results of the first three adds are each overwritten unchecked; only the overlay ids
    // depend on success.
    ReturnStatusPoolPtr added = canvas.AddDrawingObject(imageDrawing, nullptr);
    annotationDrawing = std::make_shared<QVTDrawing::AnnotationArrayDrawingObject>(&annotations);
    added = canvas.AddDrawingObject(annotationDrawing, nullptr);
    added = canvas.AddDrawingObject(layerSet.Drawing(), nullptr);
    copyrightOverlayId = -1;
    compassOverlayId = -1;

    copyrightOverlay = std::make_shared<QVTDrawing::RestoreCopyrightDrawingObject>();
    copyrightOverlay->blendLevel = CopyrightBlendLevel;
    int id = -1;
    added = canvas.AddDrawingObject(copyrightOverlay, &id);
    if (added.IsSuccess())
        copyrightOverlayId = id;

    compassOverlay = std::make_shared<QVTDrawing::RestoreWatermarkDrawingObject>();
    compassOverlay->position = CompassPosition;
    id = -1;
    added = canvas.AddDrawingObject(compassOverlay, &id);
    if (added.IsSuccess())
        compassOverlayId = id;
    // The scene is handed over only after both ids are final, so the painter sees -1 for an
    // overlay whose add failed.
    painter.SetScene(UITypes::PaintScene{&canvas, imageDrawing, copyrightOverlay,
                                         copyrightOverlayId, compassOverlay, compassOverlayId});
    painter.ApplyOverlayVisibility();
}

void CQuorvantelViewerCtrl::DoPropExchange(CPropExchange* exchange) {
    DWORD version = PropertyVersion;
    // A stored version is read into version; a different one skips the control's own properties
    // after the base exchange, leaving their current values.
    exchange->ExchangeVersion(version, PropertyVersion, TRUE);
    COleControl::DoPropExchange(exchange);
    if (version != PropertyVersion)
        return;
    // Saving writes where the bars are now; before the window exists, the values loaded.
    if (!exchange->IsLoading() && GetSafeHwnd() != nullptr) {
        // Saving with the window present writes the live bar positions; for example, a horizontal
        // bar at 120 is saved as ScrollPosX 120.
        viewState.Saved().x = GetScrollPos(GetSafeHwnd(), SB_HORZ);
        viewState.Saved().y = GetScrollPos(GetSafeHwnd(), SB_VERT);
    }
    PX_Long(exchange, L"ScrollPosX", viewState.Saved().x, 0);
    PX_Long(exchange, L"ScrollPosY", viewState.Saved().y, 0);
    PX_String(exchange, L"ImagePath", ImagePath);
}

void CQuorvantelViewerCtrl::OnResetState() {
    COleControl::OnResetState();
}

CQuorvantelViewerCtrl::PersistedValues CQuorvantelViewerCtrl::CurrentPersistedValues() const {
    // Starts from the saved positions, so before the window exists those count as current.
    PersistedValues now{viewState.Saved().x, viewState.Saved().y, ImagePath};
    if (GetSafeHwnd() != nullptr) {
        now.scrollX = GetScrollPos(GetSafeHwnd(), SB_HORZ);
        now.scrollY = GetScrollPos(GetSafeHwnd(), SB_VERT);
    }
    return now;
}

bool CQuorvantelViewerCtrl::PersistedValuesChanged() const {
    // Compares with the defaulted ==, so a change to either position or to the path counts.
    return CurrentPersistedValues() != notedPersisted;
}

void CQuorvantelViewerCtrl::NotePersistedValues() {
    notedPersisted = CurrentPersistedValues();
}

DWORD CQuorvantelViewerCtrl::GetControlFlags() const {
    // Drops clipPaintDC whatever the base sets and always adds noFlickerActivate; other base flags
    // pass through.
    return (COleControl::GetControlFlags() & ~DWORD{clipPaintDC}) | noFlickerActivate;
}

DWORD CQuorvantelViewerCtrl::GetMiscStatus() const {
    return ControlMiscStatus;
}

const CLSID& CQuorvantelViewerCtrl::GetClassIdentifier() const {
    return CLSID_QuorvantelViewerCtrl;
}

bool CQuorvantelViewerCtrl::QueryInterfaceMap(REFIID iid, void** object) {
    // Only IObjectSafety is answered here; every other interface gets false.
    if (!(iid == IID_IObjectSafety))
        return false;
    *object = static_cast<IObjectSafety*>(&objectSafety);
    // The reference added is the outer control's, since objectSafety forwards AddRef to it.
    objectSafety.AddRef();
    return true;
}

void CQuorvantelViewerCtrl::RedrawControl() {
    // The painter's redraw flag is set before the invalidation, so it is already set when the
    // invalidated area is painted.
    painter.AskRedraw();
    InvalidateControl(nullptr, TRUE);
}
