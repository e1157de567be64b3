#pragma once
#include <QDBusContext>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

#include "adapters/qt/screen_pictures.h"
#include "platform/desktop_services.h"
#include "platform/log.h"

namespace quillet {

// The desktop portal's Screenshot interface on the session bus (GNOME, and whatever desktop
// offers neither wlroots' screencopy nor a screenshot interface of its own). A request without
// the portal's dialog is answered with a PNG file of the whole layout; the first one from this
// program makes the desktop ask the user once whether it may take screenshots.
class DesktopPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    enum class Answer { picture, refused, silent };
    using Done = std::function<void(Answer answer, const QString& file)>;

    explicit DesktopPortal(Log& log);
    // Asks for a picture of every screen; `done` runs once, on the main thread: with the
    // picture's file, with `refused` (the user or the desktop said no, or there is no portal),
    // or with `silent` when no answer came within `waitMs`.
    void screenshot(int waitMs, Done done);
    // Whether the permission store records that the user allowed this program screenshots.
    // Nothing when the store cannot say.
    std::optional<bool> storedPermission();

    // The permission store's answer for host programs, which the portal names with an empty
    // application id: allowed when its first word is "yes".
    static bool allows(const std::map<QString, QStringList>& permissions);

  private slots:
    void response(uint code, const QVariantMap& results);

  private:
    void finish(const QString& path, Answer answer, const QString& file);

    Log& log_;
    std::map<QString, Done> pending_;  // by request object path
    unsigned next_ = 0;
};

// Cuts the layout picture into one picture per screen. The layout picture covers the bounding
// box of all screens, in its own pixels; each screen's part is scaled by the picture's width
// over the box's logical width. A null picture, or a screen outside it, gives a null image.
std::vector<QImage> cropLayout(const QImage& layout, const QList<QRect>& screens);

// Screen pictures from the portal, waited for with the event loop running (user input left
// queued), for at most ten seconds. One request at a time: a selection that starts while
// another waits gets no pictures.
class PortalScreenPictures final : public ScreenPictures {
  public:
    static constexpr int kWaitMs = 10000;
    PortalScreenPictures(DesktopPortal& portal, Log& log) : portal_(portal), log_(log) {}
    std::vector<QImage> take(const QList<QScreen*>& screens) override;

  private:
    DesktopPortal& portal_;
    Log& log_;
    bool waiting_ = false;
};

// The permission flow on the portal: the preflight reads the permission store (or remembers
// a picture the portal handed over in this run); the request is a portal request, whose
// one-time question the desktop asks; the capture flow's polling then sees the answer.
class PortalScreenCapturePermission final : public ScreenCapturePermission {
  public:
    // How long a request may wait for the user's answer: as long as the capture flow polls.
    static constexpr int kAnswerWaitMs = 120000;
    PortalScreenCapturePermission(DesktopPortal& portal, Log& log) : portal_(portal), log_(log) {}
    bool preflight() override;
    bool request() override;
    bool refused() override { return refused_; }

  private:
    DesktopPortal& portal_;
    Log& log_;
    bool granted_ = false;
    bool asking_ = false;
    bool refused_ = false;
};

}  // namespace quillet
