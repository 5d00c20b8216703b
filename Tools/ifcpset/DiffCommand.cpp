#include "DiffCommand.h"

#include "DefinitionCommands.h"
#include "ToolSupport.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ifcpset {

using namespace qel::ifc::def;
using diff::Change;
using diff::ChangeKind;
using diff::DiffSection;

namespace {

/// One section of the output: its heading words and the comparison.
struct Section {
    const char* plural;   // "Types"
    const char* singular; // "Type"
    const char* key;      // "types"
    const DiffSection* section;
};

bool isAddition(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::eAttributeAdded:
    case ChangeKind::eInverseAdded:
    case ChangeKind::eDeriveAdded:
    case ChangeKind::eUniqueAdded:
    case ChangeKind::eWhereAdded:
    case ChangeKind::eEnumerationItemAdded:
    case ChangeKind::eSelectItemAdded:
    case ChangeKind::eApplicableClassAdded:
    case ChangeKind::ePropertyAdded:
    case ChangeKind::eQuantityAdded:
        return true;
    default:
        return false;
    }
}

bool isRemoval(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::eAttributeRemoved:
    case ChangeKind::eInverseRemoved:
    case ChangeKind::eDeriveRemoved:
    case ChangeKind::eUniqueRemoved:
    case ChangeKind::eWhereRemoved:
    case ChangeKind::eEnumerationItemRemoved:
    case ChangeKind::eSelectItemRemoved:
    case ChangeKind::eApplicableClassRemoved:
    case ChangeKind::ePropertyRemoved:
    case ChangeKind::eQuantityRemoved:
        return true;
    default:
        return false;
    }
}

std::string shown(const std::string& text) {
    return text.empty() ? "(none)" : text;
}

// "attribute type Name: IfcLabel -> IfcText"; an addition shows only the new side, a removal the old.
std::string changeLine(const Change& change) {
    std::string line(diff::changeKindName(change.kind));
    if (!change.subject.empty())
        line += " " + change.subject;
    if (isAddition(change.kind))
        return change.newValue.empty() ? line : line + ": " + change.newValue;
    if (isRemoval(change.kind))
        return change.oldValue.empty() ? line : line + ": " + change.oldValue;
    return line + ": " + shown(change.oldValue) + " -> " + shown(change.newValue);
}

void vTextSection(const Section& s, std::ostream& out) {
    const auto& section = *s.section;
    const auto names = [&](const char* what, const std::vector<std::string>& list) {
        if (list.empty())
            return;
        out << s.plural << ' ' << what << " (" << list.size() << ")\n";
        for (const auto& name : list)
            out << "  " << name << '\n';
        out << '\n';
    };
    names("added", section.added);
    names("removed", section.removed);
    if (section.changed.empty())
        return;
    out << s.plural << " changed (" << section.changed.size() << ")\n";
    for (const auto& item : section.changed) {
        out << "  " << item.name << '\n';
        for (const auto& change : item.changes)
            out << "    " << changeLine(change) << '\n';
    }
    out << '\n';
}

std::string cell(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    return out;
}

void vMarkdownSection(const Section& s, std::ostream& out) {
    const auto& section = *s.section;
    if (section.empty())
        return;
    out << "## " << s.plural << "\n\n| " << s.singular << " | Change | Member | Old | New |\n"
        << "|---|---|---|---|---|\n";
    for (const auto& name : section.added)
        out << "| " << cell(name) << " | added | | | |\n";
    for (const auto& name : section.removed)
        out << "| " << cell(name) << " | removed | | | |\n";
    for (const auto& item : section.changed)
        for (const auto& change : item.changes)
            out << "| " << cell(item.name) << " | " << diff::changeKindName(change.kind) << " | "
                << cell(change.subject) << " | " << cell(change.oldValue) << " | " << cell(change.newValue)
                << " |\n";
    out << '\n';
}

Json sectionJson(const DiffSection& section) {
    Json changed = Json::array();
    for (const auto& item : section.changed) {
        Json changes = Json::array();
        for (const auto& change : item.changes)
            changes.push_back({{"what", diff::changeKindName(change.kind)},
                               {"subject", change.subject},
                               {"old", change.oldValue},
                               {"new", change.newValue}});
        changed.push_back({{"name", item.name}, {"changes", std::move(changes)}});
    }
    return {{"added", section.added}, {"removed", section.removed}, {"changed", std::move(changed)}};
}

