// The picture-file writer: the MZ header to the byte, the header fields and
// palette in the image, the run-length coding and the row layouts, and the
// built-in sample.
#include <gtest/gtest.h>

#include <set>

#include "tools/picture_file.h"
#include "tools/screen_dump.h"

using namespace selfpic::tools;

namespace {

uint16_t word_at(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

// Decodes run-length bytes until `pixel_bytes` pixel bytes are produced;
// `used` receives the coded bytes read.  Fails the test on a run that
// reaches past the row.
std::vector<uint8_t> decode(const std::vector<uint8_t>& coded, size_t& at, size_t pixel_bytes) {
    std::vector<uint8_t> out;
    while (out.size() < pixel_bytes) {
        EXPECT_LT(at, coded.size()) << "coded bytes end inside a row";
        if (at >= coded.size()) break;
        const uint8_t b = coded[at++];
        if (b >= 0xC0) {
            const size_t count = b & 0x3F;
            EXPECT_GE(count, 1u) << "a run of count 0";
            EXPECT_LE(out.size() + count, pixel_bytes) << "a run reaches past its row";
            EXPECT_LT(at, coded.size());
            if (at >= coded.size()) break;
            out.insert(out.end(), count, coded[at++]);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

std::array<uint8_t, 768> test_palette() {
    std::array<uint8_t, 768> p{};
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 4) & 0xFC);
    return p;
}

}  // namespace

TEST(PictureFileHeader, TwoByTwoPictureHasTheDeliveredLayout) {
    Picture picture;
    picture.width = 2;
    picture.height = 2;
    picture.bytes_per_row = 2;
    picture.rows = {0xC2, 0x00, 0xC2, 0x00};
    const std::vector<uint8_t> file = make_picture_file(blank_program_image(), picture);

    ASSERT_EQ(file.size(), 11108u);
    EXPECT_EQ(file[0], 'M');
    EXPECT_EQ(file[1], 'Z');
    const std::pair<size_t, uint16_t> words[] = {
        {0x02, 0x2B64}, {0x04, 22},     {0x06, 0},      {0x08, 32},  {0x0A, 0},
        {0x0C, 0xFFFF}, {0x0E, 0x0276}, {0x10, 0x0200}, {0x12, 0},   {0x14, 0},
        {0x16, 0},      {0x18, 0x22},   {0x1A, 0}};
    for (auto [at, value] : words) EXPECT_EQ(word_at(file, at), value) << "MZ word at " << at;
    const uint8_t fixed[6] = {0x01, 0x00, 0xFB, 0x20, 0x72, 0x6A};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(file[0x1C + i], fixed[i]);
    for (size_t i = 0x22; i < 0x200; ++i) ASSERT_EQ(file[i], 0) << "header byte " << i;

    // The rows sit at image offset 2960h, i.e. file offset 2B60h, to the end.
    const std::vector<uint8_t> rows(file.begin() + 0x2B60, file.end());
    EXPECT_EQ(rows, picture.rows);
}

TEST(PictureFileHeader, SizeFieldsHoldLowSixteenBitsAndPageCount) {
    // size, e_cblp, e_cp
    const struct { size_t size; uint16_t cblp; uint16_t cp; } cases[] = {
        {76675, 0x2B83, 150},  // low 16 bits, not size mod 512 (183h)
        {11104, 0x2B60, 22},   // no rows at all
        {11264, 0x2C00, 22},   // an exact multiple of 512
        {11265, 0x2C01, 23},
        {65536 + 11104, 0x2B60, 150},  // size above 64 KB wraps e_cblp
    };
    for (const auto& c : cases) {
        Picture picture;
        picture.rows.assign(c.size - 0x200 - ROWS_OFFSET, 0x11);
        const std::vector<uint8_t> file = make_picture_file(blank_program_image(), picture);
        ASSERT_EQ(file.size(), c.size);
        EXPECT_EQ(word_at(file, 2), c.cblp) << c.size;
        EXPECT_EQ(word_at(file, 4), c.cp) << c.size;
        EXPECT_EQ(word_at(file, 2) & 0x1FF, c.size % 512) << c.size;
    }
}

TEST(PictureFileHeader, WritesHeaderFieldsAndPaletteAndKeepsTheRestOfTheImage) {
    std::vector<uint8_t> image = blank_program_image();
    for (size_t i = 0x336; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    Picture picture;
    picture.width = 0x0123;
    picture.height = -2;  // stored as FFFEh
    picture.bytes_per_row = 0x0456;
    picture.bits_per_pixel = 4;
    picture.encoding = 0x0007;
    picture.palette = test_palette();
    picture.rows = {1, 2, 3};
    const std::vector<uint8_t> file = make_picture_file(image, picture);
    ASSERT_EQ(file.size(), 0x200 + ROWS_OFFSET + 3);
    const std::vector<uint8_t> got(file.begin() + 0x200, file.begin() + 0x200 + ROWS_OFFSET);

    EXPECT_EQ(word_at(got, 0x0B), 0x0123);
    EXPECT_EQ(word_at(got, 0x0D), 0xFFFE);
    EXPECT_EQ(word_at(got, 0x0F), 0x0456);
    EXPECT_EQ(word_at(got, 0x11), 4);
    EXPECT_EQ(word_at(got, 0x13), 7);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(got[0x36 + i], picture.palette[i]) << i;
    // Everything else, data_start and the fixed words included, as the image had it.
    for (size_t i = 0; i < ROWS_OFFSET; ++i) {
        if ((i >= 0x0B && i < 0x15) || (i >= 0x36 && i < 0x336)) continue;
        ASSERT_EQ(got[i], image[i]) << "image byte " << i;
    }
}

TEST(PictureFileHeader, BlankImageHoldsTheFixedValues) {
    const std::vector<uint8_t> image = blank_program_image();
    ASSERT_EQ(image.size(), ROWS_OFFSET);
    EXPECT_EQ(image[0], 0xE9);
    const unsigned target = (3 + word_at(image, 1)) & 0xFFFF;
    EXPECT_GE(target, 0x336u);
    EXPECT_LT(target, 0x2760u);
    EXPECT_EQ(word_at(image, 0x03), 0xA7CE);
    EXPECT_EQ(word_at(image, 0x05), 0x0001);
    EXPECT_EQ(word_at(image, 0x07), 0x0005);
    EXPECT_EQ(word_at(image, 0x09), 0x295F);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[0x1D]), 16), "PLM/Windows 1.1j");
    for (size_t i = 0x1D + 16; i < 0x36; ++i) EXPECT_EQ(image[i], 0) << i;
}

