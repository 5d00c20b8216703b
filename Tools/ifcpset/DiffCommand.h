#pragma once

#include <functional>

namespace CLI {
class App;
}

// The command that compares two schemas, and optionally two definition releases read against them.
namespace ifcpset {

/// Registers "diff" on `app`; when the command is chosen, `action` is set to run it. The run exits
/// with exitOk when nothing differs and exitFindings when something does.
void vDiffCommandAdd(CLI::App& app, std::function<int()>& action);

} // namespace ifcpset
