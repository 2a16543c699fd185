// PNG encoding and decoding of plain RGBA pictures, in memory and through files.
#include <gtest/gtest.h>

#include "support/kit_fixture.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

using namespace quorvale::testing;

TEST(Png, EncodeDecodeRoundTrip) {
    const Picture p = CellPicture(3, 2, 5);
    const std::vector<std::uint8_t> bytes = EncodePng(p);
    ASSERT_FALSE(bytes.empty());
    const Picture back = DecodePng(bytes.data(), bytes.size());
    EXPECT_EQ(back.width, 15);
    EXPECT_EQ(back.height, 10);
    EXPECT_EQ(back.rgba, p.rgba);
    // Truncated and corrupted bytes never crash; cut before the image data ends, nothing decodes
    // (a missing IEND chunk, the last 12 bytes, loses no pixel and is forgiven).
    for (std::size_t cut = 0; cut + 12 < bytes.size(); cut += 3) {
        EXPECT_TRUE(DecodePng(bytes.data(), cut).empty()) << "cut at " << cut << " of " << bytes.size();
    }
    std::vector<std::uint8_t> broken = bytes;
    for (std::size_t i = 40; i < broken.size(); i += 3) broken[i] ^= 0x5a;
    (void)DecodePng(broken.data(), broken.size());
    EXPECT_TRUE(DecodePng(nullptr, 0).empty());
}

TEST(Png, WriteAndReadFile) {
    test::TempDir dir;
    const Picture p = CellPicture(2, 2, 4);
    EXPECT_EQ(WritePng(dir.File("a.png"), p), "");
    const Picture back = test::ReadPngFile(dir.File("a.png"));
    EXPECT_EQ(back.rgba, p.rgba);
    EXPECT_NE(WritePng(dir.File("no/such/dir/a.png"), p), "");
    EXPECT_NE(WritePng(dir.File("b.png"), Picture{}), "");
}

}  // namespace
}  // namespace quorvale
