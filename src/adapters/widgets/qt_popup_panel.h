#pragma once
#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>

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
    QtPopupPanel(const PanelContent& content, PanelCallbacks callbacks,
                 std::shared_ptr<QMargins> knownFrame = std::make_shared<QMargins>(),
                 std::function<void(QWindow*)> beforeShow = {});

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
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void layOut();
    QMargins frameMargins() const;
    void checkFrame();
    std::shared_ptr<QMargins> knownFrame_;
    std::function<void(QWindow*)> beforeShow_;
    bool framed_ = false;  // the window manager has framed this window
    PanelCallbacks callbacks_;
    QPlainTextEdit* text_;
    QPushButton* copy_;
    bool shown_ = false;  // resizes before the first show are the program's own
    QSize reportedSize_;
};

// Builds QtPopupPanel windows; a released panel is deleted from the event loop.
class QtPopupPanelFactory final : public PopupPanelFactory {
  public:
    // `beforeShow` runs on each panel's native window right before every show (the window
    // system's own states: out of the task list).
    explicit QtPopupPanelFactory(std::function<void(QWindow*)> beforeShow = {})
        : beforeShow_(std::move(beforeShow)) {}
    std::shared_ptr<PopupPanel> createPanel(const PanelContent& content,
                                            PanelCallbacks callbacks) override;

  private:
    std::function<void(QWindow*)> beforeShow_;
    std::shared_ptr<QMargins> knownFrame_ = std::make_shared<QMargins>();
};

}  // namespace quillet