TEST(PictureFileHeader, RefusesAProgramImageOfAnotherSize) {
    std::vector<uint8_t> image = blank_program_image();
    image.pop_back();
    EXPECT_TRUE(make_picture_file(image, Picture{}).empty());
}

TEST(RunLengthCoding, CodesRunsAndHighBytes) {
    const struct { std::vector<uint8_t> in, out; } cases[] = {
        {{0xBF}, {0xBF}},
        {{0xC5}, {0xC1, 0xC5}},
        {{0xC0}, {0xC1, 0xC0}},
        {{0xFF, 0xFF}, {0xC2, 0xFF}},
        {{0x05, 0x05}, {0xC2, 0x05}},
        {{0x01, 0x02, 0x01}, {0x01, 0x02, 0x01}},
        {std::vector<uint8_t>(63, 7), {0xFF, 0x07}},
        {std::vector<uint8_t>(64, 7), {0xFF, 0x07, 0x07}},
        {std::vector<uint8_t>(65, 7), {0xFF, 0x07, 0xC2, 0x07}},
        {std::vector<uint8_t>(64, 0xD0), {0xFF, 0xD0, 0xC1, 0xD0}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode_run_length(c.in.data(), c.in.size()), c.out) << "input of " << c.in.size();
}

TEST(RunLengthCoding, RoundTripsEveryByteAndRunLength) {
    // Runs of every length 1..70 of every value, in a varying order.
    std::vector<uint8_t> in;
    for (int v = 0; v < 256; ++v)
        for (int len = 1 + v % 7; len <= 70; len += 7) in.insert(in.end(), len, static_cast<uint8_t>(v));
    const std::vector<uint8_t> coded = encode_run_length(in.data(), in.size());
    size_t at = 0;
    EXPECT_EQ(decode(coded, at, in.size()), in);
    EXPECT_EQ(at, coded.size());
}

TEST(RowLayout, OneBitRowsArePackedMsbFirstWithZeroPadding) {
    // 10 pixels, bytes_per_row 3: 1011001110 -> B3h 80h 00h.
    const std::vector<uint8_t> px = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(encode_rows(px, 10, 2, 1, 3, 0),
              (std::vector<uint8_t>{0xB3, 0x80, 0x00, 0x00, 0x40, 0x00}));
}

TEST(RowLayout, PlanarRowsHoldPlaneZeroFirstWithoutRemainder) {
    // 10 pixels of 4 bits: 2 bytes per plane, 8 per raw row, whatever
    // bytes_per_row says.
    std::vector<uint8_t> px(10);
    for (int x = 0; x < 10; ++x) px[x] = static_cast<uint8_t>(x);  // 0..9
    const std::vector<uint8_t> rows = encode_rows(px, 10, 1, 4, 99, 0);
    // bit k of 0,1,...,9 across the 10 pixels
    EXPECT_EQ(rows, (std::vector<uint8_t>{0x55, 0x40,    // plane 0: 0101010101
                                          0x33, 0x00,    // plane 1: 0011001100
                                          0x0F, 0x00,    // plane 2: 0000111100
                                          0x00, 0xC0})); // plane 3: 0000000011
    EXPECT_EQ(encode_rows(px, 10, 1, 2, 0, 0).size(), 4u);
    EXPECT_EQ(encode_rows(px, 10, 1, 3, 0, 0).size(), 6u);
}

TEST(RowLayout, EachPlaneIsRunLengthCodedOnItsOwn) {
    // 16 pixels of colour 3 (planes 0 and 1 all ones): a run of FFh that
    // would span both planes is two runs, one per plane.
    const std::vector<uint8_t> px(16, 3);
    EXPECT_EQ(encode_rows(px, 16, 1, 2, 0, 2), (std::vector<uint8_t>{0xC2, 0xFF, 0xC2, 0xFF}));
}

TEST(RowLayout, BytePerPixelRowsKeepOddLengthsAndCodeEachRowOnItsOwn) {
    std::vector<uint8_t> px(285 * 2, 0x42);
    const std::vector<uint8_t> raw = encode_rows(px, 285, 2, 8, 285, 0);
    EXPECT_EQ(raw.size(), 570u);  // no row is padded to an even length
    // Coded: 285 = 4 x 63 + 33, per row; no run crosses from row to row.
    const std::vector<uint8_t> row = {0xFF, 0x42, 0xFF, 0x42, 0xFF, 0x42, 0xFF, 0x42, 0xE1, 0x42};
    std::vector<uint8_t> two = row;
    two.insert(two.end(), row.begin(), row.end());
    EXPECT_EQ(encode_rows(px, 285, 2, 8, 285, 2), two);
    // Padding bytes up to bytes_per_row are zero.
    EXPECT_EQ(encode_rows({9, 9, 9}, 3, 1, 8, 5, 0), (std::vector<uint8_t>{9, 9, 9, 0, 0}));
}

TEST(RowLayout, MakePictureFillsTheHeaderFields) {
    const std::vector<uint8_t> px(12 * 3, 1);
    const struct { int bpp; int16_t bytes_per_row; size_t raw_size; } cases[] = {
        {1, 2, 6}, {4, 2, 24}, {8, 12, 36}};
    for (const auto& c : cases) {
        const Picture p = make_picture(px, 12, 3, c.bpp, 0, test_palette());
        EXPECT_EQ(p.width, 12);
        EXPECT_EQ(p.height, 3);
        EXPECT_EQ(p.bits_per_pixel, c.bpp);
        EXPECT_EQ(p.bytes_per_row, c.bytes_per_row) << c.bpp;
        EXPECT_EQ(p.encoding, 0);
        EXPECT_EQ(p.rows.size(), c.raw_size) << c.bpp;
        EXPECT_EQ(p.palette, test_palette());
    }
}

TEST(SamplePicture, DecodesToItsPixelsAndShowsWhatItPromises) {
    std::vector<uint8_t> px;
    const Picture p = sample_picture(&px);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(p.bytes_per_row, 320);
    EXPECT_EQ(p.bits_per_pixel, 8);
    EXPECT_EQ(p.encoding, 2);
    ASSERT_EQ(px.size(), 320u * 200u);

    // Rows decode to the pixels, row by row, and no run crosses a row end.
    size_t at = 0;
    for (int y = 0; y < 200; ++y) {
        const std::vector<uint8_t> row = decode(p.rows, at, 320);
        ASSERT_TRUE(std::equal(row.begin(), row.end(), px.begin() + y * 320)) << "row " << y;
    }
    EXPECT_EQ(at, p.rows.size());

    // Every run count 1..63 occurs in the coded rows, with values of C0h and up.
    std::set<int> counts;
    bool high_value = false;
    for (size_t i = 0; i < p.rows.size();) {
        if (p.rows[i] >= 0xC0) {
            counts.insert(p.rows[i] & 0x3F);
            high_value |= p.rows[i + 1] >= 0xC0;
            i += 2;
        } else {
            ++i;
        }
    }
    for (int c = 1; c <= 63; ++c) EXPECT_TRUE(counts.count(c)) << "no run of " << c;
    EXPECT_TRUE(high_value);

    // Every palette entry is used; every component shows exactly in 6 bits.
    std::set<uint8_t> used(px.begin(), px.end());
    EXPECT_EQ(used.size(), 256u);
    for (uint8_t c : p.palette) ASSERT_EQ(c % 4, 0);
    std::set<std::array<uint8_t, 3>> colours;
    for (int i = 0; i < 256; ++i) colours.insert({p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2]});
    EXPECT_GE(colours.size(), 200u) << "the palette should be distinctive";

    // The frame: every edge pixel differs from the background next to it.
    for (int x = 1; x < 319; ++x) {
        EXPECT_EQ(px[x], 15);
        EXPECT_EQ(px[199 * 320 + x], 15);
    }
    for (int y = 1; y < 199; ++y) {
        EXPECT_EQ(px[y * 320], 15);
        EXPECT_EQ(px[y * 320 + 319], 15);
    }
}

