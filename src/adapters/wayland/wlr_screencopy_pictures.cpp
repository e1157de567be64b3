/*
 * Takes still pictures of screens over its own Wayland connection and returns them as images.
 * Connecting binds the globals the compositor announces; each later take refreshes the outputs,
 * asks for one frame per screen, waits for the answers together and turns the shared memory into
 * pictures. The compositor's answers arrive through C callbacks that write into Output, Frame and
 * Connection objects by raw pointer, so these live behind unique_ptr and must keep their address
 * while their proxy exists. Callbacks run only while this connection is dispatched, in a roundtrip
 * or in await, so state changes there and nowhere else.
 */
#include "adapters/wayland/wlr_screencopy_pictures.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <QTransform>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace quillet {

namespace {

// How long a whole set of frames may take before the grab gives up on what is missing.
constexpr auto kFrameWait = std::chrono::seconds(2);
// Outputs are bound at exactly this version, which sends no name event (that came with version 4);
// names come from xdg-output instead.
constexpr std::uint32_t kOutputVersion = 2;
constexpr std::uint32_t kXdgOutputVersion = 3;

// What the callbacks have learned about one output. Without an xdg-output the name stays empty and
// the position stays 0,0, which outputFor has to cope with.
struct Output {
    std::uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
    int x = 0;
    int y = 0;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

// One frame being copied: the buffer the compositor asked for, then its answer.
struct Frame {
    // A frame leaves waiting once, either by the compositor's answer or because frameBuffer could
    // not provide memory; await relies on every such failure being recorded here, or it would sit
    // out the full wait.
    enum class State { waiting, ready, failed };
    zwlr_screencopy_frame_v1* frame = nullptr;
    wl_shm* shm = nullptr;
    wl_buffer* buffer = nullptr;
    // mmap reports failure with MAP_FAILED rather than null, so that value also marks "nothing
    // mapped" for the destructor.
    void* data = MAP_FAILED;
    std::size_t size = 0;
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::uint32_t flags = 0;
    State state = State::waiting;

    // Also runs for frames still waiting after a timeout: destroying the proxy keeps late events
    // from reaching the freed Frame.
    ~Frame() {
        if (buffer) wl_buffer_destroy(buffer);
        if (frame) zwlr_screencopy_frame_v1_destroy(frame);
        if (data != MAP_FAILED) munmap(data, size);
    }
};

// Maps the shared memory formats that Qt can read in place; Format_Invalid makes frameBuffer
// refuse the frame. The ABGR pair has red in the lowest byte, hence RGBX8888 instead of RGB32.
QImage::Format qtFormat(std::uint32_t format) {
    switch (format) {
        case WL_SHM_FORMAT_ARGB8888:  // the screen is opaque: its alpha says nothing
        case WL_SHM_FORMAT_XRGB8888:
            return QImage::Format_RGB32;
        case WL_SHM_FORMAT_ABGR8888:
        case WL_SHM_FORMAT_XBGR8888:
            return QImage::Format_RGBX8888;
        default:
            return QImage::Format_Invalid;
    }
}

// Answers the compositor's description of the buffer it needs: allocates shared memory of stride
// times height, wraps it as a wl_buffer and requests the copy. For 1920x1080 with a stride of 7680
// that is 8294400 bytes. The state stays waiting on success, since the pixels are only there once
// frameReady runs.
void frameBuffer(void* data, zwlr_screencopy_frame_v1* handle, std::uint32_t format,
                 std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    auto* f = static_cast<Frame*>(data);
    f->format = format;
    f->width = static_cast<int>(width);
    f->height = static_cast<int>(height);
    f->stride = static_cast<int>(stride);
    f->size = static_cast<std::size_t>(stride) * height;
    if (qtFormat(format) == QImage::Format_Invalid || f->size == 0) {
        f->state = Frame::State::failed;
        return;
    }
    const int fd = memfd_create("quillet-screencopy", MFD_CLOEXEC);
    if (fd < 0) {
        f->state = Frame::State::failed;
        return;
    }
    // A new memfd is empty and must be given its size before the mapping is used. If ftruncate
    // fails, data keeps MAP_FAILED, so the check below covers both failures.
    if (ftruncate(fd, static_cast<off_t>(f->size)) == 0)
        f->data = mmap(nullptr, f->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (f->data == MAP_FAILED) {
        close(fd);
        f->state = Frame::State::failed;
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(f->shm, fd, static_cast<std::int32_t>(f->size));
    f->buffer = wl_shm_pool_create_buffer(pool, 0, f->width, f->height, f->stride, format);
    // The buffer keeps the pool's memory alive, and the mapping and the queued request do not need
    // this descriptor any more, so both can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    zwlr_screencopy_frame_v1_copy(handle, f->buffer);
}

void frameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    static_cast<Frame*>(data)->flags = flags;
}

void frameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                std::uint32_t) {
    static_cast<Frame*>(data)->state = Frame::State::ready;
}

void frameFailed(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<Frame*>(data)->state = Frame::State::failed;
}

// Later versions of the protocol add events that have no handler here. The manager is bound at
// version 1, so they are not sent; raising that version means adding handlers first.
const zwlr_screencopy_frame_v1_listener kFrameListener = {frameBuffer, frameFlags, frameReady,
                                                          frameFailed};

void xdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->x = x;
    o->y = y;
}
// Events of no interest still need a function, because libwayland aborts when an event arrives for
// a null handler.
void xdgSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<Output*>(data)->name = name ? name : "";
}
void xdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName,
                                                    xdgDescription};

void outputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, std::int32_t) {}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                            outputScale,    outputName, outputDescription};

// The frame as the layout shows it. The compositor copies the output's buffer, which a rotated
// or flipped output holds turned against the layout: the output's transform (a turn of 90
// degrees per step, then for the flipped ones a mirror left to right) is undone here.
QImage pictureOf(const Frame& f, std::int32_t transform) {
    if (f.state != Frame::State::ready) return {};
    // This image only borrows the mapped memory and must not leave the function.
    QImage image(static_cast<const uchar*>(f.data), f.width, f.height, f.stride,
                 qtFormat(f.format));
    // Detach from the shared memory, which goes away with the frame.
    QImage copy = (f.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) ? image.mirrored(false, true)
                                                                      : image.copy();
    if (copy.format() != QImage::Format_RGB32) copy = copy.convertToFormat(QImage::Format_RGB32);
    // The low two bits count the quarter turns and values from 4 up are the flipped ones.
    // Transform 5 gives one turn of 90 degrees and then the mirror; the order matters, as a
    // quarter turn and a mirror do not commute. A 1920x1080 buffer with transform 1 becomes a
    // 1080x1920 picture.
    const int quarterTurns = transform & 3;
    if (quarterTurns != 0) copy = copy.transformed(QTransform().rotate(90.0 * quarterTurns));
    if (transform >= WL_OUTPUT_TRANSFORM_FLIPPED) copy = copy.mirrored(true, false);
    return copy;
}

}  // namespace

// Owns the display and everything bound on it. The registry listener holds its address, so it is
// handed on by moving the unique_ptr, never the object.
struct WlrScreencopyPictures::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;

    // Proxies go before the display they belong to. The null checks matter because connect can
    // give up with only some of them set.
    ~Connection() {
        for (auto& o : outputs) release(*o);
        if (xdgOutputs) zxdg_output_manager_v1_destroy(xdgOutputs);
        if (screencopy) zwlr_screencopy_manager_v1_destroy(screencopy);
        if (shm) wl_shm_destroy(shm);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    static void release(Output& o) {
        if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
        if (o.output) wl_output_release(o.output);
    }

    // Gives every output that has none its xdg-output, for its name and position.
    void describeOutputs() {
        if (!xdgOutputs) return;
        bool asked = false;
        for (auto& o : outputs) {
            if (o->xdgOutput) continue;
            o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, o->output);
            zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o.get());
            asked = true;
        }
        // Waits until the compositor has handled the requests, so names and positions are filled
        // in on return. Outputs described earlier cost no roundtrip.
        if (asked) wl_display_roundtrip(display);
    }

    // The result is borrowed and may dangle after the next dispatch, which can remove outputs.
    const Output* outputFor(const QScreen* screen) const {
        const QString name = screen->name();
        for (const auto& o : outputs)
            if (!o->name.empty() && QString::fromStdString(o->name) == name) return o.get();
        // Without names, the layout position tells the outputs apart.
        for (const auto& o : outputs)
            if (QPoint(o->x, o->y) == screen->geometry().topLeft()) return o.get();
        // A sole output must be the one meant; with several the choice would be a guess, so the
        // screen goes without a picture.
        return outputs.size() == 1 ? outputs.front().get() : nullptr;
    }

    // Dispatches events until every frame has its answer or the wait runs out.
    bool await(const std::vector<std::unique_ptr<Frame>>& frames) {
        // One deadline for all frames together, not one for each.
        const auto deadline = std::chrono::steady_clock::now() + kFrameWait;
        // Null entries, for screens without an output, count as answered.
        auto waiting = [&frames] {
            for (const auto& f : frames)
                if (f && f->state == Frame::State::waiting) return true;
            return false;
        };
        while (waiting()) {
            if (wl_display_dispatch_pending(display) < 0) return false;
            if (!waiting()) break;
            // prepare_read refuses while events are queued, so these are dispatched first;
            // otherwise poll could sleep on an answer already in memory. Once it succeeds, each
            // path must either read the events or cancel the read.
            while (wl_display_prepare_read(display) != 0)
                if (wl_display_dispatch_pending(display) < 0) return false;
            // Sends the queued requests, among them the copies that frameBuffer just asked for;
            // without this the compositor would not see them and poll would wait in vain.
            wl_display_flush(display);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so 0.4 ms left becomes 0 and counts as run out.
            if (left.count() <= 0) {
                wl_display_cancel_read(display);
                return false;
            }
            pollfd fd{wl_display_get_fd(display), POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) > 0) {
                if (wl_display_read_events(display) < 0) return false;
            } else {
                // Reached on a timeout and on an interrupted poll alike; the next round works out
                // the remaining time again.
                wl_display_cancel_read(display);
            }
        }
        return true;
    }
};

