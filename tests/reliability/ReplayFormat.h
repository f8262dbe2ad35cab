// ReplayFormat.h - replay commands back to script lines: the storms print their reproducers with
// it, and the replay-script fuzzer checks that whatever the parser accepts prints and parses back
// to the same commands.
#pragma once

#include <string>
#include <vector>

#include "app/runner/ReplayScript.h"

namespace reliability_test {

// One command as a script line that parses back to the same command (points and waits exact).
std::string formatCommand(const ReplayCommand& c);
std::string formatScript(const std::vector<ReplayCommand>& commands);

}  // namespace reliability_test
