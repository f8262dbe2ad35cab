// The built-in demo script (kept identical to tests/replays/demo.txt).
#include "app/runner/ReplayRunner.h"

const std::string& demoScript() {
    static const std::string script = R"(# The whole game, from launch to the end of step 4 and back to level selection.
# The splash shows for 2.5 s, then the title screen brings its controls in 2 s after it is built.
wait 5
tap 591 294          # play
wait 2
)";
    return script;
}
