#!/usr/bin/env bash
# Every relative link of the README and of docs/*.md leads somewhere: the
# file exists (relative to the page that links it), and a link to a section
# (PAGE#anchor, or #anchor within the page) names a heading of that page.
# Anchors are made from headings as GitHub makes them: lower case, every
# character but letters, digits, blanks, '-' and '_' dropped, blanks turned
# into '-'.  Links inside code (fenced blocks and `spans`) are not links.
set -euo pipefail
root=$1
cd "$root"

# The anchors of one page, one a line.
anchors() {
  awk '/^```/ { fenced = !fenced; next }
       !fenced && /^#+ / {
         h = $0; sub(/^#+ /, "", h); h = tolower(h)
         gsub(/[^a-z0-9 _-]/, "", h); gsub(/ /, "-", h); print h
       }' "$1"
}

# The links of one page, one a line: the target between "](" and ")".
links() {
  awk '/^```/ { fenced = !fenced; next }
       !fenced {
         line = $0; gsub(/`[^`]*`/, "", line)
         while (match(line, /\]\([^)]*\)/)) {
           print substr(line, RSTART + 2, RLENGTH - 3)
           line = substr(line, RSTART + RLENGTH)
         }
       }' "$1"
}

status=0
checked=0
for page in README.md docs/*.md; do
  dir=$(dirname "$page")
  while IFS= read -r target; do
    case $target in http://* | https://* | mailto:*) continue ;; esac
    checked=$((checked + 1))
    path=${target%%#*}
    anchor=
    [[ $target == *"#"* ]] && anchor=${target#*#}
    if [ -z "$path" ]; then file=$page; else file=$dir/$path; fi
    if [ ! -e "$file" ]; then
      echo "FAIL: $page links to $target, but $file does not exist"
      status=1
      continue
    fi
    if [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
      echo "FAIL: $page links to $target, but $file has no heading with the anchor #$anchor"
      status=1
    fi
  done < <(links "$page")
done
echo "checked $checked links"
exit $status
