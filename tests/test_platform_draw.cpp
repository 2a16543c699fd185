// The draw state (defaults, clamping, Cls) and images drawn through the transform: handles,
// rotation, scale, origin, cells cut from a picture, and resources that give no image.
#include <gtest/gtest.h>

#include <limits>

#include "platform/detail/draw_state.hpp"
#include "platform/detail/image_store.hpp"
#include "platform/run_options.hpp"
#include "support/kit_fixture.hpp"

namespace quorvale {
namespace {

using namespace quorvale::testing;

// The state is set to other values first, so the checks after the second OpenFresh prove a reset
// and not merely the values the program started with. Scale and viewport are read back through
// their getters; colour, alpha, blend and line width are seen only in what a drawn line records.
TEST(DrawState, DefaultsOnOpening) {
    OpenFresh();
    SetColor(1, 2, 3);
    SetAlpha(0.5f);
    SetBlend(3);
    SetLineWidth(4);
    SetDrawRotation(30);
    SetDrawScale(2, 3);
    SetDrawOrigin(5, 6);
    OpenFresh();
    float sx = 0, sy = 0;
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    // Each starting value differs from the one expected, so a getter that failed to write its
    // arguments would be noticed.
    int32_t vx = -1, vy = -1, vw = 0, vh = 0;
    GetViewport(vx, vy, vw, vh);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    EXPECT_EQ(vw, 1024);
    EXPECT_EQ(vh, 768);
    EXPECT_EQ(WindowWidth(), 1024);
    EXPECT_EQ(WindowHeight(), 768);
    DrawLine(1, 2, 3, 4, 1);
    ASSERT_EQ(RecordedPrimitives().size(), 1u);
    const DrawnPrimitive& p = RecordedPrimitives()[0];
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.green, 255);
    EXPECT_EQ(p.blue, 255);
    EXPECT_EQ(p.alpha, 1.0f);
    EXPECT_EQ(p.blend, 1);
    EXPECT_EQ(p.lineWidth, 1.0f);
    ExpectNear(p.corners[0], {1, 2});
    ExpectNear(p.corners[1], {3, 4});
}

// Seeking in a replay works frames out unseen: they submit nothing to draw, and the frame after
// the seek draws as ever.
TEST(DrawState, FramesWorkedOutUnseenDrawNothing) {
    OpenFresh();
    FastForward(true);
    Cls();
    DrawLine(1, 2, 3, 4, 1);
    DrawOval(0, 0, 5, 5);
    DrawString("seek", 10, 10);
    EXPECT_TRUE(RecordedPrimitives().empty());
    // The unseen frame is ended before fast-forwarding is switched off, so the oval below belongs
    // to a frame of its own.
    Flip(-1);
    FastForward(false);
    Cls();
    DrawOval(0, 0, 5, 5);
    EXPECT_EQ(RecordedPrimitives().size(), 1u);
}

// Colour channels are held to 0..255 (300 becomes 255, -5 becomes 0) and alpha to 0..1. Each oval
// keeps the alpha in force when it was drawn, so one frame can show all four cases.
TEST(DrawState, ColourAndAlphaAreClamped) {
    OpenFresh();
    SetColor(300, -5, 128);
    SetAlpha(2.0f);
    DrawOval(0, 0, 1, 1);
    SetAlpha(-1.0f);
    DrawOval(0, 0, 1, 1);
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through;
    // it has to end as 0, fully transparent.
    SetAlpha(std::numeric_limits<float>::quiet_NaN());
    DrawOval(0, 0, 1, 1);
    SetAlpha(0.25f);
    DrawOval(0, 0, 1, 1);
    const auto& prims = RecordedPrimitives();
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(prims[0].red, 255);
    EXPECT_EQ(prims[0].green, 0);
    EXPECT_EQ(prims[0].blue, 128);
    EXPECT_EQ(prims[0].alpha, 1.0f);
    EXPECT_EQ(prims[1].alpha, 0.0f);
    EXPECT_EQ(prims[2].alpha, 0.0f);
    EXPECT_EQ(prims[3].alpha, 0.25f);
}

TEST(DrawState, ClsStartsANewFrame) {
    OpenFresh();
    DrawOval(0, 0, 1, 1);
    Cls();
    EXPECT_TRUE(RecordedPrimitives().empty());
}

// The pictures are registered once for the suite, while each test reopens the window and so starts
// from the default draw state and an empty record.
class ImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterPicture("cells64x32.png", CellPicture(4, 2, 16));
        RegisterPicture("one32.png", CellPicture(1, 1, 32));
        // Static storage keeps these bytes valid after this function returns, for the tests that
        // try to decode them later.
        static const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        RegisterResource("junk.png", junk, sizeof junk);
    }
    void SetUp() override {
        // Tests that expect a handle of (0, 0) rely on this, as the setting acts on images when
        // they are loaded.
        SetAutoCentreHandles(0);
        OpenFresh();
    }
};

