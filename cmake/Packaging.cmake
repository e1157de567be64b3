# `cpack -G DEB` in the build directory makes a Debian package of the installed layout
# (prefix /usr): the two executables, the resource bundle, the icons, the desktop file and the
# AppStream metainfo.
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT "The Quillet developers <quillet@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn any text on screen into text you can paste")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A release package carries no debug information (it is 10 times the size of the code).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The long description under the summary line; CPack indents it as Debian wants.
set(CPACK_PACKAGE_DESCRIPTION
"Quillet lives in the system tray: click its icon or press its shortcut, drag a
rectangle over text on screen, and it recognises the text locally with Tesseract
and puts it on the clipboard or in a small window under the selection.")

# The libraries the executables link come from dpkg-shlibdeps (with the versions this build
# needs): Qt 6 Core, Gui (which holds the xcb platform plugin), Widgets, DBus, Network and
# Svg (which holds the SVG icon plugins), Leptonica, the xcb libraries, canberra and the C++
# runtime. Tesseract is linked in statically (cmake/Tesseract.cmake), so the package does not
# depend on libtesseract5; with QUILLET_SYSTEM_TESSERACT it does, and that brings Leptonica. Named here are the packages the program loads or
# reads at run time without linking them: the English model that recognition starts with,
# canberra's PulseAudio driver and the sound theme of the shutter sound.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "tesseract-ocr-eng, libcanberra-pulse, sound-theme-freedesktop")
# The other thirteen recognition languages; each one the program finds installed is offered.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "tesseract-ocr-ara, tesseract-ocr-fra, tesseract-ocr-deu, tesseract-ocr-spa, tesseract-ocr-ita, tesseract-ocr-por, tesseract-ocr-rus, tesseract-ocr-chi-sim, tesseract-ocr-chi-tra, tesseract-ocr-jpn, tesseract-ocr-kor, tesseract-ocr-tur, tesseract-ocr-nld")
# GNOME Shell shows tray icons only with this extension.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_GENERATOR DEB)
include(CPack)
