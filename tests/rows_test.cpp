// The unbanked row writers called directly: run-length decoding with its
// clip, raw rows, rows cut short by the cursor's end, and the map mask.
#include <gtest/gtest.h>

#include "selfpic/platform/farptr.h"
#include "test_support.h"

namespace {

using namespace selfpic;
using selfpic::test::bytes;

constexpr uint16_t ROWS = 0x2960;      // image offset of the first row
constexpr uint16_t TARGET = 0x0100;    // video offset the row is written to
constexpr uint8_t SENTINEL = 0xEE;

struct RowCase {
    const char* name;
    uint16_t encoding;
    int16_t length;  // source_bytes_per_row
    int16_t clip;
    std::vector<uint8_t> rows;
    int readable;    // bytes the cursor may read; -1: all of them
    bool complete;
    std::vector<uint8_t> stored;
    uint16_t cursor_moves;
    uint16_t consumed;  // bytes_consumed after the row (raw rows: untouched, 0)
};

class RowWriter : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowWriter, StoresClipAndMovesCursor) {
    const RowCase& c = GetParam();
    auto m = test::machine("vga");
    // The file ends right behind the row's bytes, so a read past them faults.
    auto file = test::picture_file(test::raw_picture(8, 1, 8, 8, c.encoding, c.rows));
    bool complete = false;
    ReadCursor cursor{};
    std::vector<uint8_t> video;
    uint16_t consumed = 0;
    test::run_phase(*m, file, [&] {
        platform::set_video_mode(0x13);
        far::set_video_segment(0xA000);
        far::video_fill(TARGET, SENTINEL, 512);
        far::set_source_segment(platform::program_segment());
        state.source.clip = c.clip;
        state.source.source_bytes_per_row = c.length;
        state.source.bytes_consumed = 0;
        const uint32_t end = c.readable < 0 ? ROWS + c.rows.size() : ROWS + c.readable;
        cursor = {ROWS, end};
        complete = write_row(cursor, TARGET);
        consumed = state.source.bytes_consumed;
    });
    EXPECT_EQ(complete, c.complete);
    std::vector<uint8_t> expect = c.stored;
    expect.push_back(SENTINEL);  // nothing stored behind the row's pixels
    EXPECT_EQ(test::memory(*m, 0xA0000 + TARGET, expect.size()), expect);
    if (c.complete) {
        EXPECT_EQ(cursor.offset, uint16_t(ROWS + c.cursor_moves));
    }
    EXPECT_EQ(consumed, c.consumed);
}

