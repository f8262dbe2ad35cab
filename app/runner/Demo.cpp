// The built-in demo script: tests/replays/demo.txt, embedded by the build (app/CMakeLists.txt).
#include "app/runner/ReplayRunner.h"

const std::string& demoScript() {
    static const std::string script =
#include "demo_script.inc"
        ;
    return script;
}
