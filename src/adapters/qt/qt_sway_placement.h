#pragma once
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <memory>

namespace quillet {

// Puts a top-level window at a position of the layout. Wayland gives a client no say over
// where its windows go; some compositors take the request another way.
class WindowPlacement {
  public:
    virtual ~WindowPlacement() = default;
    // `window` is mapped; `topLeft` in Qt's global coordinates.
    virtual void place(QWindow* window, QPoint topLeft) = 0;
};

// sway (and i3-compatible compositors) through its IPC socket ($SWAYSOCK): the window is made
// floating, moved and focused (it is to be activated), found by this process's id and its
// title. Until sway answers that the command ran, it is sent again every 50 ms for up to two
// seconds; after that the window stays where sway put it.
class SwayWindowPlacement final : public WindowPlacement {
  public:
    // Nothing outside a sway session.
    static std::unique_ptr<SwayWindowPlacement> fromEnvironment();
    void place(QWindow* window, QPoint topLeft) override;

    // The command for a window of `title` of process `pid` (for tests). The title becomes a
    // pattern of its ASCII letters and digits, anything else between them matching anything,
    // so nothing in it can end the quoted criterion or act as a pattern.
    static QByteArray command(qint64 pid, const QString& title, QPoint topLeft);

    static constexpr int kAttempts = 40;
    static constexpr int kRetryMs = 50;

  private:
    explicit SwayWindowPlacement(QString socketPath) : socketPath_(std::move(socketPath)) {}
    void attempt(QPointer<QWindow> window, QPoint topLeft, int attemptsLeft);
    // Runs one command; true when sway says every part of it succeeded.
    bool run(const QByteArray& payload) const;
    QString socketPath_;
};

}  // namespace quillet