// What one side of the comparison reads. Both sides are left to the process exit: freeing their many
// small blocks one by one would cost a tenth of a run, and the system takes the memory back at once.
// Sanitizer builds free them, so that their checks see the models' own teardown.
struct DiffSide {
    std::unique_ptr<SchemaPset> schema;
    SchemaPropertySetDefinitions sets;
    std::string summary;
};

DiffSide& sideKeptToExit(std::size_t index) {
#if defined(__SANITIZE_ADDRESS__)
    static DiffSide sides[2];
#else
    static auto* sides = new DiffSide[2];
#endif
    return sides[index];
}

// Two releases are read at once, each by its own threads, beside the two schema loads: on a busy
// machine more than two readers a side took longer (IFC4 against IFC4X3: 96 ms with two, 186 ms with
// the default of a single reading), and on an idle one two are as fast as four.
unsigned readersPerSide() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp((processors > 1 ? processors - 1 : 1) / 2, 1u, 2u);
}

// Runs `a` here and `b` on a thread of its own at the same time; an exception of either is thrown
// here once both have ended.
template <typename A, typename B> void vSideBySide(A a, B b) {
    std::exception_ptr failure;
    std::thread other([&] {
        try {
            b();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        a();
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

int runDiff(const DiffArguments& args) {
    AssertionLog log;
    // Both sides are independent until compared: the definition files are read on other threads from
    // here on, the schemas side by side meanwhile; the definitions are then checked and collected in
    // order, so that each soft assertion is still tagged with what raised it.
    std::unique_ptr<DefinitionsPrefetch> oldDefs, newDefs;
    if (!args.defs.empty()) {
        const unsigned jobs = args.jobs ? args.jobs : readersPerSide();
        oldDefs = std::make_unique<DefinitionsPrefetch>(std::vector<std::string>{args.defs[0]}, jobs);
        newDefs = std::make_unique<DefinitionsPrefetch>(std::vector<std::string>{args.defs[1]}, jobs);
    }
    auto& before = sideKeptToExit(0);
    auto& after = sideKeptToExit(1);
    vSideBySide([&] { before.schema = pSchemaLoad(args.oldSchema); },
                [&] { after.schema = pSchemaLoad(args.newSchema); });
    const auto schemaDiff = diff::SchemaDiff::compare(*before.schema, *after.schema);

    std::unique_ptr<diff::DefinitionsDiff> setsDiff;
    if (oldDefs) {
        log.vPhaseSet("definitions");
        before.sets = oldDefs->collect(*before.schema, log, before.summary);
        after.sets = newDefs->collect(*after.schema, log, after.summary);
        diff::DefinitionsDiffOptions options;
        options.texts = args.texts;
        setsDiff = std::make_unique<diff::DefinitionsDiff>(
            diff::DefinitionsDiff::compare(before.sets, after.sets, options));
        for (std::size_t side = 0; side < 2 && !args.quiet; ++side)
            if (const auto& summary = sideKeptToExit(side).summary; !summary.empty())
                std::cerr << "ifcpset: definitions '" << args.defs[side] << "': " << summary << '\n';
    }
    log.vReport(std::cerr, args.quiet);

    std::vector<Section> sections{{"Types", "Type", "types", &schemaDiff.types},
                                  {"Entities", "Entity", "entities", &schemaDiff.entities}};
    if (setsDiff)
        sections.push_back({"Sets", "Set", "sets", &setsDiff->sets});
    const bool same = schemaDiff.empty() && (!setsDiff || setsDiff->empty());

    if (args.json || args.format == "json") {
        Json out = {{"old", schemaDiff.oldName}, {"new", schemaDiff.newName}};
        for (const auto& section : sections)
            out[section.key] = sectionJson(*section.section);
        vPrintJson(out);
    } else if (args.format == "markdown") {
        std::cout << "# " << cell(schemaDiff.oldName) << " -> " << cell(schemaDiff.newName) << "\n\n";
        for (const auto& section : sections)
            vMarkdownSection(section, std::cout);
        if (same)
            std::cout << "No differences.\n";
    } else {
        std::cout << "Schema " << schemaDiff.oldName << " -> " << schemaDiff.newName << "\n\n";
        for (const auto& section : sections)
            vTextSection(section, std::cout);
        if (same)
            std::cout << "No differences.\n";
    }
    return same ? exitOk : exitFindings;
}

} // namespace ifcpset
