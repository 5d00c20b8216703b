#include "Format/Ifc/Def/Schema/IfcSchema.h"

#include "Format/Ifc/Def/Schema/EntityMarks.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaFunction.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaRule.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Format/Ifc/Def/Schema/ObjectCast.h"
#include "Format/Ifc/Def/Schema/SchemaArena.h"
#include "Platform/QelAssert.h"
#include "Platform/QelException.h"
#include "Platform/QelText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <istream>

namespace qel::ifc::def::schema {

namespace {

enum class Block { eNone, eType, eEntity, eFunction, eRule, eEnd };

// The order of the tests matters: a line holding "TYPE" starts a TYPE block even when it also holds
// one of the later keywords.
Block blockOf(std::string_view line, std::size_t& at) {
    static constexpr std::array<std::pair<std::string_view, Block>, 5> keywords{
        {{"TYPE", Block::eType},
         {"ENTITY", Block::eEntity},
         {"FUNCTION", Block::eFunction},
         {"RULE", Block::eRule},
         {"END_SCHEMA", Block::eEnd}}};
    for (const auto& [word, block] : keywords) {
        at = line.find(word);
        if (at != std::string_view::npos)
            return block;
    }
    return Block::eNone;
}

// The reader of the declaration that `block` begins; null for a line that begins none.
std::unique_ptr<ObjectBase> declarationRead(Schema& schema, Block block, ReadLineHelper& helper,
                                            std::size_t at, std::istream& stream) {
    switch (block) {
    case Block::eType:
        return std::make_unique<Type>(schema, helper, at, stream);
    case Block::eEntity:
        return std::make_unique<Entity>(schema, helper, at, stream);
    case Block::eFunction:
        return std::make_unique<Function>(schema, helper, at, stream);
    case Block::eRule:
        return std::make_unique<Rule>(schema, helper, at, stream);
    case Block::eNone:
    case Block::eEnd:
        break;
    }
    return nullptr;
}

// Order of `objects`: (hash of the upper-case name, its length, its bytes).
bool keyLess(const std::pair<std::string, std::unique_ptr<ObjectBase>>& entry, std::uint32_t hash,
             std::string_view text) {
    const std::uint32_t entryHash = entry.second->nameUpperHash;
    if (entryHash != hash)
        return entryHash < hash;
    if (entry.first.size() != text.size())
        return entry.first.size() < text.size();
    return std::memcmp(entry.first.data(), text.data(), text.size()) < 0;
}

// Sorts `objects` by keyLess. Sorting the entries themselves moves a text and a pointer at every step;
// std::sort's steps depend on the outcomes of its comparisons alone, so sorting small keys compared the
// same way ends in the same order, equal names included, and each entry then moves once.
void objectsSort(std::vector<std::pair<std::string, std::unique_ptr<ObjectBase>>>& objects) {
    struct SortKey {
        std::uint32_t hash;
        std::uint32_t index;
    };
    const std::size_t count = objects.size();
    std::vector<SortKey> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = {objects[i].second->nameUpperHash, static_cast<std::uint32_t>(i)};
    std::sort(keys.begin(), keys.end(), [&objects](const SortKey& a, const SortKey& b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        return keyLess(objects[a.index], b.hash, objects[b.index].first);
    });
    // Position i takes the entry at keys[i].index: one cycle of moves after the other.
    for (std::size_t start = 0; start < count; ++start) {
        if (keys[start].index == start)
            continue;
        auto held = std::move(objects[start]);
        for (std::size_t at = start;;) {
            const std::size_t from = keys[at].index;
            keys[at].index = static_cast<std::uint32_t>(at);
            if (from == start) {
                objects[at] = std::move(held);
                break;
            }
            objects[at] = std::move(objects[from]);
            at = from;
        }
    }
}

// Upper-cases `text` into `out` (as qel::upperChar does, byte by byte) eight bytes at a time and
// hashes the result on the way: the lookup's own hash, not the stored name hash.
std::uint64_t upperWord(std::uint64_t word) noexcept {
    // Per byte, without carries between bytes: bit 7 set where the byte is 'a' to 'z'.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t low = word & kLow7;
    const std::uint64_t fromA = low + 0x1F1F1F1F1F1F1F1Full;
    const std::uint64_t pastZ = low + 0x0505050505050505ull;
    return word - ((fromA & ~pastZ & ~word & kHigh) >> 2);
}

[[gnu::always_inline]] inline std::uint64_t upperAndHash(std::string_view text, char* out) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = text.size() * kMultiplier;
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        word = upperWord(word);
        std::memcpy(out + at, &word, 8);
        mix(word);
    }
    const std::size_t rest = text.size() - at;
    if (rest == 0)
        return hash;
    // The tail as one word, zero above its bytes, read with overlapping loads instead of byte by byte;
    // overlapped bytes are written again with the same values.
    std::uint64_t word = 0;
    if (text.size() >= 8) {
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        word = upperWord(word);
        std::memcpy(out + text.size() - 8, &word, 8);
        word >>= 8 * (8 - rest);
    } else if (rest >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, text.data(), 4);
        std::memcpy(&high, text.data() + rest - 4, 4);
        word = upperWord(low | (std::uint64_t{high} << (8 * (rest - 4))));
        std::memcpy(out, &word, 4);
        high = static_cast<std::uint32_t>(word >> (8 * (rest - 4)));
        std::memcpy(out + rest - 4, &high, 4);
    } else {
        for (std::size_t i = 0; i < rest; ++i) {
            const char c = qel::upperChar(text[i]);
            out[i] = c;
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * i);
        }
    }
    mix(word);
    return hash;
}

