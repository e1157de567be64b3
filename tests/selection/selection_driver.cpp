// Drives the region selection on a real X server for the end-to-end tests and measurements.
//
//   selection_driver screens           lists the screens as Qt sees them
//   selection_driver pattern X Y W H   shows a window of four known colours at that Qt geometry
//   selection_driver select OUT.png    runs one selection; prints the global rectangle and
//                                      saves what the frozen display grab cuts for it
//   selection_driver measure N         times N selections from the request to the overlays
//                                      being on screen (each then cancelled with Escape)
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "adapters/qt/frozen_display_grab.h"
#include "adapters/qt/qt_coordinates.h"
#include "adapters/qt/qt_main_queue.h"
#include "adapters/qt/qt_screen_id.h"
#include "adapters/widgets/overlay_panel.h"
#include "adapters/widgets/qt_region_selection_factory.h"

using namespace quillet;

namespace {

// Flushes after each line, since stdout into a pipe is otherwise buffered in blocks and a script
// waiting for a line such as "pattern shown" would not see it while the program runs.
void say(const char* format, auto... args) {
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
}

// Waits until the X server has handled every request sent so far.
void syncWithServer() {
    // Null when Qt does not run on X11; there is then no server to wait for.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    // The server answers the requests of one connection in order, so this reply can only arrive
    // once the earlier ones are handled. The focus itself is of no interest, and the reply belongs
    // to the caller, who frees it.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

class PatternWindow final : public QWidget {
  public:
    // Without a frame and past the window manager, the window keeps exactly the geometry it is
    // given, so the colours lie at known screen positions.
    PatternWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
        setWindowTitle(QStringLiteral("Selection test pattern"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Halves round down and the right and lower fields take the rest: a width of 101 gives 50
        // and 51, leaving no unpainted column.
        const int w = width() / 2, h = height() / 2;
        p.fillRect(0, 0, w, h, QColor(220, 40, 40));
        p.fillRect(w, 0, width() - w, h, QColor(40, 200, 60));
        p.fillRect(0, h, w, height() - h, QColor(40, 60, 220));
        p.fillRect(w, h, width() - w, height() - h, QColor(230, 210, 40));
        // Repaints stay silent. The announcement waits for the event loop, so that this paint has
        // ended and its requests are sent before the server is asked.
        if (!announced_) {
            announced_ = true;
            QTimer::singleShot(0, this, [] {
                syncWithServer();
                say("pattern shown");
            });
        }
    }

  private:
    bool announced_ = false;
};

// Notices when every overlay of a selection has been painted.
class OverlayWatch final : public QObject {
  public:
    std::function<void()> onAllShown;
    // Called as each overlay's first paint begins.
    std::function<void()> onFirstPaint;
    // Needed before each further selection: the set would still hold the last run's overlays, and
    // with two screens a third entry would never match the count of two.
    void reset() { painted_.clear(); }

  protected:
    // Inserting tells an overlay's first paint from its repaints, and the comma expression runs
    // onFirstPaint without affecting the condition. With two screens the first overlay brings the
    // set to 1 and the second to 2, which alone schedules onAllShown.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<OverlayPanel*>(object) &&
            painted_.insert(object).second && (onFirstPaint ? (onFirstPaint(), true) : true) &&
            painted_.size() == static_cast<std::size_t>(QGuiApplication::screens().size())) {
            // Runs after this paint has been flushed to the window.
            QTimer::singleShot(0, this, [this] {
                syncWithServer();
                if (onAllShown) onAllShown();
            });
        }
        // Events are only observed, so the overlays still get to paint.
        return false;
    }

  private:
    std::set<QObject*> painted_;
};

// The display whose frame holds the rectangle, or else overlaps it most, and the rectangle in
// that display's top-left points.
std::pair<QScreen*, Rect> displayFor(const Rect& r) {
    QScreen* best = nullptr;
    // Starts below zero so that a screen with an overlap of 0 can still be chosen, which leaves
    // best set even for a rectangle outside every screen.
    double bestArea = -1;
    for (QScreen* s : QGuiApplication::screens()) {
        const Rect frame = toGlobal(QRectF(s->geometry()));
        if (frame.contains(r)) {
            best = s;
            break;
        }
        const Rect common = frame.intersection(r);
        if (common.width() * common.height() > bestArea) {
            bestArea = common.width() * common.height();
            best = s;
        }
    }
    // Global y grows upwards and the result's y downwards, so the vertical distance is taken from
    // the top edge. In a frame 1080 high with its lower edge at 0, a rectangle at y 100 and 50
    // high lands at 1080 - 100 - 50 = 930.
    const Rect f = toGlobal(QRectF(best->geometry()));
    return {best, Rect(r.minX() - f.minX(), f.height() - (r.minY() - f.minY()) - r.height(),
                       r.width(), r.height())};
}

int select(const QString& outPath) {
    QtMainQueue queue;
    auto frozen = std::make_shared<FrozenScreens>();
    X11ScreenPictures pictures;
    QtRegionSelectionFactory factory(queue, frozen, pictures, OverlayWindows::x11);
    FrozenDisplayGrab grab(frozen);
    OverlayWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    watch.onAllShown = [&] {
        say("overlays shown %lld ms", static_cast<long long>(clock.elapsed()));
    };

    // Started before the selection is made, so that the time covers its construction as well as
    // showing it.
    clock.start();
    auto selection = factory.makeSelection();
    // The selection holds itself through retainSelf once the local pointer is reset below; the
    // weak pointer later shows whether that hold was let go.
    std::weak_ptr<RegionSelection> weak = selection;
    selection->retainSelf = selection;
    selection->show([&](std::optional<Rect> rect) {
        if (!rect) {
            say("cancelled");
        } else {
            say("selected %g %g %g %g", rect->minX(), rect->minY(), rect->width(), rect->height());
            // The store finds a picture only while something holds it, so the cut is made inside
            // the callback and not after the selection has gone.
            const auto [screen, local] = displayFor(*rect);
            const auto image = grab.grab(screenDisplayId(screen), local);
            if (image) {
                // This QImage uses the pixels of image without copying them, so image has to live
                // until the save is done.
                QImage out(image->rgba.data(), image->width, image->height, image->width * 4,
                           QImage::Format_RGBA8888);
                out.save(outPath);
                say("saved %dx%d scale %g", image->width, image->height, image->scale);
            } else {
                say("no image");
            }
        }
        // Leaves the selection half a second to be torn down after its callback before checking
        // it. The weak pointer is captured by value, since the callback may be gone by then.
        QTimer::singleShot(500, qApp, [weak] {
            say(weak.expired() ? "released" : "still alive");
            QCoreApplication::quit();
        });
    });
    selection.reset();
    return QApplication::exec();
}

// Each run triggers the following one: next shows a selection, onAllShown cancels it with Escape,
// and its callback schedules next again. The locals captured by reference stay valid because exec
// returns only after the last run.
int measure(int runs) {
    QtMainQueue queue;
    auto frozen = std::make_shared<FrozenScreens>();
    X11ScreenPictures pictures;
    QtRegionSelectionFactory factory(queue, frozen, pictures, OverlayWindows::x11);
    OverlayWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    std::vector<double> times;
    std::function<void()> next;
    std::vector<double> paints;
    watch.onFirstPaint = [&] { paints.push_back(clock.nsecsElapsed() / 1e6); };
    watch.onAllShown = [&] {
        // The gap between this and the full time is what flushing the paint and waiting for the
        // server took.
        const double lastPaint = paints.empty() ? 0 : paints.back();
        paints.clear();
        times.push_back(clock.nsecsElapsed() / 1e6);
        say("run %zu: overlays shown after %.1f ms (last paint began at %.1f ms)", times.size(),
            times.back(), lastPaint);
        // Sent straight to the widget holding Qt's keyboard grab, so the cancel takes the same way
        // as a real key press.
        if (QWidget* key = QWidget::keyboardGrabber()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(key, &esc);
        }
    };
    next = [&] {
        if (static_cast<int>(times.size()) == runs) {
            // Sorting gives up the order of the runs, which were already printed one by one. For
            // an even count the median is the upper of the middle two: with 4 runs, index 2.
            std::sort(times.begin(), times.end());
            say("median %.1f ms, min %.1f ms, max %.1f ms", times[times.size() / 2], times.front(),
                times.back());
            QCoreApplication::quit();
            return;
        }
        watch.reset();
        clock.start();
        auto selection = factory.makeSelection();
        selection->retainSelf = selection;
        // The pause lets the cancelled overlays go before the next selection takes its pictures.
        selection->show([&](std::optional<Rect>) { QTimer::singleShot(300, qApp, next); });
    };
    QTimer::singleShot(0, qApp, next);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Overlays close while work is still pending; quitting with the last window would end the loop
    // before the delayed release check or the next run.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    // The counts include the program's name, so four numbers make six arguments.
    if (args.size() == 6 && args[1] == "pattern") {
        PatternWindow window;
        window.setGeometry(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
        window.show();
        return QApplication::exec();
    }
    if (args.size() == 2 && args[1] == "screens") {
        for (const QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            say("screen %s %d %d %d %d", qPrintable(s->name()), g.x(), g.y(), g.width(),
                g.height());
        }
        return 0;
    }
    if (args.size() == 3 && args[1] == "select") return select(args[2]);
    if (args.size() == 3 && args[1] == "measure") return measure(args[2].toInt());
    std::fprintf(stderr, "usage: selection_driver pattern X Y W H | select OUT.png | measure N\n");
    return 2;
}
