#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

// What helps the user of the command line: hints after a mistyped command or option, and shell
// completion scripts made from the command definitions.
namespace ifcpset {

/// "did you mean 'entity'?" for the first word of `argv` that names no command or option of `app`
/// where one was expected; empty when every word is known or nothing is near.
std::string usageHint(const CLI::App& app, int argc, const char* const* argv);

/// The completion script for `shell` ("bash" or "zsh") of every command and option of `app`.
std::string completionScript(const CLI::App& app, const std::string& shell);

/// Adds the command "completion SHELL", which writes completionScript to standard output.
void vCompletionCommandAdd(CLI::App& app, std::function<int()>& action);

} // namespace ifcpset
