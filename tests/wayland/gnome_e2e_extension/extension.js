// Loaded only into the throwaway gnome-shell of the end-to-end tests (tests/wayland/
// gnome_session.py). The tests look at windows, move them and drive a pointer and a keyboard
// through org.gnome.Shell.Eval, which the shell answers only in its unsafe mode; the helpers
// below are what they call. A new session starts in the overview, where no application
// window is shown or takes input, so the overview is left once the shell has started.
const { Clutter, GLib, Meta, St } = imports.gi;
const Main = imports.ui.main;
const ShellDBus = imports.ui.shellDBus;

let pointer = null;
let keyboard = null;
// What happened to windows and the focus, for the message of a failed test.
const events = [];
const signals = [];
// The accelerators that programs (gnome-settings-daemon's keys among them) grabbed through
// the shell, each once the grab has succeeded.
const accelerators = [];
let grabForSender = null;

function note(what, window) {
    const title = window ? window.get_title() : '-';
    events.push(`${GLib.get_monotonic_time() / 1000 | 0} ${what} ${title}`);
    if (events.length > 200)
        events.shift();
}

function now() {
    return GLib.get_monotonic_time();
}

const helpers = {
    ready() {
        return !Main.layoutManager._startingUp && !Main.overview.visible &&
            !Main.overview.animationInProgress;
    },
    monitors() {
        return Main.layoutManager.monitors.map(
            m => ({ x: m.x, y: m.y, width: m.width, height: m.height }));
    },
    windows() {
        return global.get_window_actors().map(actor => {
            const w = actor.meta_window;
            const r = w.get_frame_rect();
            return {
                name: w.get_title(), pid: w.get_pid(), focused: w.has_focus(),
                fullscreen: w.is_fullscreen(), monitor: w.get_monitor(),
                rect: { x: r.x, y: r.y, width: r.width, height: r.height },
            };
        });
    },
    moveWindow(title, x, y) {
        const found = global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_title() === title);
        found.forEach(w => w.move_frame(true, x, y));
        return found.length;
    },
    placeWindow(title, x, y, width, height) {
        const found = global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_title() === title);
        found.forEach(w => w.move_resize_frame(true, x, y, width, height));
        return found.length;
    },
    closeWindow(title) {
        const found = global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_title() === title);
        found.forEach(w => w.delete(global.get_current_time()));
        return found.length;
    },
    pointerTo(x, y) {
        pointer.notify_absolute_motion(now(), x, y);
        return true;
    },
    pointerAt() {
        const [x, y] = global.get_pointer();
        return { x, y };
    },
    button(pressed) {
        pointer.notify_button(now(), Clutter.BUTTON_PRIMARY,
            pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
        return true;
    },
    key(keyval, pressed) {
        keyboard.notify_keyval(now(), keyval,
            pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
        return true;
    },
    events() {
        return events;
    },
    grabbedAccelerators() {
        return accelerators;
    },
    // The buttons of the shell's open modal dialogs (the portal's questions among them):
    // label and the rectangle on the screen.
    dialogButtons() {
        const found = [];
        const walk = actor => {
            if (actor instanceof St.Button && actor.visible && actor.label) {
                const [x, y] = actor.get_transformed_position();
                const [width, height] = actor.get_transformed_size();
                found.push({ label: actor.label, x, y, width, height });
            }
            actor.get_children().forEach(walk);
        };
        walk(Main.layoutManager.modalDialogGroup);
        return found;
    },
};

function init() {}

function enable() {
    global.context.unsafe_mode = true;
    const seat = Clutter.get_default_backend().get_default_seat();
    pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    globalThis.quilletE2e = helpers;
    // The shell's D-Bus service starts after the extensions: its class is wrapped.
    const service = ShellDBus.GnomeShell.prototype;
    grabForSender = service._grabAcceleratorForSender;
    service._grabAcceleratorForSender = function (accelerator, ...rest) {
        const action = grabForSender.call(this, accelerator, ...rest);
        if (action !== Meta.KeyBindingAction.NONE)
            accelerators.push(accelerator);
        return action;
    };
    signals.push([global.display, global.display.connect('window-created', (d, w) => {
        note('created', w);
        w.connect('unmanaged', () => note('unmanaged', w));
    })]);
    signals.push([global.display, global.display.connect('notify::focus-window',
        () => note('focus', global.display.focus_window))]);
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
    else
        Main.overview.hide();
}

function disable() {
    if (grabForSender)
        ShellDBus.GnomeShell.prototype._grabAcceleratorForSender = grabForSender;
    grabForSender = null;
    signals.forEach(([object, id]) => object.disconnect(id));
    signals.length = 0;
    delete globalThis.quilletE2e;
    pointer = keyboard = null;
}