// The anchor is origin plus position: (10 + 100, 20 + 200) = (110, 220). Around it the 32 x 32
// image with handle (16, 8) spans -16..16 across and -8..24 down, before scale and rotation. The
// negative vertical scale flips it, and the angles include a negative one and one beyond a full
// turn.
TEST_F(ImageTest, TransformWithHandleRotationScaleAndOrigin) {
    const ImageRef image = LoadImageResource("incbin::one32.png");
    ASSERT_NE(image, nullptr);
    SetImageHandlePoint(*image, 16, 8);
    SetDrawOrigin(10, 20);
    const float rotations[] = {0.0f, 90.0f, 33.0f, -140.0f, 450.0f};
    for (float r : rotations) {
        // Cls empties the record, so index 0 is this round's image, but it leaves the origin
        // alone: that was set once, before the loop.
        Cls();
        SetDrawRotation(r);
        SetDrawScale(2.0f, -0.5f);
        DrawImageFrame(*image, 100, 200, 0);
        ASSERT_EQ(RecordedPrimitives().size(), 1u);
        const DrawnPrimitive& p = RecordedPrimitives()[0];
        EXPECT_EQ(p.kind, DrawnPrimitive::Kind::Image);
        EXPECT_EQ(p.imageId, image->id);
        EXPECT_EQ(p.frame, 0);
        const float ax = 110, ay = 220;
        ExpectNear(p.corners[0], Expected(ax, ay, -16, -8, r, 2.0f, -0.5f));
        ExpectNear(p.corners[1], Expected(ax, ay, 16, -8, r, 2.0f, -0.5f));
        ExpectNear(p.corners[2], Expected(ax, ay, 16, 24, r, 2.0f, -0.5f));
        ExpectNear(p.corners[3], Expected(ax, ay, -16, 24, r, 2.0f, -0.5f));
    }
}

// The comparison is exact, without the tolerance used elsewhere, so a quarter turn may leave no
// rounding error in the corner.
TEST_F(ImageTest, RightAnglesAreExact) {
    const ImageRef image = LoadImageResource("incbin::one32.png");
    ASSERT_NE(image, nullptr);
    SetDrawRotation(90);
    DrawImageFrame(*image, 100, 100, 0);
    const DrawnPrimitive& p = RecordedPrimitives()[0];
    EXPECT_EQ(p.corners[1].x, 100.0f);  // (32, 0) turned a quarter: (0, 32)
    EXPECT_EQ(p.corners[1].y, 132.0f);
}

// A line turns and scales about its start point, an oval about its top left corner. The line
// starts at (10 - 5, 10 + 5) = (5, 15), and only the offset to its end, (10, 20), goes through
// scale and rotation.
TEST_F(ImageTest, LinesAndOvalsAreTransformedAboutTheirAnchor) {
    SetDrawOrigin(-5, 5);
    SetDrawRotation(30);
    SetDrawScale(1.5f, 2.0f);
    SetLineWidth(3);
    SetBlend(3);
    DrawLine(10, 10, 20, 30, 1);
    DrawOval(50, 60, 8, 4);
    const auto& prims = RecordedPrimitives();
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].kind, DrawnPrimitive::Kind::Line);
    EXPECT_EQ(prims[0].lineWidth, 3.0f);
    EXPECT_EQ(prims[0].blend, 3);
    EXPECT_EQ(prims[0].frame, 1);
    ExpectNear(prims[0].corners[0], {5, 15});
    ExpectNear(prims[0].corners[1], Expected(5, 15, 10, 20, 30, 1.5f, 2.0f));
    EXPECT_EQ(prims[1].kind, DrawnPrimitive::Kind::Oval);
    ExpectNear(prims[1].corners[0], {45, 65});
    ExpectNear(prims[1].corners[1], Expected(45, 65, 8, 0, 30, 1.5f, 2.0f));
    ExpectNear(prims[1].corners[2], Expected(45, 65, 8, 4, 30, 1.5f, 2.0f));
    ExpectNear(prims[1].corners[3], Expected(45, 65, 0, 4, 30, 1.5f, 2.0f));
}