TEST(ScreenDump, DecodesPlanesAndInterleavedRowsMsbFirst) {
    // Mode 12h planar dump: plane 2, row 1 (offset 80), bit 6 -> pixel (1,1) colour 4.
    std::vector<uint8_t> planar(1 + 4 * 0x10000 + 768 + 1 + 16, 0);
    planar[0] = 0x12;
    planar[1 + 2 * 0x10000 + 80] = 0x40;
    planar[1 + 0 * 0x10000 + 80 * 479 + 79] = 0x01;  // pixel (639,479) colour 1
    planar[1 + 4 * 0x10000 + 3] = 63;                 // DAC entry 1 red
    planar[1 + 4 * 0x10000 + 768] = 1;
    planar[1 + 4 * 0x10000 + 768 + 1 + 5] = 0x3A;
    Screen s = decode_screen_dump("planar", planar);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 480);
    EXPECT_EQ(s.pixels[1 * 640 + 1], 4);
    EXPECT_EQ(s.pixels[479 * 640 + 639], 1);
    size_t set = 0;
    for (uint8_t p : s.pixels) set += p != 0;
    EXPECT_EQ(set, 2u);
    EXPECT_EQ(s.dac[3], 63);
    EXPECT_TRUE(s.is_vga);
    EXPECT_EQ(s.attribute_palette[5], 0x3A);

    planar[0] = 0x10;
    s = decode_screen_dump("planar", planar);
    EXPECT_EQ(s.height, 350);
    planar[0] = 0x03;
    EXPECT_NE(decode_screen_dump("planar", planar).error, "");

    // CGA: odd rows from 2000h.
    std::vector<uint8_t> cga(1 + 0x4000, 0);
    cga[0] = 6;
    cga[1 + 0x2000 + 80] = 0x80;  // row 3, pixel 0
    s = decode_screen_dump("cga", cga);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.pixels[3 * 640], 1);
    // Hercules: rows y, y+1, y+2, y+3 in four 2000h banks, 90 bytes a row.
    std::vector<uint8_t> herc(1 + 0x8000, 0);
    herc[1 + 0x6000 + 90] = 0x01;  // row 7, pixel 7
    s = decode_screen_dump("herc", herc);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.pixels[7 * 720 + 7], 1);

    EXPECT_NE(decode_screen_dump("m13", std::vector<uint8_t>(100)).error, "");
    EXPECT_NE(decode_screen_dump("m13", {}).error, "");
}
