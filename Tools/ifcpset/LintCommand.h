#pragma once

#include <functional>

namespace CLI {
class App;
}

// `ifcpset lint`: every finding of the definition files, placed at its file, line and column.
namespace ifcpset {

/// Adds the command to `app`; when it is chosen, `action` runs it and returns the exit status.
void lintCommandAdd(CLI::App& app, std::function<int()>& action);

} // namespace ifcpset
