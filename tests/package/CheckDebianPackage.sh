#!/usr/bin/env bash
# CheckDebianPackage.sh BUILD_DIR SCRATCH [hardened|unhardened]: builds the .deb of BUILD_DIR
# into SCRATCH and checks it; "hardened" (the default) also wants Debian's hardening flags.
set -euo pipefail
build=$1 scratch=$2 hardening=${3:-hardened}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
# The package names who made it; nobody is named for the packager.
maintainer="ZT3Tool Test Packager <packager@example.org>"
DEBFULLNAME= DEBEMAIL= cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/refused" > refused.log 2>&1 \
  && ! grep -q '^ZT3_PACKAGE_MAINTAINER:STRING=.\+' "$build/CMakeCache.txt" \
  && fail "cpack made a package without knowing its maintainer"
DEBFULLNAME=${maintainer% <*} DEBEMAIL=${maintainer#*<} DEBEMAIL=${DEBEMAIL%>} \
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > cpack.log 2>&1 || { cat cpack.log; fail "cpack"; }
debs=(out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > files.txt
icons=/usr/share/icons/hicolor
expected=(/usr/bin/zt3tool /usr/share/zt3tool/vexa.py /usr/share/zt3tool/write-guard.py
  /usr/share/applications/zt3tool.desktop
  /usr/share/metainfo/org.zt3tool.ZT3Tool.metainfo.xml /usr/share/man/man1/zt3tool.1.gz
  $icons/scalable/apps/zt3tool.svg /usr/share/doc/zt3tool/copyright /usr/share/doc/zt3tool/changelog.Debian.gz)
for size in 16 22 24 32 48 64 128 256; do expected+=("$icons/${size}x$size/apps/zt3tool.png"); done
for path in "${expected[@]}"; do
  grep -qxF "$path" files.txt || fail "not in the package: $path"
done
unexpected=$(grep -v -e '/$' files.txt | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
for package in ffmpeg python3 libqt6widgets6 libqt6dbus6 libheif1 libjpeg62-turbo fonts-noto-cjk fonts-noto-cjk-extra; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

# lintian: no error, and the hardening it looks for (bind now, fortified calls) is there.
lintian --display-info --fail-on error "$deb" > lintian.txt 2>&1 || { cat lintian.txt; fail "lintian reports errors"; }
if [ "$hardening" = hardened ]; then
  ! grep -E ' hardening-no-(bindnow|fortify-functions|relro)' lintian.txt || fail "the program lacks hardening"
fi
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || \
  grep -q '^ZT3_PACKAGE_MAINTAINER:STRING=.\+' "$build/CMakeCache.txt" || fail "Maintainer is not the packager"
description=$(dpkg-deb -f "$deb" Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "no extended description: $description"

dpkg -x "$deb" root
changelog=$(zcat root/usr/share/doc/zt3tool/changelog.Debian.gz)
[[ "$changelog" == "zt3tool ($(dpkg-deb -f "$deb" Version)) "* ]] || fail "changelog.Debian does not start with this version: $changelog"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' root/usr/share/doc/zt3tool/copyright \
  || fail "copyright is not machine-readable"

# One build option names the homepage: in the control file and the AppStream data alike,
# or in neither.
metainfo=root/usr/share/metainfo/org.zt3tool.ZT3Tool.metainfo.xml
homepage=$(sed -n 's/^ZT3_HOMEPAGE_URL:STRING=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb -f "$deb" Homepage)" = "$homepage" ] || fail "Homepage is not '$homepage'"
if [ -n "$homepage" ]; then
  grep -qF "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "the metainfo's homepage is not $homepage"
else
  ! grep -q -e '<url' -e '<screenshot' "$metainfo" || fail "the metainfo names a homepage that was not configured"
fi
desktop-file-validate root/usr/share/applications/zt3tool.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net root/usr/share/metainfo/org.zt3tool.ZT3Tool.metainfo.xml || fail "appstreamcli validate"
grep -qx 'Exec=zt3tool %f' root/usr/share/applications/zt3tool.desktop || fail "Exec does not take a file"
# The menu entry's default texts are English; the Chinese ones are its zh_CN translation.
for key in Name Comment; do
  grep -qP "^$key=[\x20-\x7e]+\$" root/usr/share/applications/zt3tool.desktop || fail "$key has no English default"
  grep -qP "^$key\[zh_CN\]=.*\p{Han}" root/usr/share/applications/zt3tool.desktop || fail "$key has no Chinese translation"
done
# Chinese text has no spaces between words: a line break in the source would show as one.
python3 - "$metainfo" <<'PYTHON' || fail "the metainfo's Chinese text has a space from a line break"
import re, sys, xml.etree.ElementTree as tree
han = "[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]"
for element in tree.parse(sys.argv[1]).iter():
    text = " ".join((element.text or "").split())
    if re.search(han + " " + han, text):
        sys.exit("spaced: " + text)
PYTHON
grep -qx 'MimeType=image/gif;image/jpeg;image/png;image/webp;image/heic;image/heif;' root/usr/share/applications/zt3tool.desktop \
  || fail "MimeType does not list the six kinds"

# Each PNG is as large as its folder says (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
  dimensions=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' \
    "root$icons/${size}x$size/apps/zt3tool.png")
  [ "$dimensions" = "${size}x$size" ] || fail "${size}x$size icon is $dimensions"
done

manual=$(MANWIDTH=100 man --warnings -l root/usr/share/man/man1/zt3tool.1.gz 2>man-warnings.txt)
[ ! -s man-warnings.txt ] || { cat man-warnings.txt; fail "the manual page has warnings"; }
for text in "--transform INPUT OUTPUT ORIENTATION" "--prepare SOURCE RAW PREVIEW" "--help | --version" "EXIT STATUS" \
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

# One version everywhere: the package's, the installed program's (asked without a display)
# and the manual page's.
# (the package's Debian revision, "-1", is the packaging's own and not the program's).
version=$(dpkg-deb -f "$deb" Version); version=${version%-*}
printed=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM root/usr/bin/zt3tool --version)
[ "$printed" = "ZT3Tool $version" ] || fail "zt3tool --version printed: $printed (the package is $version)"
[[ "$manual" == *"ZT3Tool $version"* ]] || fail "the manual page does not name version $version"
cd / && rm -rf "$scratch"
echo "package ok: $deb"
