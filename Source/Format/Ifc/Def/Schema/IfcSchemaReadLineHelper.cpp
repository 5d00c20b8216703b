#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"

#include "Platform/QelException.h"

#include <memory>
#include <new>
#include <string_view>

namespace qel::ifc::def::schema {

namespace {

// What getline read beyond a lone carriage return, handed out by the next reads of the stream.
struct PendingLines {
    std::string text;
    std::size_t next = 0;
    // The stream was at its end after that text: the last line handed out puts the end back.
    bool atEnd = false;
};

int pendingSlot() {
    static const int slot = std::ios_base::xalloc();
    return slot;
}

void vPendingEvent(std::ios_base::event event, std::ios_base& stream, int slot) {
    void*& pending = stream.pword(slot);
    if (event == std::ios_base::erase_event)
        delete static_cast<PendingLines*>(pending);
    // copyfmt copies the pointer; the copy must not own it too.
    else if (event == std::ios_base::copyfmt_event)
        pending = nullptr;
}

PendingLines* pendingGet(std::istream& stream) {
    void*& slot = stream.pword(pendingSlot());
    if (!slot) {
        auto pending = std::make_unique<PendingLines>();
        stream.register_callback(vPendingEvent, pendingSlot());
        slot = pending.release();
    }
    return static_cast<PendingLines*>(slot);
}

// Cuts `line` at the carriage return `cr` and keeps the rest; a carriage return that ends the text is
// the first half of a CRLF pair (or the last line end of the file) and starts no further line.
void vSplitAtCarriageReturn(std::string& line, std::size_t cr, PendingLines& pending) {
    if (cr + 1 < line.size())
        pending.text.assign(line, cr + 1);
    else
        pending.text.clear();
    pending.next = 0;
    line.resize(cr);
}

// getline turns every exception into badbit, which the readers report as a failing device; an
// allocation failure is to reach the caller as what it is. The device's own failure stays badbit.
bool lineGet(std::istream& stream, std::string& line) {
    const auto mask = stream.exceptions();
    if (stream.bad() || (mask & std::ios_base::badbit))
        return static_cast<bool>(std::getline(stream, line));
    stream.exceptions(mask | std::ios_base::badbit);
    try {
        std::getline(stream, line);
    } catch (const std::bad_alloc&) {
        stream.exceptions(mask);
        throw;
    } catch (...) {
        stream.exceptions(mask);
        return false;
    }
    stream.exceptions(mask);
    return !stream.fail();
}

bool pendingLineRead(std::istream& stream, std::string& line, PendingLines& pending) {
    const std::string_view rest = std::string_view(pending.text).substr(pending.next);
    const auto cr = rest.find('\r');
    if (cr != std::string_view::npos && cr + 1 < rest.size()) {
        line.assign(rest.substr(0, cr));
        pending.next += cr + 1;
        return true;
    }
    line.assign(rest.substr(0, cr == std::string_view::npos ? rest.size() : cr));
    pending.text.clear();
    pending.next = 0;
    if (pending.atEnd)
        stream.setstate(std::ios_base::eofbit);
    return true;
}

bool isListBlank(char c) {
    return c == ' ' || c == '\t' || c == ',';
}
bool endsListName(char c) {
    return c == ' ' || c == '\t' || c == ')' || c == ',';
}

} // namespace

bool readSchemaLine(std::istream& stream, std::string& line) {
    if (auto* pending = static_cast<PendingLines*>(stream.pword(pendingSlot()));
        pending && !pending->text.empty())
        return pendingLineRead(stream, line, *pending);
    if (!lineGet(stream, line))
        return false;
    const auto cr = line.find('\r');
    if (cr == std::string::npos)
        return true;
    // A line ending in a CR has its line end, as its LF twin has: the end of the stream is met by the
    // next read, not by this one.
    const bool atEnd = stream.eof() && line.back() != '\r';
    stream.clear(stream.rdstate() & ~std::ios_base::eofbit);
    if (cr + 1 == line.size()) {
        line.pop_back();
        return true;
    }
    auto& pending = *pendingGet(stream);
    vSplitAtCarriageReturn(line, cr, pending);
    // Until the held lines are handed out the stream is not at its end, whatever getline met.
    pending.atEnd = atEnd;
    return true;
}

bool nextSchemaLine(std::istream& stream, std::string& line) {
    if (readSchemaLine(stream, line))
        return true;
    if (!stream.eof())
        throw qel::exception();
    return false;
}

std::vector<std::string> ReadLineHelper::getNamesInList(std::uint64_t& position, std::istream& stream) {
    // A list that never closes ends in an exception, not in an empty result: the caller would
    // otherwise go on reading the next declaration as part of this one.
    auto nextLine = [&] {
        if (!next(stream))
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
