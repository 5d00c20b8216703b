#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"

#include "Platform/QelException.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace qel::ifc::def::schema {

namespace {

// What has been read from the stream ahead of the lines handed out: the reader takes the text in
// blocks instead of a getline per line, and keeps the rest with the stream for the next calls.
struct LineBuffer {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    // The unread bytes are [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;
    // The first carriage return at or after begin, else end: looked for again only once a line has
    // passed it, so that LF text is searched for line feeds alone.
    std::size_t cr = 0;
    // No more bytes will come: the stream met its end or failed. The state it then had goes back
    // onto the stream once the bytes before it are handed out.
    bool ended = false;
    std::ios_base::iostate endState = std::ios_base::goodbit;
};

constexpr std::size_t kBlock = 64 * 1024;

int bufferSlot() {
    static const int slot = std::ios_base::xalloc();
    return slot;
}

void vBufferEvent(std::ios_base::event event, std::ios_base& stream, int slot) {
    void*& buffer = stream.pword(slot);
    if (event == std::ios_base::erase_event)
        delete static_cast<LineBuffer*>(buffer);
    // copyfmt copies the pointer; the copy must not own it too.
    else if (event == std::ios_base::copyfmt_event)
        buffer = nullptr;
}

LineBuffer& bufferGet(std::istream& stream) {
    void*& slot = stream.pword(bufferSlot());
    if (!slot) {
        auto buffer = std::make_unique<LineBuffer>();
        stream.register_callback(vBufferEvent, bufferSlot());
        slot = buffer.release();
    }
    return *static_cast<LineBuffer*>(slot);
}

// Reads the next block behind the unread bytes. The stream turns every exception into badbit, which
// ends the text like a failing device; an allocation failure is to reach the caller as what it is.
void vBufferFill(std::istream& stream, LineBuffer& buffer) {
    if (buffer.begin > 0) {
        std::memmove(buffer.data.get(), buffer.data.get() + buffer.begin, buffer.end - buffer.begin);
        buffer.end -= buffer.begin;
        buffer.begin = 0;
    }
    if (buffer.capacity - buffer.end < kBlock / 2) {
        const std::size_t capacity = buffer.capacity ? buffer.capacity * 2 : kBlock;
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (buffer.end)
            std::memcpy(grown.get(), buffer.data.get(), buffer.end);
        buffer.data = std::move(grown);
        buffer.capacity = capacity;
    }
    const auto mask = stream.exceptions();
    const auto room = static_cast<std::streamsize>(buffer.capacity - buffer.end);
    if (stream.bad() || (mask & std::ios_base::badbit)) {
        stream.read(buffer.data.get() + buffer.end, room);
    } else {
        stream.exceptions(mask | std::ios_base::badbit);
        try {
            stream.read(buffer.data.get() + buffer.end, room);
        } catch (const std::bad_alloc&) {
            stream.exceptions(mask);
            throw;
        } catch (...) {
        }
        stream.exceptions(mask);
    }
    buffer.end += static_cast<std::size_t>(stream.gcount());
    const std::ios_base::iostate state = stream.rdstate();
    if (state & std::ios_base::badbit) {
        buffer.ended = true;
        buffer.endState = state;
    } else if (state & std::ios_base::eofbit) {
        buffer.ended = true;
        buffer.endState = std::ios_base::eofbit;
    }
    const void* cr = std::memchr(buffer.data.get(), '\r', buffer.end);
    buffer.cr = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - buffer.data.get()) : buffer.end;
    // Until the bytes read are handed out the stream is neither at its end nor failed.
    stream.clear();
}

// Every case of readSchemaLine: a carriage return, a line running past the bytes read, the end.
bool lineReadSlow(std::istream& stream, std::string& line, LineBuffer& buffer) {
    for (std::size_t scanned = 0;;) {
        const char* const text = buffer.data.get() + buffer.begin;
        const std::size_t size = buffer.end - buffer.begin;
        // A line ends at a line feed, a carriage return, or the pair of them.
        const void* feed = size > scanned ? std::memchr(text + scanned, '\n', size - scanned) : nullptr;
        const std::size_t limit =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text) : size;
        if (buffer.cr < buffer.begin) {
            const void* cr = std::memchr(text, '\r', size);
            buffer.cr =
                cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - buffer.data.get()) : buffer.end;
        }
        std::size_t stop = limit;
        if (buffer.cr - buffer.begin < limit) {
            stop = buffer.cr - buffer.begin;
            // The line feed of a CRLF pair may be still unread.
            if (stop + 1 == size && !buffer.ended) {
                scanned = size;
                vBufferFill(stream, buffer);
                continue;
            }
        }
        if (stop < size) {
            line.assign(text, stop);
            std::size_t next = stop + 1;
            if (text[stop] == '\r' && next < size && text[next] == '\n')
                ++next;
            buffer.begin += next;
            return true;
        }
        if (!buffer.ended) {
            scanned = size;
            vBufferFill(stream, buffer);
            continue;
        }
        // The last bytes, without a line end: the line of a text that ends without one, as getline
        // hands it out with the end of the stream, unless the stream failed on it.
        buffer.begin = buffer.end;
        if (buffer.endState & std::ios_base::badbit) {
            line.clear();
            stream.setstate(buffer.endState);
            return false;
        }
        if (size == 0) {
            line.clear();
            stream.setstate(std::ios_base::eofbit | std::ios_base::failbit);
            return false;
        }
        line.assign(text, size);
        stream.setstate(std::ios_base::eofbit);
        return true;
    }
}

// Most lines end at a line feed in the bytes read, with no carriage return before it: those are handed
// out here, with little else live, and the rest by the general case. Inlined into both readers of a
// line, since the call from one exported function to the other goes through the symbol table.
[[gnu::always_inline]] inline bool lineRead(std::istream& stream, std::string& line) {
    LineBuffer& buffer = bufferGet(stream);
    const char* const text = buffer.data.get() + buffer.begin;
    const std::size_t size = buffer.end - buffer.begin;
    if (size != 0 && buffer.cr >= buffer.begin) {
        if (const void* feed = std::memchr(text, '\n', size)) {
            const auto stop = static_cast<std::size_t>(static_cast<const char*>(feed) - text);
            if (buffer.cr - buffer.begin > stop) {
                line.assign(text, stop);
                buffer.begin += stop + 1;
                return true;
            }
        }
    }
    return lineReadSlow(stream, line, buffer);
}

} // namespace

bool readSchemaLine(std::istream& stream, std::string& line) {
    return lineRead(stream, line);
}

namespace {

bool isListBlank(char c) {
    return c == ' ' || c == '\t' || c == ',';
}
bool endsListName(char c) {
    return c == ' ' || c == '\t' || c == ')' || c == ',';
}

} // namespace

bool nextSchemaLine(std::istream& stream, std::string& line) {
    if (lineRead(stream, line))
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
