#pragma once

#include <string>
#include <vector>

// The command that compares two schemas, and optionally two definition releases read against them.
namespace ifcpset {

/// What the command line of diff gives.
struct DiffArguments {
    std::string oldSchema;
    std::string newSchema;
    /// Empty, or the old and the new definition path.
    std::vector<std::string> defs;
    /// "text", "markdown" or "json".
    std::string format = "text";
    bool json = false;
    bool texts = false;
    bool quiet = false;
    /// Threads reading each side's definition files; 0: one per processor.
    unsigned jobs = 0;
};

/// Compares and prints; exitOk when nothing differs, exitFindings when something does. ToolError
/// (exitUsage) for an input that cannot be read.
int runDiff(const DiffArguments& args);

} // namespace ifcpset
