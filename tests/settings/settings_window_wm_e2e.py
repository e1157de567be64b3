"""The settings window under Xvfb with a real window manager (openbox): centring, the stored
frame with its title bar, and reopening at that frame without growing."""
import subprocess
import sys

from harness import Session, WAIT


def main(probe):
    with Session(screens=((1600, 1000),), window_manager=True, bus=False) as s:
        return subprocess.run([probe], env=s.env, timeout=4 * WAIT).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
