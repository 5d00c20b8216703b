#pragma once

// Running a built command-line tool as a process from a test, through the shell.

#include "Support/Corpus.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ifctest {

/// What a run gave: the exit status (-1 when a signal ended it), standard output and standard error.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// `text` as one shell word: in single quotes, each quote in it closed, escaped and opened again.
inline std::string shellQuoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

/// `program` and `args` as shell words.
inline std::string shellWords(const std::string& program, const std::vector<std::string>& args) {
    std::string words = shellQuoted(program);
    for (const auto& arg : args)
        words += " " + shellQuoted(arg);
    return words;
}

/// Runs the shell line `command` with its standard output and error written to "stdout" and "stderr"
/// in `folder` and read back. With `stdoutTo`, standard output goes to that path and `out` stays empty.
inline ToolRun runShell(std::string command, const std::filesystem::path& folder,
                        const std::string& stdoutTo = {}) {
    const auto out = folder / "stdout";
    const auto err = folder / "stderr";
    command +=
        " >" + shellQuoted(stdoutTo.empty() ? out.string() : stdoutTo) + " 2>" + shellQuoted(err.string());
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = stdoutTo.empty() ? readFile(out) : "";
    run.err = readFile(err);
    return run;
}

} // namespace ifctest