// Whether the `size` bytes at `a` and `b` are equal, compared eight at a time where they lie: the names
// are short, and a call of memcmp costs more than comparing them. The last word overlaps the one before.
bool sameBytes(const char* a, const char* b, std::size_t size) noexcept {
    const auto word = [](const char* at) {
        std::uint64_t value;
        std::memcpy(&value, at, 8);
        return value;
    };
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    for (std::size_t at = 0; at + 8 < size; at += 8)
        if (word(a + at) != word(b + at))
            return false;
    return word(a + size - 8) == word(b + size - 8);
}

// Cuts every ring of subtype lists: a walk over the whole graph in name order leaves out each link
// back to an entity whose subtypes are still being walked. Numbering and inverse marking follow the
// lists and would not end otherwise.
void subtypeRingsBreak(const std::map<std::string, ObjectBase*>& objectsByName) {
    constexpr std::uint8_t kOpen = 1;
    constexpr std::uint8_t kDone = 2;
    EntityMarks marks(objectsByName.size());
    struct Frame {
        Entity* entity;
        std::size_t next;
    };
    std::vector<Frame> path;
    for (const auto& [key, object] : objectsByName) {
        auto* start = object->objectType == ObjectBase::eEntity ? objectCast<Entity>(object) : nullptr;
        if (!start || marks.get(start))
            continue;
        marks.set(start, kOpen);
        path.push_back({start, 0});
        while (!path.empty()) {
            Frame& frame = path.back();
            std::vector<Entity*>& subtypes = frame.entity->subtypes;
            if (frame.next == subtypes.size()) {
                marks.set(frame.entity, kDone);
                path.pop_back();
                continue;
            }
            Entity* subtype = subtypes[frame.next];
            const std::uint8_t mark = marks.get(subtype);
            if (!mark) {
                marks.set(subtype, kOpen);
                ++frame.next;
                path.push_back({subtype, 0});
            } else if (mark == kOpen) {
                QEL_SOFT_FAIL("Subtype cycle: " + frame.entity->name + " lists " + subtype->name,
                              "qel::ifc::def::schema::Schema::Schema");
                subtypes.erase(subtypes.begin() + static_cast<std::ptrdiff_t>(frame.next));
            } else {
                ++frame.next;
            }
        }
    }
}

} // namespace

