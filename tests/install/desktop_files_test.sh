#!/usr/bin/env bash
# The desktop entry and metainfo written from a folder of language files of our own: language
# tags become the locale names desktops read, a language missing a key falls back to English, and
# what comes out still validates.
#   desktop_files_test.sh SOURCE_DIR PYTHON
set -euo pipefail
source=$1 python=$2
fail() { echo "desktop files test: $*" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
langs="$root/Languages"
mkdir -p "$langs"
write() {  # TAG NAME SUMMARY: a language file with every key the templates ask for
    printf '\xef\xbb\xbf# %s\nAPP_NAME=%s\nAPP_GENERIC_NAME=Game %s\nAPP_SUMMARY=%s\nAPP_KEYWORDS=a;b;\nAPP_DESCRIPTION=Line one\\nline <two> & more\n' \
        "$1" "$2" "$1" "$3" > "$langs/$1.txt"
}
write en "Karvo 2048" "Slide tiles"
write pt-BR "Karvo 2048 BR" "Deslize"
write zh-Hans "Karvo 简" "滑动"
write sr-Latn "Karvo 2048 sr" "Klizi"
printf 'APP_NAME=Only a name\n# APP_SUMMARY=commented out\nnot a key line\n' > "$langs/pl.txt"

sed 's/@KARVO_APP_IDENTIFIER@/com.example.test/g; s/@[A-Z_]*@/x/g' "$source/app/desktop/karvo2048.desktop.in" > "$root/entry.in"
sed 's/@KARVO_APP_IDENTIFIER@/com.example.test/g; s/@KARVO_RELEASE_DATE@/2026-01-01/; s|@KARVO_SCREENSHOT_URL@|https://example.com/a.png|;
     s|@KARVO_STORE_PAGE_URL@|https://example.com/|; s/@KARVO_DEVELOPER_ID@/com.example/; s/@KARVO_PROJECT_LICENSE@/MIT/;
     s/@KARVO_APP_VERSION@/1.0/; s/@[A-Z_]*@/x/g' "$source/app/desktop/metainfo.xml.in" > "$root/metainfo.xml.in"
"$python" "$source/tools/make_desktop_files.py" "$langs" "$root/entry.in" "$root/com.example.test.desktop" 2>"$root/warnings"
"$python" "$source/tools/make_desktop_files.py" "$langs" "$root/metainfo.xml.in" "$root/com.example.test.metainfo.xml" 2>>"$root/warnings"

entry="$root/com.example.test.desktop"
for line in 'Name=Karvo 2048' 'Name[pt_BR]=Karvo 2048 BR' 'Name[zh_CN]=Karvo 简' 'Name[sr@latin]=Karvo 2048 sr' \
            'Name[pl]=Only a name' 'Comment[zh_CN]=滑动' 'Keywords[pt_BR]=a;b;'; do
    grep -qxF "$line" "$entry" || fail "the entry has no line \"$line\""
done
! grep -q '^Comment\[pl\]' "$entry" || fail "a summary Polish doesn't have was written for it"
grep -q 'pl.txt has no APP_SUMMARY' "$root/warnings" || fail "no warning for the missing Polish summary"
grep -qF '<p xml:lang="zh_CN">Line one line &lt;two&gt; &amp; more</p>' "$root/com.example.test.metainfo.xml" ||
    fail "the metainfo's Chinese paragraph is not escaped text on one line"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
appstreamcli validate --no-net "$root/com.example.test.metainfo.xml" >/dev/null || fail "appstreamcli refused the metainfo"

rm "$langs/en.txt"
if "$python" "$source/tools/make_desktop_files.py" "$langs" "$root/entry.in" "$root/out" 2>"$root/err"; then
    fail "a folder without English was accepted"
fi
grep -q 'no en.txt' "$root/err" || fail "the refusal doesn't say English is missing: $(cat "$root/err")"
echo "desktop files ok"
