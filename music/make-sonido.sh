#!/usr/bin/env bash
# Makes the sample music "sonido.ogg": a 12-second tune of 16 plucked notes,
# synthesized with sox, no two neighbours alike, so a restart from the
# beginning is easy to hear.
#   music/make-sonido.sh            writes music/sonido.ogg
#   music/make-sonido.sh FOLDER     writes FOLDER/sonido.ogg instead
# The same sox and libvorbis make the same bytes on every run: the plucks'
# noise, any dither and the Ogg stream's serial number come from sox's
# repeatable mode (-R), and the caller's SOX_OPTS and locale do not reach sox.
set -euo pipefail
out=${1:-$(dirname "$0")}
if [ ! -d "$out" ]; then
    echo "make-sonido.sh: no folder $out" >&2
    exit 64
fi

# Hz: a rising and falling line in C major, ending on the tonic.
notes=(262 330 392 523 494 392 440 349 294 370 440 587 523 392 330 262)
effects=()
for n in "${notes[@]}"; do
    [ ${#effects[@]} -eq 0 ] || effects+=(:)
    effects+=(synth 0.75 pluck "$n" fade 0 0.75 0.2 gain -3)
done
# SOX_OPTS would add global options of the caller's to these.
env -u SOX_OPTS LC_ALL=C sox -R --single-threaded -n -r 22050 -c 2 -C 3 \
    "$out/sonido.ogg" "${effects[@]}"