Schema::Schema(std::istream& stream, const std::string& line, std::uint64_t position)
    : arena_(std::make_unique<SchemaArena>()) {
    // Everything made while reading is the schema's and goes with it; the scope also covers the
    // rules parsed during resolution below.
    const SchemaArenaScope arenaScope(arena_.get());
    std::size_t begin = position + 6 < line.size() ? static_cast<std::size_t>(position + 6) : line.size();
    while (begin < line.size() && line[begin] == ' ')
        ++begin;
    const std::size_t semicolon = line.find(';', begin);
    schemaName.assign(line, begin, semicolon == std::string::npos ? std::string::npos : semicolon - begin);

    vDeclarationsRead(stream);
    vNamesIndex();
    vResolve();
}

void Schema::vDeclarationsRead(std::istream& stream) {
    objects.reserve(2048);
    dataTypes.reserve(4096);
    ReadLineHelper helper;
    helper.line.reserve(256);
    for (;;) {
        helper.next(stream);
        if (!helper.line.empty()) {
            std::size_t at = 0;
            const Block block = blockOf(helper.line, at);
            if (block == Block::eEnd)
                return;
            if (std::unique_ptr<ObjectBase> object = declarationRead(*this, block, helper, at, stream)) {
                std::string key = object->nameUpper;
                objects.emplace_back(std::move(key), std::move(object));
            }
        }
        if (stream.eof())
            return;
    }
}

void Schema::vNamesIndex() {
    // Each kind of declaration comes in name order, so a name mostly goes right after the one before
    // it: the hint there costs two comparisons instead of a search from the root (and a search when it
    // is wrong). Where a name goes in the tree does not depend on how it was found.
    auto hint = objectsByName.end();
    for (const auto& [key, object] : objects)
        hint = std::next(objectsByName.emplace_hint(hint, key, object.get()));
    objectsSort(objects);

    std::size_t slotCount = 16;
    while (slotCount < objects.size() * 2)
        slotCount *= 2;
    nameSlots_.resize(slotCount);
    std::string scratch;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string& key = objects[i].first;
        scratch.resize(key.size());
        const std::uint64_t hash = upperAndHash(key, scratch.data());
        // Equal names go in sorted order, so the probe meets them in the order bisection would.
        std::size_t at = static_cast<std::size_t>(hash >> 32) & (slotCount - 1);
        while (nameSlots_[at].index != 0)
            at = (at + 1) & (slotCount - 1);
        nameSlots_[at] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(i + 1)};
    }
}

// The order matters: data types first (aggregates link their elements, selects their items), then the
// declarations (entities need their attributes' types), then the walks over the finished subtype
// graph (rings cut before inverses are marked and trees numbered).
void Schema::vResolve() {
    // Resolving may append data types; those resolve as they are made and are not visited again.
    const std::size_t dataTypeCount = dataTypes.size();
    for (std::size_t i = 0; i < dataTypeCount; ++i)
        dataTypes[i]->vUpdate(*this);
    for (const auto& entry : objects)
        entry.second->vUpdate(*this);
    subtypeRingsBreak(objectsByName);
    std::uint16_t counter = 0;
    for (const auto& [key, object] : objectsByName) {
        if (object->objectType != ObjectBase::eEntity)
            continue;
        auto* entity = objectCast<Entity>(object);
        if (!entity)
            continue;
        entity->vUpdateInverse(*this);
        if (!entity->pSupertype)
            entity->vNumber(counter);
    }
}

namespace {

// glibc coalesces its small free blocks only when a block of 64 KiB or more is freed. Freeing a model
// block by block, that comes once at the end, over megabytes of blocks no cache holds any more; giving
// such a block back every few objects coalesces what was just freed while it is still in cache.
class CoalesceRhythm {
public:
    CoalesceRhythm() noexcept : block_(std::malloc(kBlock)) {}
    ~CoalesceRhythm() { std::free(block_); }
    CoalesceRhythm(const CoalesceRhythm&) = delete;
    CoalesceRhythm& operator=(const CoalesceRhythm&) = delete;

    void tick() noexcept {
        if (++count_ % kEvery != 0 || !block_)
            return;
        std::free(block_);
        block_ = std::malloc(kBlock);
    }

private:
    static constexpr std::size_t kBlock = std::size_t{64} << 10;
    static constexpr std::size_t kEvery = 32;
    void* block_;
    std::size_t count_ = 0;
};

} // namespace

