#!/usr/bin/env python3
"""The shutter sound through libcanberra into a private PulseAudio server.

The server has one sink, a null sink that writes what it plays into a pipe (module-pipe-sink,
clocked like a sound card); the test reads the pipe and measures the sound with sox. With no
sound server at all, every candidate counts as one that cannot play and the bell sounds.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

DRIVER = os.environ["SOUND_DRIVER"]
THEME = "/usr/share/sounds/freedesktop/stereo/"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(predicate, what, timeout=15.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def sox_stat(raw):
    out = subprocess.run(["sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2",
                          raw, "-n", "stat"], capture_output=True, text=True).stderr
    stats = {}
    for line in out.splitlines():
        m = re.match(r"(.+?):\s+(-?[\d.]+)$", line)
        if m:
            stats[m.group(1).strip()] = float(m.group(2))
    return stats


def private_env(tmp):
    runtime = os.path.join(tmp, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=tmp, QT_QPA_PLATFORM="offscreen",
               PULSE_RUNTIME_PATH=os.path.join(runtime, "pulse"), CANBERRA_DRIVER="pulse",
               XDG_CONFIG_HOME=os.path.join(tmp, "config"))
    for name in ("PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"):
        env.pop(name, None)
    return env


def run_driver(env):
    out = subprocess.run([DRIVER], env=env, capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        fail("driver failed: " + out.stderr)
    print(out.stdout, end="")
    return out.stdout.splitlines()


def with_sound_server(tmp):
    env = private_env(tmp)
    fifo = os.path.join(tmp, "sink.fifo")
    server = subprocess.Popen(
        ["pulseaudio", "--daemonize=no", "-n", "--system=false", "--exit-idle-time=-1",
         "--disable-shm=yes", "--log-target=stderr",
         "--load=module-pipe-sink sink_name=quillet_null file=%s format=s16le rate=44100 "
         "channels=2 use_system_clock_for_timing=yes" % fifo,
         "--load=module-native-protocol-unix"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True)
                 .returncode == 0 and os.path.exists(fifo), "the PulseAudio server")
        raw = os.path.join(tmp, "played.raw")
        with open(raw, "wb") as sink_out:
            reader = subprocess.Popen(["cat", fifo], stdout=sink_out)
            time.sleep(0.3)
            lines = run_driver(env)
            time.sleep(0.3)
            reader.terminate()
            reader.wait(5)
        if lines[:2] != ["exists %scamera-shutter.oga yes" % THEME,
                         "play %scamera-shutter.oga ok" % THEME] or len(lines) != 2:
            fail("expected the first candidate to play at once, got %r" % lines)
        stats = sox_stat(raw)
        print("recorded:", {k: stats.get(k) for k in
                            ("Length (seconds)", "Maximum amplitude", "RMS     amplitude")})
        if stats.get("Length (seconds)", 0) < 0.5:
            fail("the sink recorded too little: %r" % stats)
        if stats.get("Maximum amplitude", 0) < 0.1 or stats.get("RMS     amplitude", 0) < 0.002:
            fail("the sink heard only silence: %r" % stats)
    finally:
        server.terminate()
        server.wait(10)


def without_sound_server(tmp):
    env = private_env(tmp)
    # A server address where none listens: libpulse neither finds nor spawns one.
    env["PULSE_SERVER"] = "unix:" + os.path.join(tmp, "no-server")
    lines = run_driver(env)
    expected = []
    for name in ("camera-shutter.oga", "screen-capture.oga", "complete.oga"):
        expected += ["exists %s%s yes" % (THEME, name),
                     "play %s%s failed: Not available" % (THEME, name)]
    expected.append("beep")
    if lines != expected:
        fail("expected every candidate to fail and the bell, got %r" % lines)


def main():
    for case in (with_sound_server, without_sound_server):
        tmp = tempfile.mkdtemp(prefix="quillet-sound-")
        try:
            print("--", case.__name__)
            case(tmp)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
