#pragma once
#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>

#include "adapters/qt/qt_sway_placement.h"
#include "adapters/qt/window_frame_events.h"
#include "popup/popup_ports.h"

class QPlainTextEdit;
class QWindow;
class QPushButton;

namespace quillet {

// The result window: a floating tool window above normal windows, kept out of the taskbar,
// with an editable plain-text area above a strip that holds the Copy button at the bottom
// right. Closing it only hides it. Positions are converted through platform/qt_coordinates.h.
class QtPopupPanel final : public QWidget, public PopupPanel {
    Q_OBJECT
  public:
    // `knownFrame` holds the window frame's margins as last seen on any panel; it stands in
    // for this panel's frame until the window manager has framed it.
    // `placement`, where given, places the window where the compositor does not take a move
    // from the client (Wayland); it must outlive the panel. `frameEvents`, where given, tells
    // of the frame a window manager announces after the window is mapped; it must outlive
    // the panel too.
    QtPopupPanel(const PanelContent& content, PanelCallbacks callbacks,
                 std::shared_ptr<QMargins> knownFrame = std::make_shared<QMargins>(),
                 std::function<void(QWindow*)> beforeShow = {},
                 WindowPlacement* placement = nullptr, WindowFrameEvents* frameEvents = nullptr);
    ~QtPopupPanel() override;
    QtPopupPanel(const QtPopupPanel&) = delete;
    QtPopupPanel& operator=(const QtPopupPanel&) = delete;

    Size frameSize() override;
    Rect frame() override;
    Size contentSize() override;
    void moveTo(const Point& origin) override;
    void showAndActivate() override;
    void hide() override;
    WindowId windowId() override;
    void setCopyButtonTitle(const std::string& title) override;

    QPlainTextEdit* textArea() const { return text_; }
    QPushButton* copyButton() const { return copy_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void layOut();
    QMargins frameMargins() const;
    void checkFrame();
    std::shared_ptr<QMargins> knownFrame_;
    std::function<void(QWindow*)> beforeShow_;
    bool framed_ = false;  // the window manager has framed this window
    QMargins frame_;       // the frame last reported for this window
    WindowFrameEvents* frameEvents_ = nullptr;
    QWindow* watched_ = nullptr;  // the native window whose frame announcements are heard
    PanelCallbacks callbacks_;
    QPlainTextEdit* text_;
    QPushButton* copy_;
    bool shown_ = false;  // resizes before the first show are the program's own
    WindowPlacement* placement_ = nullptr;
    QPoint target_;
    bool mapped_ = false;  // exposed once: the compositor knows the window
    bool filtering_ = false;
    QSize reportedSize_;
    QSize ownSize_;        // the size this program gave the window
    bool placed_ = false;  // the compositor has put the window where it was to go
    // Until the compositor has placed the window, its size is the program's: a tiling
    // compositor lays a new window out at a size of its own first.
    bool placing() const { return placement_ && !placed_; }
    void place(QPoint topLeft);
};

// Builds QtPopupPanel windows; a released panel is deleted from the event loop.
class QtPopupPanelFactory final : public PopupPanelFactory {
  public:
    // `beforeShow` runs on each panel's native window right before every show (the window
    // system's own states: out of the task list). `placement`, where given, places the panels
    // where the compositor takes no move from the client. `frameEvents`, where given, tells
    // the panels of frames a window manager adds after mapping them.
    explicit QtPopupPanelFactory(std::function<void(QWindow*)> beforeShow = {},
                                 WindowPlacement* placement = nullptr,
                                 WindowFrameEvents* frameEvents = nullptr)
        : beforeShow_(std::move(beforeShow)), placement_(placement), frameEvents_(frameEvents) {}
    std::shared_ptr<PopupPanel> createPanel(const PanelContent& content,
                                            PanelCallbacks callbacks) override;

  private:
    std::function<void(QWindow*)> beforeShow_;
    std::shared_ptr<QMargins> knownFrame_ = std::make_shared<QMargins>();
    WindowPlacement* placement_ = nullptr;
    WindowFrameEvents* frameEvents_ = nullptr;
};

}  // namespace quillet