Schema::~Schema() {
    // Objects first: they point at the data types.
    CoalesceRhythm rhythm;
    for (auto& entry : objects) {
        entry.second.reset();
        rhythm.tick();
    }
    objects.clear();
    builtinTypes.clear();
    dataTypes.clear();
}

std::size_t Schema::arenaBytes() const noexcept {
    return arena_ ? arena_->used() : 0;
}

const ObjectBase* Schema::pObjectFromName(std::string_view objectName) const {
    // Long names are rare enough to pay for a heap copy.
    std::array<char, 128> buffer;
    std::string heap;
    char* upper = buffer.data();
    if (objectName.size() > buffer.size()) {
        heap.resize(objectName.size());
        upper = heap.data();
    }
    const std::uint64_t hash = upperAndHash(objectName, upper);
    const std::size_t size = objectName.size();
    const std::size_t mask = nameSlots_.size() - 1;
    const auto check = static_cast<std::uint32_t>(hash);
    for (std::size_t at = static_cast<std::size_t>(hash >> 32) & mask; nameSlots_[at].index != 0;
         at = (at + 1) & mask) {
        if (nameSlots_[at].check != check)
            continue;
        const auto& entry = objects[nameSlots_[at].index - 1];
        if (entry.first.size() == size && sameBytes(entry.first.data(), upper, size))
            return entry.second.get();
    }
    return nullptr;
}

ObjectBase* Schema::pObjectFromName(std::string_view objectName) {
    // The schema owns every object; only the constness of the lookup differs.
    return const_cast<ObjectBase*>(std::as_const(*this).pObjectFromName(objectName));
}

const Attribute* Schema::pAttributeGet(std::string_view entityName, std::string_view attributeName) const {
    const std::string entityUpper = qel::toUpper(entityName);
    const auto [first, last] = attributesByName.equal_range(qel::toUpper(attributeName));
    for (auto it = first; it != last; ++it)
        if (it->second->pEntity->nameUpper == entityUpper)
            return it->second;
    return nullptr;
}

std::vector<std::reference_wrapper<const Attribute>>
Schema::attributesGet(std::string_view attributeName) const {
    std::vector<std::reference_wrapper<const Attribute>> found;
    const auto [first, last] = attributesByName.equal_range(qel::toUpper(attributeName));
    for (auto it = first; it != last; ++it)
        found.emplace_back(*it->second);
    return found;
}

std::vector<std::string> sListFromStringCommaSep(std::string_view text, std::uint64_t start) {
    std::vector<std::string> names;
    std::size_t at = start < text.size() ? static_cast<std::size_t>(start) : text.size();
    for (;;) {
        const std::size_t from = at;
        while (at < text.size() && (text[at] == ' ' || text[at] == ','))
            ++at;
        if (at >= text.size() && at != from)
            return names;
        const std::size_t comma = text.find(',', at);
        if (comma != std::string_view::npos) {
            names.emplace_back(text.substr(at, comma - at));
            at = comma;
            continue;
        }
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos)
            end = text.find(' ', at);
        names.emplace_back(
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        return names;
    }
}

Schema* pStepStreamRead(std::istream& stream, SchemaCreate create) {
    std::unique_ptr<Schema> result;
    std::string line;
    bool inComment = false;
    for (;;) {
        if (!readSchemaLine(stream, line) && !stream.eof()) {
            create = nullptr;
            throw qel::exception();
        }
        if (!line.empty()) {
            const std::string_view text = line;
            if (!inComment && text.starts_with("(*"))
                inComment = text.find("*)") == std::string_view::npos;
            else if (text.starts_with("*)"))
                inComment = false;
            if (!inComment) {
                const std::size_t at = text.find("SCHEMA");
                if (at != std::string_view::npos)
                    result.reset(create(stream, line, at));
            }
        }
        if (stream.eof()) {
            create = nullptr;
            return result.release();
        }
    }
}

} // namespace qel::ifc::def::schema
