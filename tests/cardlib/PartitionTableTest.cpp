// Partition tables: MBR and GPT on image files read through a fake OS disk port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/records/Endian.h"
#include "tests/cardlib/OsSideFixtures.h"

namespace vk = __QVK_VELTOLIB__;
using qvktest::FakeDisk;
using qvktest::FakeDiskPort;
using qvktest::ScopedDiskPort;
using qvktest::TempTree;

namespace {

constexpr uint32_t RECORD_SIZE = 14344;  // what the provider passes: room for 128 entries

// EFI system partition and a Linux data partition type GUID, as stored on disk.
const uint8_t ESP_GUID[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                              0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
const uint8_t LINUX_GUID[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};


void mbrEntry(std::vector<uint8_t>& d, int i, uint8_t boot, uint8_t type, uint32_t sectors)
{
    size_t e = 446 + 16 * static_cast<size_t>(i);
    d[e] = boot;
    d[e + 4] = type;
    qvSetLe32(d.data(), e + 8, 2048);
    qvSetLe32(d.data(), e + 12, sectors);
}

void signMbr(std::vector<uint8_t>& d)
{
    d[510] = 0x55;
    d[511] = 0xAA;
}

struct GptPartition {
    const uint8_t* type;
    uint64_t first;
    uint64_t last;
};

// A GPT disk image: protective MBR, header at LBA 1, entries at entryLba.
std::vector<uint8_t> gptImage(uint32_t sector, uint32_t numEntries, uint32_t entrySize, uint64_t entryLba,
                              const std::vector<GptPartition>& parts, const char* signature = "EFI PART")
{
    // Images are kept small: a header may claim far more entries than the image holds.
    uint64_t arrayBytes = std::min<uint64_t>(uint64_t(numEntries) * entrySize, 65536);
    size_t total = static_cast<size_t>((entryLba * sector) + ((arrayBytes + sector - 1) / sector) * sector + sector);
    std::vector<uint8_t> d(total, 0);
    mbrEntry(d, 0, 0, 0xEE, 0xFFFFFFFF);
    signMbr(d);
    std::memcpy(d.data() + sector, signature, 8);
    qvSetLe64(d.data(), sector + 72, entryLba);
    qvSetLe32(d.data(), sector + 80, numEntries);
    qvSetLe32(d.data(), sector + 84, entrySize);
    for (size_t i = 0; i < parts.size(); ++i) {
        size_t e = static_cast<size_t>(entryLba * sector + i * entrySize);
        std::memcpy(d.data() + e, parts[i].type, 16);
        qvSetLe64(d.data(), e + 32, parts[i].first);
        qvSetLe64(d.data(), e + 40, parts[i].last);
    }
    return d;
}

class PartitionTest : public ::testing::Test {
protected:
    PartitionTest() : m_scope(&m_port) {}

    // Registers the image as /dev/sda and parses it through the command worker.
    uint32_t parse(const std::vector<uint8_t>& image, uint32_t sectorSize, uint32_t size = RECORD_SIZE)
    {
        m_tree.writeBytes("sda.img", image);
        FakeDisk disk;
        disk.image = m_tree.path("sda.img");
        disk.sectorSize = sectorSize;
        m_port.add("/dev/sda", disk);
        m_record.assign(size, 0xCC);
        std::memset(m_record.data(), 0, size);
        return vk::GetPartitionInfoFunc(0, 0, m_record.data(), size);
    }
    uint32_t style() const { return qvLe32(m_record.data()); }
    uint32_t count() const { return qvLe32(m_record.data() + 4); }
    const uint8_t* entry(int k) const { return m_record.data() + 8 + 112 * k; }

    TempTree m_tree;
    FakeDiskPort m_port;
    ScopedDiskPort m_scope;
    std::vector<uint8_t> m_record;
};

TEST_F(PartitionTest, MbrReportsUsedEntriesInTableOrder)
{
    std::vector<uint8_t> d(4096, 0);
    mbrEntry(d, 0, 0x80, 0x83, 4096);
    mbrEntry(d, 2, 0x00, 0x05, 0xFFFFFFFF);  // extended partitions are reported like any other
    signMbr(d);
    ASSERT_EQ(0u, parse(d, 0));
    EXPECT_EQ(0u, style());
    ASSERT_EQ(2u, count());
    EXPECT_EQ(1, entry(0)[0]);
    EXPECT_EQ(0x83, entry(0)[1]);
    EXPECT_EQ(4096u, qvLe64(entry(0) + 8));
    EXPECT_EQ(2u, qvLe64(entry(0) + 16));
    EXPECT_EQ(0, entry(1)[0]);
    EXPECT_EQ(0x05, entry(1)[1]);
    // 0xFFFFFFFF sectors read unsigned: 2097151 MiB.
    EXPECT_EQ(0xFFFFFFFFull, qvLe64(entry(1) + 8));
    EXPECT_EQ(2097151u, qvLe64(entry(1) + 16));
    uint8_t zeros[72] = {};
    EXPECT_EQ(0, std::memcmp(entry(1) + 40, zeros, 72));
}

TEST_F(PartitionTest, DisksWithoutTableAnswerEmptyRecord)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> image;
    } rows[] = {
        {"blank disk", std::vector<uint8_t>(4096, 0)},
        {"entries but no signature", [] {
             std::vector<uint8_t> d(4096, 0);
             mbrEntry(d, 0, 0x80, 0x83, 100);
             return d;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(0u, parse(row.image, 0));
        EXPECT_EQ(0u, style());
        EXPECT_EQ(0u, count());
    }
}

TEST_F(PartitionTest, GptCountsEveryUsedEntryAndWritesWhatFits)
{
    std::vector<GptPartition> parts = {
        {ESP_GUID, 2048, 2048 + 204800 - 1},
        {LINUX_GUID, 206848, 206848 + 2097152 - 1},
        {LINUX_GUID, 2304000, 2304000 + 4095},
    };
    std::vector<uint8_t> image = gptImage(512, 128, 128, 2, parts);
    // Room for two entries only: three are counted, two written.
    ASSERT_EQ(0u, parse(image, 512, 8 + 112 * 2));
    EXPECT_EQ(1u, style());
    EXPECT_EQ(3u, count());
    EXPECT_EQ(1, entry(0)[0]);  // the EFI system partition
    EXPECT_EQ(0xEE, entry(0)[1]);
    EXPECT_EQ(204800u, qvLe64(entry(0) + 8));
    EXPECT_EQ(100u, qvLe64(entry(0) + 16));
    EXPECT_EQ(0, std::memcmp(entry(0) + 24, ESP_GUID, 16));
    EXPECT_STREQ("/dev/sda", reinterpret_cast<const char*>(entry(0) + 40));
    EXPECT_EQ(0, entry(1)[0]);
    EXPECT_EQ(1024u, qvLe64(entry(1) + 16));
    // The full record holds all three.
    ASSERT_EQ(0u, parse(image, 512));
    EXPECT_EQ(3u, count());
    EXPECT_EQ(4096u, qvLe64(entry(2) + 8));
}

TEST_F(PartitionTest, GptEntriesAreFoundWhereTheHeaderSays)
{
    // Entries at LBA 34 instead of right after the header, and a count not a multiple of four.
    std::vector<GptPartition> parts(5, GptPartition{LINUX_GUID, 100, 199});
    ASSERT_EQ(0u, parse(gptImage(512, 5, 128, 34, parts), 512));
    EXPECT_EQ(5u, count());
}

TEST_F(PartitionTest, GptEntryWhoseTypeGuidStartsWithZeroIsCounted)
{
    // Apple HFS+ (48465300-0000-11AA-AA11-00306543ECAC) is stored starting with a zero byte: the
    // disk still holds a partition and must not be offered as empty.
    const uint8_t hfsPlus[16] = {0x00, 0x53, 0x46, 0x48, 0x00, 0x00, 0xAA, 0x11,
                                 0xAA, 0x11, 0x00, 0x30, 0x65, 0x43, 0xEC, 0xAC};
    std::vector<GptPartition> parts = {{hfsPlus, 40, 40 + 2047}, {LINUX_GUID, 4096, 4096 + 2047}};
    ASSERT_EQ(0u, parse(gptImage(512, 128, 128, 2, parts), 512));
    ASSERT_EQ(2u, count());
    EXPECT_EQ(0, std::memcmp(entry(0) + 24, hfsPlus, 16));
    EXPECT_EQ(2048u, qvLe64(entry(0) + 8));
}

TEST_F(PartitionTest, GptOnFourKilobyteSectorDisk)
{
    std::vector<GptPartition> parts = {{LINUX_GUID, 256, 256 + 262144 - 1}};  // 1 GiB of 4 KiB sectors
    ASSERT_EQ(0u, parse(gptImage(4096, 128, 128, 2, parts), 4096));
    EXPECT_EQ(1u, style());
    ASSERT_EQ(1u, count());
    EXPECT_EQ(262144u, qvLe64(entry(0) + 8));
    EXPECT_EQ(1024u, qvLe64(entry(0) + 16));
}

TEST_F(PartitionTest, CorruptGptHeadersAreRefusedWithoutReadingTheDisk)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> image;
    } rows[] = {
        {"no EFI PART signature", gptImage(512, 128, 128, 2, {{LINUX_GUID, 1, 2}}, "NOT PART")},
        {"entry count beyond any real disk", gptImage(512, 0x00FFFFFF, 128, 2, {})},
        {"entry size below an entry", gptImage(512, 128, 0, 2, {})},
        {"entry size not a power of two", gptImage(512, 128, 200, 2, {})},
        {"entry array over the header", gptImage(512, 128, 128, 1, {})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint64_t before = m_port.bytesRead();
        EXPECT_EQ(vk::VK_ERR_DEVICE_READ_FAILED, parse(row.image, 512));
        EXPECT_EQ(1u, style());
        EXPECT_EQ(0u, count());
        EXPECT_LE(m_port.bytesRead() - before, 2048u);  // the MBR and the header, nothing more
        EXPECT_EQ(0u, m_port.openCount());
    }
}

TEST_F(PartitionTest, UnreadableLastEntryBlockIsReported)
{
    // The image ends inside the entry array: the last blocks cannot be read.
    std::vector<uint8_t> image = gptImage(512, 128, 128, 2, {{LINUX_GUID, 1, 2048}});
    image.resize(512 * 2 + 512 * 4);
    EXPECT_EQ(vk::VK_ERR_OS_CALL_FAILED, parse(image, 512));
    EXPECT_EQ(1u, count());
}

TEST_F(PartitionTest, ArgumentsAndDevicesThatCannotBeUsed)
{
    std::vector<uint8_t> record(RECORD_SIZE, 0);
    EXPECT_EQ(vk::VK_ERR_NULL_POINTER, vk::GetPartitionInfoFunc(0, 0, nullptr, RECORD_SIZE));
    EXPECT_EQ(vk::VK_ERR_BUFFER_TOO_SMALL, vk::GetPartitionInfoFunc(0, 0, record.data(), 7));
    EXPECT_EQ(0xFFFFFFFFu, vk::GetPartitionInfoFunc(0, 702, record.data(), RECORD_SIZE));
    // sdb is not known to the port: it cannot be opened.
    EXPECT_EQ(vk::VK_ERR_DEVICE_READ_FAILED, vk::GetPartitionInfoFunc(0, 1, record.data(), RECORD_SIZE));
    // An empty disk image: the first sector cannot be read.
    EXPECT_EQ(vk::VK_ERR_DEVICE_READ_FAILED, parse({}, 0));
    EXPECT_EQ(0u, m_port.openCount());
}

}  // namespace
