# Debian 12 packages, sourced by scripts/run and scripts/test.
# To build and run the workbench (librsvg2-bin renders the icon's PNGs at build time):
RUN_PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
  libheif-dev zlib1g-dev libjpeg62-turbo-dev
  nlohmann-json3-dev librsvg2-bin ffmpeg python3 fonts-noto-cjk fonts-noto-cjk-extra)
# Added to make the Debian package (cpack reads the libraries' packages with dpkg-shlibdeps):
PACKAGE_PACKAGES=("${RUN_PACKAGES[@]}" dpkg-dev)
# Added to run the test suite and build the benchmarks; dbus runs a private message bus for
# the sleep-lock tests, dpkg-dev, desktop-file-utils, appstream, man-db and lintian check the package;
# at-spi2-core, python3-pyatspi and xvfb read the window as a screen reader does (xdotool
# presses its keys), and
# imagemagick takes its pictures at large font settings; valgrind checks the memory of zt3tool runs.
TEST_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev libgmock-dev libbenchmark-dev libheif-examples valgrind
  dbus dpkg-dev desktop-file-utils appstream man-db lintian at-spi2-core python3-pyatspi xvfb xdotool imagemagick)
