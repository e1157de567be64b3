"""The settings window under Xvfb with a real window manager (openbox): centring, the stored
frame with its title bar, and reopening at that frame without growing."""
import os
import shutil
import subprocess
import sys
import tempfile


def main(probe):
    if not shutil.which("openbox"):
        print("openbox is not installed (tools/packages.txt lists it)")
        return 1
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24",
                             "-nolisten", "tcp"], pass_fds=[write_fd])
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="quillet-wm-"))
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # openbox owns the screen once it has set the supporting-WM property.
        for _ in range(100):
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                 capture_output=True, text=True).stdout
            if "window id" in out:
                break
            subprocess.run(["sleep", "0.1"])
        result = subprocess.run([probe], env=env, timeout=120)
        return result.returncode
    finally:
        wm.terminate()
        xvfb.terminate()
        wm.wait()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
