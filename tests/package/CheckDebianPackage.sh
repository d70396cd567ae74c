#!/usr/bin/env bash
# CheckDebianPackage.sh BUILD_DIR SCRATCH: builds the .deb of BUILD_DIR into SCRATCH and checks it.
set -euo pipefail
build=$1 scratch=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > cpack.log 2>&1 || { cat cpack.log; fail "cpack"; }
debs=(out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > files.txt
icons=/usr/share/icons/hicolor
expected=(/usr/bin/zt3tool /usr/share/zt3tool/vexa.py /usr/share/zt3tool/write-guard.py
  /usr/share/applications/zt3tool.desktop
  /usr/share/metainfo/org.zt3tool.ZT3Tool.metainfo.xml /usr/share/man/man1/zt3tool.1.gz
  $icons/scalable/apps/zt3tool.svg)
for size in 16 22 24 32 48 64 128 256; do expected+=("$icons/${size}x$size/apps/zt3tool.png"); done
for path in "${expected[@]}"; do
  grep -qxF "$path" files.txt || fail "not in the package: $path"
done
unexpected=$(grep -v -e '/$' files.txt | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
for package in ffmpeg python3 libqt6widgets6 libqt6dbus6 libheif1; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

dpkg -x "$deb" root
desktop-file-validate root/usr/share/applications/zt3tool.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net root/usr/share/metainfo/org.zt3tool.ZT3Tool.metainfo.xml || fail "appstreamcli validate"
grep -qx 'Exec=zt3tool %f' root/usr/share/applications/zt3tool.desktop || fail "Exec does not take a file"
grep -qx 'MimeType=image/gif;image/jpeg;image/png;image/heic;image/heif;' root/usr/share/applications/zt3tool.desktop \
  || fail "MimeType does not list the five kinds"

# Each PNG is as large as its folder says (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
  dimensions=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' \
    "root$icons/${size}x$size/apps/zt3tool.png")
  [ "$dimensions" = "${size}x$size" ] || fail "${size}x$size icon is $dimensions"
done

manual=$(MANWIDTH=100 man --warnings -l root/usr/share/man/man1/zt3tool.1.gz 2>man-warnings.txt)
[ ! -s man-warnings.txt ] || { cat man-warnings.txt; fail "the manual page has warnings"; }
for text in "--transform INPUT OUTPUT ORIENTATION" "--prepare SOURCE RAW PREVIEW" "EXIT STATUS" \
  "~/.local/share/ZT3Tool/" "/usr/share/zt3tool/vexa.py" dialout; do
  [[ "$manual" == *"$text"* ]] || fail "the manual page does not mention $text"
done

# The installed program, from the scratch root: orientation 1 turns frame 0's first pixel
# (bytes 0 and 1) into its last one (bytes 25598 and 25599).
python3 -c 'import sys; image = bytearray(921600); image[0:2] = b"\x12\x34"; open(sys.argv[1], "wb").write(image)' input.bin
result=$(root/usr/bin/zt3tool --transform input.bin output.bin 1)
[ "$result" = "orientation=1 layout=st7735-096 bytes=921600" ] || fail "zt3tool --transform printed: $result"
python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if len(d) == 921600 and d[25598:25600] == b"\x12\x34" and d[0:2] == b"\0\0" else 1)' output.bin \
  || fail "zt3tool --transform wrote the wrong image"
cd / && rm -rf "$scratch"
echo "package ok: $deb"
