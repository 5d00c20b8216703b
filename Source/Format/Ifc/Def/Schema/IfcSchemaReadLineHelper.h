#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace qel::ifc::def::schema {

/// Reads one schema line into `line`, dropping the line feed and a carriage return before it, so that
/// CRLF files read exactly like their LF twins. Returns false when nothing could be read.
inline bool readSchemaLine(std::istream& stream, std::string& line) {
    if (!std::getline(stream, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

/// The current line of the schema stream, shared by every construct reader; readers leave in it the
/// line at which they stopped.
class IFCSCHEMAPSET_EXPORT ReadLineHelper {
public:
    /// Names of the parenthesised list found in `line` from `position`, which may spread over further
    /// lines of `stream`; `position` is left at the closing ")". Throws qel::exception (empty message)
    /// when a read fails or the stream ends before the list is closed.
    std::vector<std::string> getNamesInList(std::uint64_t& position, std::istream& stream);

    std::string line;
};

} // namespace qel::ifc::def::schema
