#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"

#include "Platform/QelException.h"

namespace qel::ifc::def::schema {

namespace {

bool isListBlank(char c) {
    return c == ' ' || c == '\t' || c == ',';
}
bool endsListName(char c) {
    return c == ' ' || c == '\t' || c == ')' || c == ',';
}

} // namespace

std::vector<std::string> ReadLineHelper::getNamesInList(std::uint64_t& position, std::istream& stream) {
    // A list that never closes ends in an exception, not in an empty result: the caller would
    // otherwise go on reading the next declaration as part of this one.
    auto nextLine = [&] {
        if (!readSchemaLine(stream, line))
            throw qel::exception();
        position = 0;
    };
    std::size_t open =
        position < line.size() ? line.find('(', static_cast<std::size_t>(position)) : std::string::npos;
    while (open == std::string::npos) {
        nextLine();
        open = line.find('(');
    }
    position = open + 1;

    std::vector<std::string> names;
    for (;;) {
        while (position < line.size() && isListBlank(line[position]))
            ++position;
        if (position >= line.size()) {
            nextLine();
            continue;
        }
        if (line[position] == ')')
            return names;
        std::size_t end = static_cast<std::size_t>(position);
        while (end < line.size() && !endsListName(line[end]))
            ++end;
        names.emplace_back(line, static_cast<std::size_t>(position),
                           end - static_cast<std::size_t>(position));
        if (end >= line.size())
            nextLine();
        else
            position = end;
    }
}

} // namespace qel::ifc::def::schema
