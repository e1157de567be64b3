#pragma once
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace quillet {

// Puts a top-level window at a position of the layout. Wayland gives a client no say over
// where its windows go; some compositors take the request another way.
class WindowPlacement {
  public:
    virtual ~WindowPlacement() = default;
    // `window` is mapped; `topLeft` in Qt's global coordinates. `size`, where given, is the
    // size the program chose for the window: a tiling compositor may have laid the new window
    // out at another size before it could be placed, and then it is given its size back.
    // `placed` runs once the compositor has done it.
    virtual void place(QWindow* window, QPoint topLeft, std::optional<QSize> size = {},
                       std::function<void()> placed = {}) = 0;
};

// sway (and i3-compatible compositors) through its IPC socket ($SWAYSOCK): the window is made
// floating, given its own size back where sway tiled it first, moved and focused (it is to be
// activated), found by this process's id and its title. Until sway answers that the command
// ran, it is sent again every 50 ms for up to two seconds; after that the window stays where
// sway put it. A newer placement of the same window ends the retries of an older one.
class SwayWindowPlacement final : public WindowPlacement {
  public:
    // Nothing outside a sway session.
    static std::unique_ptr<SwayWindowPlacement> fromEnvironment();
    void place(QWindow* window, QPoint topLeft, std::optional<QSize> size = {},
               std::function<void()> placed = {}) override;

    // The command for a window of `title` of process `pid` (for tests). The title becomes a
    // pattern of its ASCII letters and digits, anything else between them matching anything,
    // so nothing in it can end the quoted criterion or act as a pattern.
    static QByteArray command(qint64 pid, const QString& title, QPoint topLeft,
                              std::optional<QSize> size = {});

    static constexpr int kAttempts = 40;
    static constexpr int kRetryMs = 50;

  private:
    explicit SwayWindowPlacement(QString socketPath) : socketPath_(std::move(socketPath)) {}
    struct Placement {
        QPoint topLeft;
        std::optional<QSize> size;
        std::function<void()> placed;
        quint64 number;  // the window's how-manyth placement
    };
    void attempt(QPointer<QWindow> window, Placement placement, int attemptsLeft);
    // Runs one command; true when sway says every part of it succeeded.
    bool run(const QByteArray& payload) const;
    QString socketPath_;
};

}  // namespace quillet
