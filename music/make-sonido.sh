#!/usr/bin/env bash
# Makes the sample music "sonido.ogg": a 12-second tune of 16 plucked notes,
# synthesized with sox, no two neighbours alike, so a restart from the
# beginning is easy to hear.
set -euo pipefail
cd "$(dirname "$0")"

# Hz: a rising and falling line in C major, ending on the tonic.
notes=(262 330 392 523 494 392 440 349 294 370 440 587 523 392 330 262)
effects=()
for n in "${notes[@]}"; do
    [ ${#effects[@]} -eq 0 ] || effects+=(:)
    effects+=(synth 0.75 pluck "$n" fade 0 0.75 0.2 gain -3)
done
sox -n -r 22050 -c 2 -C 3 sonido.ogg "${effects[@]}"
