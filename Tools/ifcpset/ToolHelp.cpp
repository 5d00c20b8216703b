/*
 * Walks the command definitions held by a CLI::App to explain a mistyped command line and to write
 * shell completion scripts. Both jobs take their names from the same two helpers, one for
 * subcommands and one for option spellings, so a newly defined command or option shows up in hints
 * and scripts without a change here. The hint path looks at argv itself and stops at the first
 * word it does not know. The script path only joins text, and the completion command prints the
 * result once its stored action is run.
 */
#include "ToolHelp.h"

#include "ToolSupport.h"

#include <IfcSchemaPset.h>

#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

namespace ifcpset {

namespace {

// The filter that accepts everything makes CLI11 list all defined subcommands; without a filter it
// gives only those parsed on the current command line.
std::vector<const CLI::App*> commandsOf(const CLI::App& app) {
    std::vector<const CLI::App*> commands;
    for (const auto* command : app.get_subcommands([](const CLI::App*) { return true; }))
        commands.push_back(command);
    return commands;
}

// CLI11 stores names without their dashes, so these are put back. A positional such as SHELL has
// neither long nor short names and adds nothing.
std::vector<std::string> optionNamesOf(const CLI::App& command) {
    std::vector<std::string> names;
    for (const auto* option : command.get_options()) {
        for (const auto& name : option->get_lnames())
            names.push_back("--" + name);
        for (const auto& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

std::string hintAmong(std::string_view word, const std::vector<std::string>& known) {
    const std::vector<std::string_view> views(known.begin(), known.end());
    const auto near = qel::nearestNames(word, views);
    if (near.empty())
        return {};
    std::string text = "did you mean ";
    // The separator depends on the position: three names give "'a', 'b' or 'c'", two give "'a' or
    // 'b'".
    for (std::size_t i = 0; i < near.size(); ++i)
        text += (i ? (i + 1 == near.size() ? " or '" : ", '") : "'") + near[i] + "'";
    return text + "?";
}

std::string quoted(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

std::string usageHint(const CLI::App& app, int argc, const char* const* argv) {
    if (argc < 2)
        return {};
    const std::string first = argv[1];
    std::vector<std::string> commandNames;
    const CLI::App* command = nullptr;
    for (const auto* candidate : commandsOf(app)) {
        commandNames.push_back(candidate->get_name());
        if (candidate->get_name() == first)
            command = candidate;
    }
    if (!command) {
        // A leading dash means an option stands where the command belongs, so no command name is
        // suggested for it.
        if (first.empty() || first[0] == '-')
            return {};
        // An unknown command is reported even when no name is near, whereas an unknown option
        // without a near name gives an empty text.
        const auto hint = hintAmong(first, commandNames);
        return hint.empty() ? "'" + first + "' is not a command"
                            : "'" + first + "' is not a command: " + hint;
    }
    const auto options = optionNamesOf(*command);
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        // Words after "--" are positionals by convention, even when they start with a dash.
        if (word == "--")
            break;
        if (word.size() < 2 || word[0] != '-' || word == std::string(standardInput))
            continue;
        // Only the part before '=' is compared: "--jobs=4" becomes "--jobs". Without '=', find
        // gives npos and the whole word stays.
        word = word.substr(0, word.find('='));
        bool known = false;
        for (const auto& option : options)
            known = known || option == word;
        if (!known) {
            const auto hint = hintAmong(word, options);
            return hint.empty() ? "" : "'" + word + "' is not an option of " + first + ": " + hint;
        }
    }
    return {};
}

std::string completionScript(const CLI::App& app, const std::string& shell) {
    std::vector<std::string> commandNames;
    for (const auto* command : commandsOf(app))
        commandNames.push_back(command->get_name());
    std::string script;
    if (shell == "bash") {
        script += "# bash completion of ifcpset\n_ifcpset() {\n"
                  "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
                  "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                  "    COMPREPLY=($(compgen -W \"" +
                  quoted(commandNames) +
                  " --help --version\" -- \"$cur\"))\n"
                  "    return\n  fi\n"
                  "  case ${COMP_WORDS[1]} in\n";
        // Each command becomes one case branch that sets its option list. The code after esac
        // offers that list for a word starting with '-' and file names for anything else.
        for (const auto* command : commandsOf(app))
            script += "  " + command->get_name() + ") local options=\"" + quoted(optionNamesOf(*command)) +
                      "\" ;;\n";
        script += "  *) local options=\"\" ;;\n  esac\n"
                  "  if [[ $cur == -* ]]; then\n"
                  "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                  "  else\n"
                  "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                  "  fi\n}\ncomplete -o filenames -F _ifcpset ifcpset\n";
        return script;
    }
    if (shell == "zsh") {
        script += "#compdef ifcpset\n# zsh completion of ifcpset\n_ifcpset() {\n"
                  "  local -a commands\n  commands=(\n";
        for (const auto* command : commandsOf(app)) {
            std::string description = command->get_description();
            // The description goes into a single-quoted 'name:description' entry, where a quote
            // would end the string and a colon would act as the separator.
            for (auto& c : description)
                if (c == '\'' || c == ':')
                    c = ' ';
            script += "    '" + command->get_name() + ":" + description + "'\n";
        }
        // zsh counts words from 1, so the command name is word 2 here, while the bash script finds
        // it at index 1.
        script += "  )\n  if (( CURRENT == 2 )); then\n    _describe command commands\n    return\n  fi\n"
                  "  case $words[2] in\n";
        for (const auto* command : commandsOf(app))
            script += "  " + command->get_name() + ") _arguments '*:file:_files' " + [&] {
                std::string list;
                // Each entry ends in a space, which also keeps the last one apart from the ";;"
                // that follows.
                for (const auto& option : optionNamesOf(*command))
                    list += "'" + option + "[]' ";
                return list;
            }() + ";;\n";
        script += "  esac\n}\n_ifcpset \"$@\"\n";
        return script;
    }
    throw ToolError(exitUsage, "completion: no script for the shell '" + shell + "' (bash or zsh)");
}

void vCompletionCommandAdd(CLI::App& app, std::function<int()>& action) {
    // The option writes into this string during parsing, after this function has returned, so the
    // callbacks share its ownership.
    auto shell = std::make_shared<std::string>();
    auto* command = app.add_subcommand("completion", "the bash or zsh completion script of ifcpset");
    command->add_option("SHELL", *shell, "bash or zsh")->required();
    command->callback([&app, &action, shell] {
        // Parsing only stores the action. The script is built when the action runs, so it also
        // covers commands added to the app after this one; app and action are held by reference
        // and must still exist by then.
        action = [&app, shell] {
            std::cout << completionScript(app, *shell);
            return static_cast<int>(exitOk);
        };
    });
}

} // namespace ifcpset
