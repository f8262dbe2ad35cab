// The built-in demo script, identical to tests/replays/demo.txt (a test keeps the two in step).
#include "app/runner/ReplayRunner.h"

const std::string& demoScript() {
    static const std::string script = R"demo(# The built-in demo: the whole game from launch to the end of step 4 and back to level selection.
# Points are in design space (768 x 1024, origin bottom left). Run it with
#   veltroma --headless --demo --out DIR        (or --replay tests/replays/demo.txt)
# The sticker drag in step 4 assumes the default seed (1): the sticker's spot is random.

# Splash (2.5 s), then the title screen brings its controls in 2 s after it is built.
wait 5
tap 591 294          # play
wait 2               # 0.8 s, then a 1 s fade to level selection; the thumbnails slide in
tap 220 729          # hand design 1
wait 2.5             # 0.8 s, then a 1 s fade to step 1

# Step 1: the clipper cuts the nail in four cuts, at least 1 s apart.
down 155 117         # pick up the clipper
move 349 979        # cut at stage 5
wait 1.1
move 352 941
wait 1.1
move 352 907
wait 1.1
move 350 865
up 350 865
wait 1.6             # the clipper flies back; the spray unlocks
down 406 207         # the spray: its mist, 51 units above and to the right, fills the glow
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
move 266 656
move 262 656
up 264 656
wait 0.6
down 640 116         # the third tool rubs the glow away over its centre
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
move 317 741
move 313 741
up 315 741
wait 1               # the Next button is revealed
tap 707 962          # Next
wait 2.5             # 1 s, then a 1 s fade to step 2

# Step 2: the colour list slides in 2 to 2.6 s after the step is built; tap its top swatch (20).
wait 2
tap 710 754
wait 2.5             # the colour wipe (2 s) and the Next reveal
tap 707 962          # Next
wait 2.5

# Step 3: the dryer runs for 6 s.
tap 386 713          # the dryer's button
wait 6.5
tap 707 962          # Next (an interstitial is asked for as step 4 comes in)
wait 2.5

# Step 4: the item list slides in; tap its top item, then drag the new sticker.
wait 3
tap 710 754          # item 10 of category 1: a sticker at a random spot
wait 0.5
down 391 719         # pick the sticker up (the sticker panel slides in)
move 385 700
move 375 680
move 365 660
move 355 640
move 350 620
up 350 620
wait 2
tap 707 962          # Next: back to level selection
wait 3
)demo";
    return script;
}
