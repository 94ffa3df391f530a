#include "platform/media/detail/GifLzw.h"

#include <array>
#include <memory>

namespace pal::media_detail {
namespace {

constexpr int maxCodeBits = 12;
constexpr std::uint32_t maxCode = (1u << maxCodeBits) - 1;
constexpr int hashBits = 13;
constexpr std::uint32_t hashSize = 1u << hashBits;

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void put(std::uint32_t code, int bits)
    {
        m_buffer |= std::uint64_t(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_out.push_back(std::uint8_t(m_buffer & 0xff));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    void flush()
    {
        if (m_count > 0)
            m_out.push_back(std::uint8_t(m_buffer & 0xff));
        m_buffer = 0;
        m_count = 0;
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_buffer = 0;
    int m_count = 0;
};

// The dictionary: (prefix code, next index) → code, with a generation per slot so that a reset
// costs nothing.
class Dictionary {
public:
    void reset() { ++m_generation; }
    // The slot of the key: its code when present, else where it goes.
    std::uint32_t slotOf(std::uint32_t key) const
    {
        std::uint32_t slot = (key * 2654435761u) >> (32 - hashBits);
        while (m_stamps[slot] == m_generation && m_keys[slot] != key)
            slot = (slot + 1) & (hashSize - 1);
        return slot;
    }
    bool holds(std::uint32_t slot) const { return m_stamps[slot] == m_generation; }
    std::uint16_t code(std::uint32_t slot) const { return m_codes[slot]; }
    void insert(std::uint32_t slot, std::uint32_t key, std::uint16_t code)
    {
        m_stamps[slot] = m_generation;
        m_keys[slot] = key;
        m_codes[slot] = code;
    }

private:
    std::array<std::uint32_t, hashSize> m_keys{};
    std::array<std::uint16_t, hashSize> m_codes{};
    std::array<std::uint32_t, hashSize> m_stamps{};
    std::uint32_t m_generation = 1;
};

} // namespace

std::vector<std::uint8_t> gifLzwEncode(std::span<const std::uint8_t> indices, int minimumCodeSize)
{
    std::vector<std::uint8_t> out;
    out.reserve(indices.size() / 2 + 16);
    BitWriter bits(out);
    const std::uint32_t clearCode = 1u << minimumCodeSize;
    const std::uint32_t endCode = clearCode + 1;
    int codeSize = minimumCodeSize + 1;
    std::uint32_t lastCode = endCode; // the highest code in use
    auto dictionary = std::make_unique<Dictionary>();

    bits.put(clearCode, codeSize);
    if (indices.empty()) {
        bits.put(endCode, codeSize);
        bits.flush();
        return out;
    }
    std::uint32_t prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::uint32_t next = indices[i];
        const std::uint32_t key = (prefix << 8) | next;
        const std::uint32_t slot = dictionary->slotOf(key);
        if (dictionary->holds(slot)) {
            prefix = dictionary->code(slot);
            continue;
        }
        bits.put(prefix, codeSize);
        dictionary->insert(slot, key, std::uint16_t(++lastCode));
        if (lastCode >= (1u << codeSize))
            ++codeSize;
        if (lastCode == maxCode) {
            // The table is full: start again, as the reader will on the clear code.
            bits.put(clearCode, codeSize);
            dictionary->reset();
            codeSize = minimumCodeSize + 1;
            lastCode = endCode;
        }
        prefix = next;
    }
    bits.put(prefix, codeSize);
    bits.put(endCode, codeSize);
    bits.flush();
    return out;
}

} // namespace pal::media_detail