std::vector<uint8_t> long_row() {  // 300 pixels: runs of 63 and literals
    std::vector<uint8_t> r;
    for (int i = 0; i < 4; ++i) r.insert(r.end(), {0xFF, uint8_t(0x10 + i)});
    for (int i = 0; i < 48; ++i) r.push_back(uint8_t(i));
    return r;
}
std::vector<uint8_t> long_row_pixels(int clip) {
    std::vector<uint8_t> p;
    for (int i = 0; i < 4; ++i) p.insert(p.end(), 63, uint8_t(0x10 + i));
    for (int i = 0; i < 48; ++i) p.push_back(uint8_t(i));
    p.resize(clip);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowWriter,
    ::testing::Values(
        RowCase{"RunThenLiterals", 2, 4, 4, bytes({0xC2, 0x07, 0x41, 0x42}), -1, true,
                bytes({0x07, 0x07, 0x41, 0x42}), 4, 4},
        RowCase{"ClipStoresFirstPixelsReadsWholeRow", 2, 4, 2, bytes({0xC2, 0x07, 0x41, 0x42}), -1,
                true, bytes({0x07, 0x07}), 4, 4},
        RowCase{"RunEndsRowNextByteUnread", 2, 3, 3, bytes({0xC5, 0x09, 0x11}), -1, true,
                bytes({0x09, 0x09, 0x09}), 2, 2},
        RowCase{"RunOfZeroTakesValueStoresNothing", 2, 1, 1, bytes({0xC0, 0x55, 0x01}), -1, true,
                bytes({0x01}), 3, 3},
        RowCase{"BFIsLiteral", 2, 1, 1, bytes({0xBF}), -1, true, bytes({0xBF}), 1, 1},
        RowCase{"LoneC5IsRunOfOne", 2, 1, 1, bytes({0xC1, 0xC5}), -1, true, bytes({0xC5}), 2, 2},
        RowCase{"LengthZeroReadsOneGroup", 2, 0, 0, bytes({0x05, 0x06}), -1, true, {}, 1, 1},
        RowCase{"NegativeLengthReadsOneGroup", 2, -5, -5, bytes({0xC3, 0x07, 0x08}), -1, true, {},
                2, 2},
        RowCase{"ClipZeroStoresNothingReadsRow", 2, 3, 0, bytes({0x41, 0xC2, 0x07}), -1, true, {},
                3, 3},
        RowCase{"LongRowClipped", 2, 300, 200, long_row(), -1, true, long_row_pixels(200), 56, 56},
        RowCase{"CutInsideRow", 2, 4, 4, bytes({0xC2, 0x07, 0x41}), -1, false,
                bytes({0x07, 0x07, 0x41}), 3, 3},
        RowCase{"CutBetweenCountAndValue", 2, 4, 4, bytes({0x41, 0xC3, 0x07}), 2, false,
                bytes({0x41}), 2, 2},
        // The decoder reads without a bound check while two bytes are
        // readable for each pixel left, and checks every byte otherwise.
        RowCase{"FastPathReadsToTheImageEnd", 2, 3, 3, bytes({0xC1, 0x05, 0xC1, 0x06, 0xC1, 0x07}),
                -1, true, bytes({0x05, 0x06, 0x07}), 6, 6},
        RowCase{"CountZeroRunNearTheEndTakesCheckedPath", 2, 2, 2, bytes({0x41, 0xC0, 0x55, 0x42}),
                -1, true, bytes({0x41, 0x42}), 4, 4},
        RowCase{"CountZeroRunNearTheEndCutShort", 2, 2, 2, bytes({0x41, 0xC0, 0x55, 0xC3}), -1,
                false, bytes({0x41}), 4, 4},
        RowCase{"RunAcrossClipOnFastPath", 2, 6, 4,
                bytes({0xC3, 0x07, 0xC3, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}), -1, true,
                bytes({0x07, 0x07, 0x07, 0x08}), 4, 4},
        RowCase{"RawCopiesClipSkipsRest", 0, 6, 4, bytes({1, 2, 3, 4, 5, 6}), -1, true,
                bytes({1, 2, 3, 4}), 6, 0},
        RowCase{"RawCutShortCopiesWhatIsThere", 0, 6, 4, bytes({1, 2, 3}), -1, false,
                bytes({1, 2, 3}), 6, 0},
        RowCase{"RawClipZeroReadsNothing", 0, 6, 0, bytes({1}), 0, true, {}, 6, 0},
        RowCase{"RawNegativeLengthReadsNothing", 0, -3, -3, bytes({1}), 0, true, {}, 0xFFFD, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A raw row whose length carries the cursor past the segment's end leaves
// nothing readable for the next plane, instead of reading from the front.
TEST(RowWriterRaw, LengthPastSegmentEndStopsNextPlane) {
    auto m = test::machine("vga");
    auto file = test::picture_file(test::raw_picture(8, 1, 8, 8, 0, bytes({1, 2, 3, 4})));
    bool first = false, second = true;
    test::run_phase(*m, file, [&] {
        platform::set_video_mode(0x13);
        far::set_video_segment(0xA000);
        far::set_source_segment(platform::program_segment());
        state.source.clip = 2;
        state.source.source_bytes_per_row = int16_t(0xF000);
        ReadCursor cursor{ROWS, ROWS + 4};
        first = write_row(cursor, 0);
        second = write_row(cursor, 0x100);
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(test::memory(*m, 0xA0000, 2), bytes({1, 2}));
}

TEST(MapMask, WritesSequencerIndexThenMask) {
    auto m = test::machine("vga");
    auto file = test::picture_file(test::raw_picture(8, 1, 8, 8, 0, bytes({0})));
    test::run_phase(*m, file, [] { set_map_mask(0x04); });
    EXPECT_EQ(pcsim::lines(m->trace(), {"out"}),
              (std::vector<std::string>{"out 3C4 02", "out 3C5 04"}));
}

}  // namespace
