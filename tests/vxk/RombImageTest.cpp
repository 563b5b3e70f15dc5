// Image types of the integrated-RAID controller object: option ROMs built byte by byte, including
// images too short for the header fields the checks read.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vxk/dtype/RombController.h"

namespace {

constexpr int UNUSABLE = static_cast<int>(0xFFFFFFFF);

// An option ROM of `size` bytes with its PCI data structure at `p` and the code type; optionally
// with the version marker and with the checksum byte fixed so all bytes sum to 0.
std::vector<uint8_t> rom(size_t size, uint16_t p, uint8_t codeType, bool marker, bool fixSum) {
    std::vector<uint8_t> image(size, 0);
    image[0] = 0x55;
    image[1] = 0xAA;
    image[0x18] = static_cast<uint8_t>(p);
    image[0x19] = static_cast<uint8_t>(p >> 8);
    if (p + 0x15u <= size) {
        image[p] = 'P', image[p + 1] = 'C', image[p + 2] = 'I', image[p + 3] = 'R';
        image[p + 0x14] = codeType;
    }
    if (marker) image[size - 8] = 0x40, image[size - 7] = 0x28, image[size - 6] = 0x23, image[size - 5] = 0x29;
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < size; ++i) sum = static_cast<uint8_t>(sum + image[i]);
    image[size - 1] = fixSum ? static_cast<uint8_t>(0x100 - sum) : static_cast<uint8_t>(0x01 - sum);
    return image;
}

TEST(RombImage, TypesFollowTheRomLayout) {
    struct Row {
        char const* name;
        std::vector<uint8_t> image;
        int type;
        int verified;  // verifyBiosFcodeImage with flag 1
    } rows[] = {
        {"x86 boot image", rom(128, 0x20, 0, false, true), 0, 1},
        {"Open Firmware", rom(128, 0x20, 1, true, true), 1, 1},
        {"EFI", rom(128, 0x20, 3, false, false), 3, 1},
        {"code type 2", rom(128, 0x20, 2, false, true), 4, 1},
        {"bad checksum with marker", rom(128, 0x20, 0, true, false), 4, 0},
        {"PCIR pointer at the end", rom(0x20 + 24, 0x20, 0, false, true), UNUSABLE, 0},
        {"PCIR pointer one inside", rom(0x20 + 25, 0x20, 0, false, true), 0, 1},
        {"blank image", {0x55, 0xBB, 0, 0}, UNUSABLE, 1},
        {"bad signature", std::vector<uint8_t>(64, 0x11), 4, 0},
        {"shorter than the header", {0x55, 0xAA, 0, 0, 0}, UNUSABLE, 0},
        {"one byte", {0x55}, UNUSABLE, 0},
        {"empty", {}, UNUSABLE, 0},
    };
    rows[4].image[0x21] = 'X';  // also a broken PCIR: the checksum is judged first
    vxk::dtype::RombController romb;
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint8_t* data = row.image.empty() ? nullptr : row.image.data();
        EXPECT_EQ(row.type, romb.getImageType(static_cast<uint32_t>(row.image.size()), data));
        EXPECT_EQ(row.verified, romb.verifyBiosFcodeImage(static_cast<uint32_t>(row.image.size()), data, 1));
    }
    // Flag 0 checks the sum even without the marker.
    std::vector<uint8_t> unsummed = rom(128, 0x20, 0, false, false);
    uint8_t* data = unsummed.data();
    EXPECT_EQ(0, romb.getImageType(128, data));
    EXPECT_EQ(0, romb.verifyBiosFcodeImage(128, data, 0));
    EXPECT_EQ(1, romb.verifyBiosFcodeImage(128, data, 1));
}

TEST(RombImage, BackgroundInitializationAbortIsRefused) {
    vxk::dtype::RombController romb;
    EXPECT_EQ(1u, romb.abortBackgroundInitialization(0));
}

}  // namespace