// The setting counts at load time: the image loaded before it was switched on keeps handle 0, and
// the centred one keeps 16 after it is switched off. Drawn at 100, the centred image covers 100 -
// 16 = 84 to 100 + 16 = 116.
TEST_F(ImageTest, AutoCentreHandles) {
    const ImageRef plain = LoadImageResource("incbin::one32.png");
    SetAutoCentreHandles(1);
    const ImageRef centred = LoadImageResource("incbin::one32.png");
    SetAutoCentreHandles(0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(plain->handle_x, 0.0f);
    EXPECT_EQ(centred->handle_x, 16.0f);
    EXPECT_EQ(centred->handle_y, 16.0f);
    EXPECT_EQ(centred->width, 32);
    EXPECT_EQ(centred->frameCount, 1);
    DrawImageFrame(*centred, 100, 100, 0);
    ExpectNear(RecordedPrimitives()[0].corners[0], {84, 84});
    ExpectNear(RecordedPrimitives()[0].corners[2], {116, 116});
}

TEST_F(ImageTest, CellsAreCutLeftToRightThenDown) {
    // Five cells from cell 2 on, in a picture of four columns: cells 2 and 3 end the first row,
    // and 4, 5 and 6 come from the second.
    const ImageRef image = LoadImageCells("incbin::cells64x32.png", 16, 16, 2, 5);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(image->frameCount, 5);
    const StoredImage* stored = Images().Find(image->id);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->frames.size(), 5u);
    const Atlas& atlas = Images().GetAtlas();
    // Pixels are stored row by row, four bytes each. The expected values read red as the cell's
    // number, green as 10 plus the column within the cell and blue as 20 plus the row.
    auto texel = [&](int x, int y, int channel) {
        return atlas.Pixels()[(static_cast<std::size_t>(y) * atlas.Width() + x) * 4 + channel];
    };
    for (int k = 0; k < 5; ++k) {
        const AtlasSpot s = stored->frames[static_cast<std::size_t>(k)];
        EXPECT_EQ(texel(s.x, s.y, 0), 2 + k) << "frame " << k;  // cell first + k
        EXPECT_EQ(texel(s.x + 15, s.y + 15, 1), 10 + 15);
        EXPECT_EQ(texel(s.x + 15, s.y + 15, 2), 20 + 15);
        // The gutter repeats the edge texels.
        EXPECT_EQ(texel(s.x - 1, s.y + 3, 1), 10);
        EXPECT_EQ(texel(s.x + 16, s.y + 3, 1), 25);
        EXPECT_EQ(texel(s.x + 3, s.y - 1, 2), 20);
        EXPECT_EQ(texel(s.x + 3, s.y + 16, 2), 35);
        // The gutter's corner must carry this cell's own red value, not that of a neighbour.
        EXPECT_EQ(texel(s.x - 1, s.y - 1, 0), 2 + k);
    }
    DrawImageFrame(*image, 0, 0, 4);
    DrawImageFrame(*image, 0, 0, 5);   // no such frame: nothing
    DrawImageFrame(*image, 0, 0, -1);  // nothing
    EXPECT_EQ(RecordedPrimitives().size(), 1u);
}

// Only whole cells count, and first + count may not exceed columns times rows. Cells 20 wide give
// 64 / 20 = 3 columns by 2 rows, so six load and seven do not.
TEST_F(ImageTest, NoImageIfFewerCells) {
    EXPECT_NE(LoadImageCells("incbin::cells64x32.png", 16, 16, 0, 8), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, 1, 8), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, 8, 1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 20, 16, 0, 7), nullptr);  // 3 columns, 2 rows
    EXPECT_NE(LoadImageCells("incbin::cells64x32.png", 20, 16, 0, 6), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 20, 0, 5), nullptr);  // 4 columns, 1 row
    EXPECT_NE(LoadImageCells("incbin::cells64x32.png", 16, 20, 0, 4), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 0, 16, 0, 1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, -1, 1), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 16, 16, 0, 0), nullptr);
    // Here first + count does not fit in 32 bits; a wrapped, negative sum would look as if it were
    // within the 2048 cells.
    EXPECT_EQ(LoadImageCells("incbin::cells64x32.png", 1, 1, std::numeric_limits<int32_t>::max(), 2), nullptr);
}

TEST_F(ImageTest, MissingOrUnreadableResourcesGiveNoImage) {
    EXPECT_EQ(LoadImageResource("incbin::nothing.png"), nullptr);
    EXPECT_EQ(LoadImageResource("one32.png"), nullptr);  // no prefix
    EXPECT_EQ(LoadImageResource("incbin::"), nullptr);
    EXPECT_EQ(LoadImageResource(""), nullptr);
    // This name is registered, so the refusal comes from decoding and not from the lookup.
    EXPECT_EQ(LoadImageResource("incbin::junk.png"), nullptr);
    EXPECT_EQ(LoadImageCells("incbin::nothing.png", 16, 16, 0, 1), nullptr);
    // DecodeResource takes the bare name, without the prefix the loaders require, and reports
    // failure by an empty result.
    EXPECT_TRUE(DecodeResource("nothing.png").empty());
    EXPECT_FALSE(DecodeResource("one32.png").empty());
}

}  // namespace
}  // namespace quorvale
