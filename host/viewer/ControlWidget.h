// The control's window as a Qt widget: a person's mouse, wheel, keys, focus and size go to the
// window stand-in as the messages the control handles; the window's pixels are painted on Qt's
// paint event; the window's scroll bars are Qt scroll bars bound to the stand-in's scroll state,
// and the arrows, Page Up, Page Down, Home and End act on them as the bars' own actions, except
// where the control's tool uses the key; the control's cursor is shown as a Qt cursor.
#pragma once

#include "host/viewer/ControlConnection.h"
#include "host/viewer/DispatchIds.h"
#include "host/viewer/StandInHost.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QScrollBar;

namespace viewer {

class ControlWidget : public QWidget {
    Q_OBJECT

public:
    // Shows the control's window in a stand-in host of the widget's size.
    explicit ControlWidget(ControlConnection& control, QWidget* parent = nullptr);
    ~ControlWidget() override;

    // Runs what the control left to do (messages, painting) and shows the result: after every
    // call into the control.
    void Refresh();
    // The control's client pixels as last shown.
    const QImage& ClientImage() const { return client; }
    // The thickness of the scroll bars, in the widget and in the stand-in alike.
    int BarThickness() const { return barThickness; }
    QSize sizeHint() const override { return QSize(640, 480); }
    // The tool the container chose: the keys it uses go to the control, not to the bars.
    void UseTool(Tool chosen) { tool = chosen; }

Q_SIGNALS:
    // An exception left the control's window procedure.
    void Failure(const QString& what);
    // The left button goes down over the view: a gesture starts.
    void Pressed();
    // The control has handled the left button's release: the gesture is over.
    void Released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Press { None, Plain, DoubleClick };
    void Mouse(UINT message, QMouseEvent* event, Press press = Press::None);
    // The stand-in's clock, in milliseconds, moved on by each event.
    DWORD Tick(Press press = Press::None);
    void BarAction(int bar, int action);
    // Scrolls as the bar's action for the key would; false for a key that does not scroll.
    bool ScrollByKey(int qtKey);
    void BarReleased(int bar);
    void ShowBars();
    void ShowCursor();
    void ReadPixels();
    QScrollBar* Bar(int bar) const;

    ControlConnection& control;
    int barThickness = 0;
    std::unique_ptr<StandInHost> host;
    HWND window = nullptr;
    QScrollBar* horizontal = nullptr;
    QScrollBar* vertical = nullptr;
    QImage client;
    DWORD clock = 0;
    Tool tool = Tool::Pointer;
};

} // namespace viewer
