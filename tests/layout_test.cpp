// The layout of the real program image that the DOS build writes, and of
// SELFPIC.EXE made from it with the sample picture, to the byte.
#include <gtest/gtest.h>

#include "tools/picture_file.h"

using namespace selfpic::tools;

namespace {

uint16_t word_at(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

class ProgramImage : public ::testing::Test {
protected:
    void SetUp() override {
        image = read_program_image(SELFPIC_IMAGE);
        ASSERT_EQ(image.size(), ROWS_OFFSET) << SELFPIC_IMAGE << " missing or of the wrong size";
    }
    std::vector<uint8_t> image;
};

}  // namespace

TEST_F(ProgramImage, StartsWithAJumpIntoTheCode) {
    ASSERT_EQ(image[0], 0xE9);
    const unsigned target = (3u + word_at(image, 1)) & 0xFFFF;
    EXPECT_GE(target, 0x336u) << "the jump lands in the header or the palette";
    EXPECT_LT(target, 0x2760u) << "the jump lands in the stack or the rows";
}

TEST_F(ProgramImage, HoldsTheFixedHeaderValues) {
    EXPECT_EQ(word_at(image, 0x03), 0xA7CE);
    EXPECT_EQ(word_at(image, 0x05), 0x0001);
    EXPECT_EQ(word_at(image, 0x07), 0x0005);
    EXPECT_EQ(word_at(image, 0x09), 0x295F);
    for (size_t at = 0x15; at < 0x1D; at += 2) EXPECT_EQ(word_at(image, at), 0) << "reserved word at " << at;
    const std::string creator(reinterpret_cast<const char*>(&image[0x1D]), 25);
    EXPECT_EQ(creator, std::string("PLM/Windows 1.1j") + std::string(9, '\0'));
}

TEST_F(ProgramImage, EndsWithTheZeroStack) {
    for (size_t at = 0x2760; at < 0x2960; ++at) ASSERT_EQ(image[at], 0) << "stack byte " << at;
}

TEST_F(ProgramImage, SampleFileIsTheImageWithTheSamplePicture) {
    const std::vector<uint8_t> exe = read_file(SELFPIC_EXE);
    ASSERT_FALSE(exe.empty()) << SELFPIC_EXE;
    const Picture sample = sample_picture();
    const size_t size = 0x200 + ROWS_OFFSET + sample.rows.size();
    ASSERT_EQ(exe.size(), size);

    // MZ header.
    EXPECT_EQ(exe[0], 'M');
    EXPECT_EQ(exe[1], 'Z');
    EXPECT_EQ(word_at(exe, 0x02), size & 0xFFFF);
    EXPECT_EQ(word_at(exe, 0x04), (size + 511) / 512);
    EXPECT_EQ(word_at(exe, 0x08), 32);
    EXPECT_EQ(word_at(exe, 0x0C), 0xFFFF);
    EXPECT_EQ(word_at(exe, 0x0E), 0x0276);
    EXPECT_EQ(word_at(exe, 0x10), 0x0200);
    EXPECT_EQ(word_at(exe, 0x14), 0);
    EXPECT_EQ(word_at(exe, 0x16), 0);
    EXPECT_EQ(word_at(exe, 0x18), 0x22);
    // The initial stack's top is the first byte of the rows.
    EXPECT_EQ(word_at(exe, 0x0E) * 16u + word_at(exe, 0x10), ROWS_OFFSET);

    // The image: the program's bytes except the picture's fields and palette.
    for (size_t i = 0; i < ROWS_OFFSET; ++i) {
        if ((i >= 0x0B && i < 0x15) || (i >= 0x36 && i < 0x336)) continue;
        ASSERT_EQ(exe[0x200 + i], image[i]) << "image byte " << i;
    }
    EXPECT_EQ(word_at(exe, 0x200 + 0x0B), 320);
    EXPECT_EQ(word_at(exe, 0x200 + 0x0D), 200);
    EXPECT_EQ(word_at(exe, 0x200 + 0x0F), 320);
    EXPECT_EQ(word_at(exe, 0x200 + 0x11), 8);
    EXPECT_EQ(word_at(exe, 0x200 + 0x13), 2);
    EXPECT_TRUE(std::equal(sample.palette.begin(), sample.palette.end(), exe.begin() + 0x236));
    EXPECT_TRUE(std::equal(sample.rows.begin(), sample.rows.end(), exe.begin() + 0x200 + ROWS_OFFSET));
}
