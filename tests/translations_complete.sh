#!/usr/bin/env bash
# Every text the code marks for translation (tr, tr_fill, N_) has a non-empty translation in
# every catalogue of po/, each translation keeps the msgid's {fields}, and every catalogue
# compiles as msgfmt --check wants it.
# Usage: translations_complete.sh SOURCE_DIR
set -euo pipefail
src="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cd "$src"
xgettext --from-code=UTF-8 --language=C++ -k -ktr -ktr_fill -kN_ --no-location \
  -o "$out/texts.pot" ui/*.cpp ui/*.h game/*.cpp game/*.h app/*.cpp app/*.h
status=0
shopt -s nullglob
catalogues=(po/*.po)
if [ ${#catalogues[@]} -lt 2 ]; then
  echo "po/ holds ${#catalogues[@]} catalogues, at least French and English expected"
  exit 1
fi
for po in "${catalogues[@]}"; do
  # msgcmp fails on a text missing from the catalogue or left untranslated (or fuzzy).
  if ! msgcmp "$po" "$out/texts.pot"; then
    echo "$po lacks translations of texts the code shows"
    status=1
  fi
  if ! msgfmt --check -o /dev/null "$po" 2>"$out/msgfmt.log"; then
    cat "$out/msgfmt.log"
    status=1
  fi
  # A translation that drops or renames a {field} would show the field's name, or nothing.
  msgattrib --no-obsolete --translated "$po" -o "$out/t.po"
  if ! python3 - "$out/t.po" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
bad = 0
for mid, mstr in re.findall(r'^msgid ((?:".*"\n)+)msgstr ((?:".*"\n)+)', text, re.M):
    join = lambda s: "".join(re.findall(r'"(.*)"', s))
    a, b = join(mid), join(mstr)
    if a and sorted(re.findall(r"\{\w+\}", a)) != sorted(re.findall(r"\{\w+\}", b)):
        print(f"{sys.argv[1]}: fields differ in {a!r} -> {b!r}")
        bad = 1
sys.exit(bad)
PY
  then
    echo "$po: a translation does not keep its fields"
    status=1
  fi
done
exit $status
