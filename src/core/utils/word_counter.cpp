// Word and punctuation counts: of a whole page when it opens, of the edited lines at every
// keystroke.
//
// Mixed text changes character class every few units, so any branch on a run boundary is
// mispredicted all the time. Both counters therefore work on bit masks of 64 units: one
// table load per unit gives its class byte, the class bits of a block become 64-bit masks,
// and run starts and run lengths come out of shifts, an addition and population counts.
// Nothing in the loop branches on the text.
#include "core/utils/helper.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELU_COUNTER_SSE2 1
#endif

namespace {

// One byte per UTF-16 code unit. kWord and kCjk are the two word classes, kToken marks
// punctuation. The "high" bits mark a unit at U+4E00 or above of that class: a run that
// starts with such a unit counts its length, any other run counts one.
enum : unsigned char {
    kWord = 1u << 0,
    kCjk = 1u << 1,
    kToken = 1u << 2,
    kCjkHigh = 1u << 3,
    kTokenHigh = 1u << 4,
};
enum : int { kWordBit = 0, kCjkBit = 1, kTokenBit = 2, kCjkHighBit = 3, kTokenHighBit = 4 };

struct ClassTable {
    std::array<unsigned char, 0x10000> cls{};
    ClassTable()
    {
        auto mark = [this](char16_t from, char16_t to, unsigned char bits) {
            for (char32_t u = from; u <= to; ++u)
                cls[u] |= bits;
        };
        mark(u'a', u'z', kWord);
        mark(u'A', u'Z', kWord);
        mark(u'0', u'9', kWord);
        mark(u'_', u'_', kWord);
        mark(0x0392, 0x03C9, kWord);
        mark(0x0410, 0x04F9, kWord);
        mark(0x4E00, 0x9FFF, kCjk);
        mark(0x3400, 0x4DBF, kCjk);
        mark(0xF900, 0xFAFF, kCjk);
        mark(0x3040, 0x309F, kCjk);
        mark(0xAC00, 0xD7AF, kCjk);
        mark(0x21, 0x2F, kToken);
        mark(0x3A, 0x40, kToken);
        mark(0x5B, 0x60, kToken);
        mark(0x7B, 0x7F, kToken);
        for (char16_t u : {u'。', u'、', u'“', u'”', u'‘', u'’', u'《', u'》', u'〈', u'〉', u'【', u'】', u'『',
                           u'』', u'「', u'」', u'〔', u'〕', u'…', u'—', u'？', u'！', u'，', u'；', u'：', u'（',
                           u'）', u'﹃', u'﹄', u'～', u'﹏', u'￥'})
            cls[u] |= kToken;
        for (char32_t u = 0x4E00; u <= 0xFFFF; ++u) {
            if (cls[u] & kCjk)
                cls[u] |= kCjkHigh;
            if (cls[u] & kToken)
                cls[u] |= kTokenHigh;
        }
    }
};

const unsigned char *classTable()
{
    static const ClassTable table;
    return table.cls.data();
}

inline int popcount64(uint64_t x)
{
#if defined(__POPCNT__)
    return __builtin_popcountll(x);
#else
    // The baseline x86-64 target has no popcnt instruction; GCC would call a library
    // routine for __builtin_popcountll.
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((x * 0x0101010101010101ull) >> 56);
#endif
}

constexpr int kBlock = 64;

// Bit `Bit` of each of the 64 class bytes, unit i at bit i.
template <int Bit>
inline uint64_t bitMask(const unsigned char *bytes)
{
#if defined(VELU_COUNTER_SSE2)
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * k));
        // Moving the bit to the top of its byte: a 16-bit shift by at most 7 never carries
        // a low byte's bits into the high byte's top bit.
        const __m128i top = Bit == 7 ? v : _mm_slli_epi16(v, 7 - Bit);
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(top))) << (16 * k);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < kBlock; ++i)
        mask |= uint64_t((bytes[i] >> Bit) & 1u) << i;
    return mask;
#endif
}

// Runs of one class across blocks. `add` is given the block's class mask and the mask of
// its high units and answers what the block adds to the count.
struct RunCounter {
    uint64_t prevTop = 0;   // the previous block's last unit had this class
    uint64_t highCarry = 0; // a run that started high goes on past the previous block

    int add(uint64_t cls, uint64_t high)
    {
        const uint64_t starts = cls & ~((cls << 1) | prevTop);
        const uint64_t highStarts = starts & high;
        // Adding a run's first bit to the class mask carries through the whole run and
        // clears it, so the cleared bits are exactly the units of runs that started high
        // (and of the run continued from the previous block when highCarry is set).
        const uint64_t partial = cls + highStarts;
        const uint64_t carry1 = uint64_t(partial < cls);
        const uint64_t sum = partial + highCarry;
        const uint64_t carry2 = uint64_t(sum < partial);
        const uint64_t highUnits = cls & ~sum;
        prevTop = cls >> 63;
        highCarry = carry1 | carry2;
        // Each run counts one at its start; a high run counts every further unit too.
        return popcount64(starts) + popcount64(highUnits & ~highStarts);
    }
};

// Calls onBlock(bytes) for every block of 64 class bytes; the last block is padded with
// bytes of no class, which start no run and end the last one.
template <typename OnBlock>
inline void forEachBlock(QStringView text, OnBlock onBlock)
{
    const unsigned char *cls = classTable();
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    alignas(16) unsigned char bytes[kBlock];
    qsizetype i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int j = 0; j < kBlock; ++j)
            bytes[j] = cls[p[i + j]];
        onBlock(bytes);
    }
    if (i < n) {
        std::memset(bytes, 0, sizeof bytes);
        for (int j = 0; i + j < n; ++j)
            bytes[j] = cls[p[i + j]];
        onBlock(bytes);
    }
}

} // namespace

int Helper::wordCount(QStringView text)
{
    // Latin-like and CJK runs are disjoint classes; a change from one to the other starts
    // a run of the second. Only CJK units can be high.
    RunCounter word;
    RunCounter cjk;
    int count = 0;
    forEachBlock(text, [&](const unsigned char *bytes) {
        count += word.add(bitMask<kWordBit>(bytes), 0);
        count += cjk.add(bitMask<kCjkBit>(bytes), bitMask<kCjkHighBit>(bytes));
    });
    return count;
}

int Helper::tokenCount(QStringView text)
{
    RunCounter token;
    int count = 0;
    forEachBlock(text, [&](const unsigned char *bytes) {
        count += token.add(bitMask<kTokenBit>(bytes), bitMask<kTokenHighBit>(bytes));
    });
    return count;
}

TextCounts Helper::counts(QStringView text)
{
    RunCounter word;
    RunCounter cjk;
    RunCounter token;
    TextCounts out;
    forEachBlock(text, [&](const unsigned char *bytes) {
        out.words += word.add(bitMask<kWordBit>(bytes), 0);
        out.words += cjk.add(bitMask<kCjkBit>(bytes), bitMask<kCjkHighBit>(bytes));
        out.tokens += token.add(bitMask<kTokenBit>(bytes), bitMask<kTokenHighBit>(bytes));
    });
    return out;
}
