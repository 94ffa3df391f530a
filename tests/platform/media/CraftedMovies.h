#pragma once
// Movies built box by box, a couple of kilobytes each, whose sample tables claim far more samples
// than the file holds. Left to the demuxer, such a claim costs an index entry per claimed sample:
// hundreds of megabytes and most of a minute for 20 million. The claim can sit where a look at the
// usual boxes misses it while the demuxer still reads it. A seed of the media fuzzers too.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pal::test {

enum class ClaimPlacement {
    plain,                   // where every writer puts the tables
    behindUnknownBox,        // the file starts with an 8-byte box of a type nobody knows
    behindId3Tag,            // the file starts with an ID3v2 tag, which the library skips first
    insideSampleDescription, // the sample sizes and chunks are children of the sample description
    movieInFreeBox,          // the movie box is typed `free`, which the demuxer reads as the movie
};

namespace crafted_detail {

inline void putU32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

inline std::string box(std::string_view type, std::string_view payload)
{
    std::string out;
    putU32(out, std::uint32_t(8 + payload.size()));
    out.append(type);
    out.append(payload);
    return out;
}

inline std::string words(std::initializer_list<std::uint32_t> values)
{
    std::string out;
    for (const std::uint32_t value : values)
        putU32(out, value);
    return out;
}

} // namespace crafted_detail

// A one-track H.264 movie of 64×48 pictures whose tables claim `samples` samples of one byte each,
// all in one chunk.
inline std::string movieClaimingSamples(std::uint32_t samples, ClaimPlacement placement = ClaimPlacement::plain)
{
    using namespace crafted_detail;
    // Version and flags, then: one sample size of a byte and the count; one run of every sample in chunk 1.
    const std::string claim = box("stsz", words({0, 1, samples})) + box("stsc", words({0, 1, 1, samples, 1}));
    // A visual sample entry: reserved, data reference 1, predefined fields, 64×48, 72 dpi, one frame,
    // an empty compressor name, depth 24, predefined -1.
    std::string entry(6, '\0');
    entry += std::string("\x00\x01", 2) + std::string(16, '\0');
    entry += std::string("\x00\x40\x00\x30", 4) + words({0x00480000, 0x00480000, 0}) + std::string("\x00\x01", 2);
    entry += std::string(32, '\0') + std::string("\x00\x18\xFF\xFF", 4);
    if (placement == ClaimPlacement::insideSampleDescription)
        entry += claim;
    const std::string description = box("stsd", words({0, 1}) + box("avc1", entry));

    std::string tables = description;
    tables += box("stts", words({0, 1, samples, 1}));
    if (placement != ClaimPlacement::insideSampleDescription)
        tables += claim;
    tables += box("stco", words({0, 1, 0})); // the offset is filled in once the data's place is known

    const std::string header = std::string(4, '\0') + words({0, 0, 600, 600, 0x00010000}) + std::string("\x01\x00", 2)
                               + std::string(10, '\0') + words({0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000})
                               + std::string(24, '\0') + words({2});
    const std::string trackHeader = words({3, 0, 0, 1, 0, 600, 0, 0, 0, 0}) + words({0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000})
                                    + words({0x00400000, 0x00300000});
    const std::string mediaHeader = words({0, 0, 0, 600, 600}) + std::string("\x55\xC4\x00\x00", 4);
    const std::string handler = words({0, 0}) + "vide" + std::string(12, '\0') + std::string("Video", 6);
    const std::string references = box("dref", words({0, 1}) + box("url ", words({1})));
    const std::string mediaInfo = box("vmhd", words({1, 0, 0})) + box("dinf", references) + box("stbl", tables);
    const std::string track =
        box("tkhd", trackHeader) + box("mdia", box("mdhd", mediaHeader) + box("hdlr", handler) + box("minf", mediaInfo));
    const std::string movie = box(placement == ClaimPlacement::movieInFreeBox ? "free" : "moov",
                                  box("mvhd", header) + box("trak", track));

    std::string file;
    if (placement == ClaimPlacement::behindUnknownBox)
        file += box("xyzw", "");
    if (placement == ClaimPlacement::behindId3Tag)
        file += std::string("ID3\x04\x00\x00\x00\x00\x00\x10", 10) + std::string(16, '\0');
    file += box("ftyp", std::string("isom") + words({0x200}) + "isomiso2avc1mp41");
    const std::size_t movieAt = file.size();
    file += movie;
    // Sample data: the chunk offset points here; 1 KB of it makes the file the size of a short clip.
    const std::uint32_t dataAt = std::uint32_t(file.size() + 8);
    file += box("mdat", std::string(1024, '\x5A'));
    // The chunk offset is the last word of the stco box, wherever the nesting put it.
    const std::size_t stco = file.find("stco", movieAt);
    std::string offset;
    putU32(offset, dataAt);
    file.replace(stco + 12, 4, offset);
    return file;
}

} // namespace pal::test
