#!/usr/bin/env bash
# Checks that every relative link of the README and of the pages in docs/
# resolves: the file or folder it names exists in the tree, and the heading
# its #anchor names (as the page's renderer makes anchors from headings) is
# on that page. Links with a scheme (https:, mailto:) are not followed.
# Prints each broken link as FILE:LINE: LINK (why) and ends with status 1 if
# there is one. With arguments, checks those pages instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -gt 0 ] || set -- README.md docs/*.md

python3 - "$@" <<'EOF'
import os, re, sys

fence = re.compile(r"^\s*(```|~~~)")
inline_link = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
reference_link = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
code_span = re.compile(r"(`+)(?:(?!\1).)+?\1")

def prose_lines(path):
    """The lines of a page outside its fenced code blocks, with their numbers."""
    inside = False
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            if fence.match(line):
                inside = not inside
                continue
            if not inside:
                yield number, line.rstrip("\n")

def slug(heading):
    """The anchor a heading gets: its text lower-cased, punctuation dropped, spaces as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")

anchor_cache = {}
def anchors(path):
    if path not in anchor_cache:
        seen = {}
        found = set()
        for _, line in prose_lines(path):
            heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if heading:
                base = slug(heading.group(1))
                count = seen.get(base, 0)
                seen[base] = count + 1
                found.add(base if count == 0 else f"{base}-{count}")
        anchor_cache[path] = found
    return anchor_cache[path]

broken = 0
for page in sys.argv[1:]:
    lines = list(prose_lines(page))
    for index, (number, line) in enumerate(lines):
        text = code_span.sub("", line)
        # A link's text may run on to the next line: the two are read
        # together, and a link counted on the line it starts on.
        joined = text
        if index + 1 < len(lines) and lines[index + 1][0] == number + 1:
            joined += " " + code_span.sub("", lines[index + 1][1])
        targets = [m.group(1) for m in inline_link.finditer(joined) if m.start() < len(text)]
        reference = reference_link.match(text)
        if reference:
            targets.append(reference.group(1))
        for target in targets:
            if not target or re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
                continue
            name, _, anchor = target.partition("#")
            path = os.path.normpath(os.path.join(os.path.dirname(page), name)) if name else page
            why = None
            if not os.path.exists(path):
                why = "no such file"
            elif anchor and path.endswith(".md") and anchor not in anchors(path):
                why = f"no heading #{anchor} in {path}"
            if why:
                print(f"{page}:{number}: {target} ({why})")
                broken += 1

checked = ", ".join(sys.argv[1:])
if broken:
    sys.exit(f"{broken} broken link(s) in {checked}")
print(f"Every relative link resolves in {checked}")
EOF
