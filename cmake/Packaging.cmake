# `cpack -G DEB` in the build directory makes a Debian package of the installed layout.
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT "The Quillet developers <quillet@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn any text on screen into text you can paste")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Turn any text on screen into text you can paste
 Quillet lives in the system tray: click its icon or press its shortcut, drag a
 rectangle over text on screen, and it recognises the text locally with Tesseract
 and puts it on the clipboard or in a small window under the selection.")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6dbus6 (>= 6.4), libqt6network6 (>= 6.4), libqt6svg6 (>= 6.4), qt6-qpa-plugins, libtesseract5, liblept5, tesseract-ocr-eng, libxcb1, libxcb-xinput0, libxcb-keysyms1, libxcb-xkb1, libcanberra0, libcanberra-pulse, sound-theme-freedesktop")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "tesseract-ocr-ara, tesseract-ocr-fra, tesseract-ocr-deu, tesseract-ocr-spa, tesseract-ocr-ita, tesseract-ocr-por, tesseract-ocr-rus, tesseract-ocr-chi-sim, tesseract-ocr-chi-tra, tesseract-ocr-jpn, tesseract-ocr-kor, tesseract-ocr-tur, tesseract-ocr-nld, tesseract-ocr-script-latn")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_GENERATOR DEB)
include(CPack)
