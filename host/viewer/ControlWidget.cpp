/*
 * Shows the control's window inside a Qt widget through a StandInHost. The constructor builds the
 * host at the widget's size with settings taken from Qt, activates the control under the host's
 * window and makes two hidden Qt scroll bars. Each input handler hands the host a Windows message
 * with a tick of the widget's own clock and modifier flags, then calls Refresh. Refresh pumps the
 * host, copies the window's scroll styles and scroll info onto the Qt bars, takes its cursor and
 * copies its pixels into the image that paintEvent draws. A bar's actions go back to the host as
 * scroll codes, ended by SB_ENDSCROLL.
 */
#include "host/viewer/ControlWidget.h"

#include "host/viewer/InputMapping.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

namespace viewer {

namespace {

platform::WindowSettings PersonSettings(int barThickness) {
    platform::WindowSettings settings;
    settings.scrollBarThickness = barThickness;
    const QStyleHints* hints = QGuiApplication::styleHints();
    settings.doubleClickTime = static_cast<UINT>(std::max(hints->mouseDoubleClickInterval(), 1));
    settings.doubleClickWidth = std::max(2 * hints->mouseDoubleClickDistance(), 1);
    settings.doubleClickHeight = settings.doubleClickWidth;
    settings.wheelScrollLines = static_cast<UINT>(std::max(QApplication::wheelScrollLines(), 1));
    return settings;
}

// Floors rather than truncates, so x = -0.5 gives -1, not 0, for positions left of or above the
// widget.
POINT PointOf(const QPointF& position) {
    return POINT{static_cast<LONG>(std::floor(position.x())),
                 static_cast<LONG>(std::floor(position.y()))};
}

} // namespace

ControlWidget::ControlWidget(ControlConnection& control, QWidget* parent)
    : QWidget(parent), control(control),
      barThickness(style()->pixelMetric(QStyle::PM_ScrollBarExtent)) {
    // The wheel goes to the focus window: turning it over the view gives the view the focus.
    setFocusPolicy(Qt::WheelFocus);
    // Moves with no button down reach mouseMoveEvent too, so the control sees hovering.
    setMouseTracking(true);
    // paintEvent fills the whole rect itself, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    host = std::make_unique<StandInHost>(PersonSettings(barThickness), width(), height());
    host->SetFailureHandler(
        [this](const std::string& what) { Q_EMIT Failure(QString::fromStdString(what)); });
    // window may be null; every later use checks it.
    window = control.Activate(host->HostWindow(), RECT{0, 0, width(), height()});

    horizontal = new QScrollBar(Qt::Horizontal, this);
    vertical = new QScrollBar(Qt::Vertical, this);
    // The same value serves as the Win32 bar id and as the index into places in ShowBars, since
    // SB_HORZ is 0 and SB_VERT is 1.
    for (int bar : {SB_HORZ, SB_VERT}) {
        QScrollBar* scrollBar = Bar(bar);
        // A bar never takes the focus, which would otherwise run focusOutEvent and release held
        // keys mid-gesture.
        scrollBar->setFocusPolicy(Qt::NoFocus);
        scrollBar->hide();
        connect(scrollBar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { BarAction(bar, action); });
        connect(scrollBar, &QAbstractSlider::sliderReleased, this,
                [this, bar] { BarReleased(bar); });
    }
    // Shows the first frame, bars and cursor before the first paint.
    Refresh();
}

ControlWidget::~ControlWidget() {
    // Runs before the members are destroyed, so the control's window is deactivated while the
    // host's window still exists.
    control.Deactivate();
    window = nullptr;
}

// Qt has decided which press is a double-click; the stand-in's clock makes it decide the same:
// a plain press comes later than the double-click time after the previous one, the press of a
// double-click right after it.
DWORD ControlWidget::Tick(Press press) {
    // With a time of 500 and the clock at 0, a plain press gives 501, the double-click press after
    // it 502, and a later plain press 1003; other events add 1.
    const UINT doubleClickTime = GetDoubleClickTime();
    if (press == Press::Plain)
        clock += doubleClickTime + 1;
    else
        ++clock;
    return clock;
}

QScrollBar* ControlWidget::Bar(int bar) const {
    return bar == SB_HORZ ? horizontal : vertical;
}

void ControlWidget::Refresh() {
    // Pumping first lets the control finish its pending messages and painting before the bars,
    // cursor and pixels are read.
    host->Pump();
    ShowBars();
    ShowCursor();
    ReadPixels();
    update();
}

void ControlWidget::ReadPixels() {
    platform::WindowPixels pixels;
    if (window == nullptr || !platform::ReadWindowPixels(window, pixels) || pixels.width <= 0 ||
        pixels.height <= 0) {
        // A null image leaves paintEvent only the background fill.
        client = QImage();
        return;
    }
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* source = pixels.pixels.data() + std::size_t(y) * pixels.width;
        for (int x = 0; x < pixels.width; ++x)
            line[x] = source[x] | 0xFF000000u;
    }
    client = std::move(image);
}