namespace {

// Runs for the globals present at connect and for those announced later, such as a newly plugged
// output. Binding must not ask for more than the announced version, hence the version checks and
// the min.
void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    auto* c = static_cast<WlrScreencopyPictures::Connection*>(data);
    const std::string_view kind = interface;
    if (kind == wl_output_interface.name && version >= kOutputVersion) {
        auto o = std::make_unique<Output>();
        o->globalName = name;
        o->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, kOutputVersion));
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        c->outputs.push_back(std::move(o));
    } else if (kind == wl_shm_interface.name) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (kind == zwlr_screencopy_manager_v1_interface.name) {
        c->screencopy = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
    } else if (kind == zxdg_output_manager_v1_interface.name && version >= 2) {
        c->xdgOutputs = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                             std::min(version, kXdgOutputVersion)));
    }
}

// Can run during any dispatch, including await, and frees the Output at once.
void registryGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* c = static_cast<WlrScreencopyPictures::Connection*>(data);
    std::erase_if(c->outputs, [name](const std::unique_ptr<Output>& o) {
        if (o->globalName != name) return false;
        WlrScreencopyPictures::Connection::release(*o);
        return true;
    });
}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

}  // namespace

// Returns null if there is no display or the compositor lacks screencopy or shared memory. The
// listener is added before the first roundtrip, which delivers the globals; only then can the
// outputs be described.
std::unique_ptr<WlrScreencopyPictures> WlrScreencopyPictures::connect(Log& log) {
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display) return nullptr;
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &kRegistryListener, c.get());
    if (wl_display_roundtrip(c->display) < 0) return nullptr;
    if (!c->screencopy || !c->shm) return nullptr;
    c->describeOutputs();
    return std::unique_ptr<WlrScreencopyPictures>(new WlrScreencopyPictures(std::move(c), log));
}

WlrScreencopyPictures::WlrScreencopyPictures(std::unique_ptr<Connection> connection, Log& log)
    : connection_(std::move(connection)), log_(log) {}

WlrScreencopyPictures::~WlrScreencopyPictures() = default;

// Picture i belongs to screens[i] and stays null where no output matched or no frame came, so
// callers can rely on the size and order.
std::vector<QImage> WlrScreencopyPictures::take(const QList<QScreen*>& screens) {
    std::vector<QImage> pictures(static_cast<std::size_t>(screens.size()));
    Connection& c = *connection_;
    // Outputs that came or went since the last picture.
    if (wl_display_roundtrip(c.display) < 0) {
        log_.write("Quillet: the Wayland connection for screen pictures is broken");
        return pictures;
    }
    c.describeOutputs();
    std::vector<std::unique_ptr<Frame>> frames(pictures.size());
    std::vector<std::int32_t> transforms(pictures.size(), WL_OUTPUT_TRANSFORM_NORMAL);
    // All frames are requested before any is waited for, so they share one wait and are taken
    // close together.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Output* output = c.outputFor(screens[static_cast<qsizetype>(i)]);
        if (!output) continue;
        // Copied now because await may dispatch the removal of this output and leave the pointer
        // dangling.
        transforms[i] = output->transform;
        auto f = std::make_unique<Frame>();
        f->shm = c.shm;
        // The 0 leaves the mouse pointer out of the picture.
        f->frame = zwlr_screencopy_manager_v1_capture_output(c.screencopy, 0, output->output);
        zwlr_screencopy_frame_v1_add_listener(f->frame, &kFrameListener, f.get());
        frames[i] = std::move(f);
    }
    // Not fatal: the frames that did arrive are still turned into pictures below.
    if (!c.await(frames))
        log_.write("Quillet: the compositor did not hand over every screen picture in time");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!frames[i]) continue;
        QScreen* screen = screens[static_cast<qsizetype>(i)];
        pictures[i] = preparedPicture(pictureOf(*frames[i], transforms[i]), screen->geometry());
        if (pictures[i].isNull())
            log_.write("Quillet: no picture of screen " + screen->name().toStdString());
    }
    return pictures;
}

}  // namespace quillet
