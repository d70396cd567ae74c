# Debian 12 packages, sourced by scripts/run and scripts/test.
# To build and run the workbench:
RUN_PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libheif-dev
  nlohmann-json3-dev ffmpeg python3 fonts-noto-cjk)
# Added to run the test suite and build the benchmarks:
TEST_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev libgmock-dev libbenchmark-dev libheif-examples)