void ControlWidget::ShowBars() {
    if (window == nullptr)
        return;
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    RECT area{};
    GetClientRect(window, &area);
    // The horizontal bar lies under the client area and the vertical one to its right: a 600 by
    // 400 client with thickness 16 gives (0, 400, 600 by 16) and (600, 0, 16 by 400).
    const QRect places[2] = {QRect(0, area.bottom, area.right, barThickness),
                             QRect(area.right, 0, barThickness, area.bottom)};
    for (int bar : {SB_HORZ, SB_VERT}) {
        QScrollBar* scrollBar = Bar(bar);
        const bool shown = (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
        scrollBar->setVisible(shown);
        if (!shown)
            continue;
        scrollBar->setGeometry(places[bar]);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(window, bar, &info);
        const QSignalBlocker quiet(scrollBar);
        // The maximum is at least nMin and the page step at least 1, so an empty or odd state
        // still gives a valid bar.
        scrollBar->setRange(info.nMin, std::max(info.nMin, GetScrollLimit(window, bar)));
        scrollBar->setPageStep(std::max(static_cast<int>(info.nPage), 1));
        // During a drag the slider stays where the person holds it, not where the control last put
        // it.
        if (!scrollBar->isSliderDown())
            scrollBar->setValue(info.nPos);
    }
}

void ControlWidget::ShowCursor() {
    setCursor(CursorShapeOf(platform::CursorResourceId(platform::ShownCursor())));
}

void ControlWidget::BarAction(int bar, int action) {
    const int code = ScrollCodeOfAction(action);
    QScrollBar* scrollBar = Bar(bar);
    // A negative code is an action with no scroll code.
    if (code < 0 || window == nullptr)
        return;
    // Mid-drag only SB_THUMBTRACK is sent; the drag's end arrives through BarReleased.
    if (code == SB_THUMBTRACK && scrollBar->isSliderDown()) {
        host->Scroll(window, bar, SB_THUMBTRACK, scrollBar->sliderPosition());
        Refresh();
        return;
    }
    // A thumb move outside a drag, such as one a key triggers, lands at once as SB_THUMBPOSITION.
    if (code == SB_THUMBTRACK)
        host->Scroll(window, bar, SB_THUMBPOSITION, scrollBar->sliderPosition());
    else
        host->Scroll(window, bar, code, 0);
    host->Scroll(window, bar, SB_ENDSCROLL, 0);
    Refresh();
    // The action moves the bar to where the control put it, not where the bar would go.
    scrollBar->setSliderPosition(GetScrollPos(window, bar));
}

void ControlWidget::BarReleased(int bar) {
    if (window == nullptr)
        return;
    // The drag's final position, then SB_ENDSCROLL.
    host->Scroll(window, bar, SB_THUMBPOSITION, Bar(bar)->sliderPosition());
    host->Scroll(window, bar, SB_ENDSCROLL, 0);
    Refresh();
}

void ControlWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Areas the image does not cover show the window colour, since the widget is opaque.
    painter.fillRect(rect(), palette().window());
    if (!client.isNull())
        painter.drawImage(0, 0, client);
}

void ControlWidget::resizeEvent(QResizeEvent*) {
    // The host and the control's rectangle both follow the widget's size.
    host->Resize(width(), height());
    control.Place(RECT{0, 0, width(), height()});
    Refresh();
}

void ControlWidget::Mouse(UINT message, QMouseEvent* event, Press press) {
    host->Mouse(message, PointOf(event->position()), Tick(press),
                ModifierFlagsOf(event->modifiers()));
    Refresh();
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
    // Only the left button reaches the control; Pressed fires before the control sees the press.
    if (event->button() != Qt::LeftButton)
        return;
    Q_EMIT Pressed();
    Mouse(WM_LBUTTONDOWN, event, Press::Plain);
}

// Qt delivers a double-click as press, release, double-click, release; the stand-in makes the
// second press WM_LBUTTONDBLCLK, so the control sees DOWN, UP, DBLCLK, UP.
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Mouse(WM_LBUTTONDOWN, event, Press::DoubleClick);
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    Mouse(WM_LBUTTONUP, event);
    // Emitted only after Refresh, so listeners see the control's state after the release.
    Q_EMIT Released();
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
    Mouse(WM_MOUSEMOVE, event);
}

void ControlWidget::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel is forwarded, stamped with Qt's timestamp and not the widget's
    // clock; a purely horizontal turn is dropped.
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    host->Mouse(WM_MOUSEWHEEL, PointOf(event->position()), static_cast<DWORD>(event->timestamp()),
                ModifierFlagsOf(event->modifiers()), delta);
    Refresh();
}

bool ControlWidget::ScrollByKey(int qtKey) {
    // The tool is passed so that keys the current tool uses give no scroll.
    const std::optional<KeyScroll> scroll = ScrollOfKey(qtKey, tool);
    if (!scroll)
        return false;
    // triggerAction emits actionTriggered, so a key scrolls along the same path through BarAction
    // as a click on the bar.
    Bar(scroll->bar == Qt::Horizontal ? SB_HORZ : SB_VERT)->triggerAction(scroll->action);
    return true;
}

void ControlWidget::keyPressEvent(QKeyEvent* event) {
    if (ScrollByKey(event->key()))
        return;
    const int key = VirtualKeyOf(event->key());
    // A key with no virtual key goes to Qt's default handling.
    if (key == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // An auto-repeat is a press of a key that is down: the stand-in marks it as a repeat.
    host->Key(key, true, Tick());
    Refresh();
}

void ControlWidget::keyReleaseEvent(QKeyEvent* event) {
    // A key that scrolled never went down in the stand-in.
    const int key = VirtualKeyOf(event->key());
    if (key == 0 || event->isAutoRepeat() || GetKeyState(key) >= 0) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    host->Key(key, false, Tick());
    Refresh();
}

void ControlWidget::focusInEvent(QFocusEvent* event) {
    // Qt focus on the widget gives the control's window the Win32 focus.
    if (window != nullptr)
        SetFocus(window);
    QWidget::focusInEvent(event);
}

// A person who leaves the window mid-drag ends the drag: the control loses the capture and
// every key still down is released.
void ControlWidget::focusOutEvent(QFocusEvent* event) {
    if (GetCapture() != nullptr)
        host->TakeCapture();
    host->ReleaseKeys(Tick());
    Refresh();
    QWidget::focusOutEvent(event);
}

} // namespace viewer
