/*
 * Builds a dialog from XML markup into a PaintManager, renders it to a cairo image surface and
 * checks single pixels, or counts of pixels near a colour. SetUp points the manager's resource
 * path at a folder under PARVOLO_ROOT and writes quad.png there, so every test's image attributes
 * resolve against the same 20 x 20 picture. Render has to run before Pixel or CountNear, because
 * surface_ starts out null. Repaint swaps in a fresh surface after a test changes a control's
 * state, and the fixture destroys whichever surface it holds last.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/edit.h"
#include "platform/ui/progress.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// Paints skins into surfaces and reads pixels back (0xAARRGGBB, premultiplied).
class Paint : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(std::getenv("PARVOLO_ROOT")) / "paint";
    fs::create_directories(folder_);
    PaintManager::SetResourcePath(FromUtf8(folder_.string()));
    // Emptied before the picture is written, so each test loads quad.png afresh rather than
    // reusing an image loaded by an earlier test.
    ClearImageCache();
    // quad.png: 20 x 20, red, green, blue and white quarters.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(s);
    const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
      cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
      // i % 2 picks the column and i / 2 the row: red at (0,0), green at (10,0), blue at (0,10)
      // and white at (10,10), matching the order of the colours above.
      cairo_rectangle(cr, (i % 2) * 10, (i / 2) * 10, 10, 10);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    fs::create_directories(folder_ / "img");
    cairo_surface_write_to_png(s, (folder_ / "img" / "quad.png").c_str());
    cairo_surface_destroy(s);
  }
  void TearDown() override {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
  }
  void Render(std::wstring_view xml) {
    DialogBuilder builder;
    auto root = builder.Create(xml, nullptr, &manager_);
    // Reports the builder's own error text when the markup cannot be built.
    ASSERT_TRUE(root) << builder.GetLastError();
    manager_.AttachDialog(std::move(root));
    Repaint();
  }
  void Repaint() {
    // The fixture owns each rendered surface, so the previous one is destroyed before it is
    // replaced.
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = manager_.RenderSurface();
  }
  std::uint32_t Pixel(int x, int y) const {
    const auto* data = cairo_image_surface_get_data(surface_);
    // Rows are stride bytes apart and each ARGB32 pixel takes 4 bytes, read as one native 32-bit
    // word in cairo's 0xAARRGGBB layout; for a 100-pixel-wide surface with a stride of 400, pixel
    // (10,40) starts at byte 40*400 + 40 = 16040.
    return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface_) + x * 4);
  }
  // Pixels in `r` whose colour is within `tolerance` of `rgb` (opaque ones only).
  int CountNear(const Rect& r, std::uint32_t rgb, int tolerance = 30) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const std::uint32_t p = Pixel(x, y);
        // Partly transparent pixels are skipped, so cut-out corners and anti-aliased glyph edges,
        // whose premultiplied channels are darkened, are never counted.
        if ((p >> 24) != 0xFF) continue;
        int diff = 0;
        for (int shift : {0, 8, 16}) {
          // Sums the absolute differences of the blue, green and red bytes and ignores alpha:
          // pixel 0xFFEE4435 against 0xF04133 gives 2 + 3 + 2 = 7, within the default 30.
          diff += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF));
        }
        if (diff <= tolerance) ++n;
      }
    }
    return n;
  }
  fs::path folder_;
  PaintManager manager_;
  cairo_surface_t* surface_ = nullptr;
};

// A colour whose alpha byte is zero, like the container's 0x00336699, is expected to paint fully
// opaque, while the round corners leave the window's corners transparent.
TEST_F(Paint, ColoursWithZeroAlphaPaintOpaqueAndRoundCornersAreCut) {
  Render(LR"(<Window size="100,60" roundcorner="20,20"><Container bkcolor="0x00336699">
      <Control float="true" pos="50,0,100,30" bkcolor="#80FF0000"/>
    </Container></Window>)");
  // (10,40) lies in the container but outside the floating red control, so the container colour
  // shows unmixed.
  EXPECT_EQ(Pixel(10, 40), 0xFF336699u);
  EXPECT_EQ(Pixel(0, 0) >> 24, 0u);     // outside the round corner
  EXPECT_EQ(Pixel(99, 59) >> 24, 0u);
  // Half-transparent red over the blue: both show.
  const std::uint32_t mixed = Pixel(60, 15);
  // Red above 0x80 and blue above 0x30 show the half-transparent red blended over the blue-ish
  // background rather than replacing it.
  EXPECT_GT((mixed >> 16) & 0xFF, 0x80u);
  EXPECT_GT(mixed & 0xFF, 0x30u);
}

TEST_F(Paint, ImagesUseSourceDestAndBackslashNames) {
  Render(LR"(<Window size="100,100"><Container bkcolor="#FF000000">
      <Control float="true" pos="0,0,40,40" bkimage="file = 'img\quad.png' source='10,0,20,10'"/>
      <Control float="true" pos="50,0,100,50" bkimage="file='img/quad.png' dest='5,5,25,25'"/>
      <Control float="true" pos="0,50,40,90" bkimage="file='img/missing.png'"/>
    </Container></Window>)");
  // source 10,0,20,10 is the green quarter alone, stretched over the whole 40 x 40 control, so all
  // 1600 pixels are green.
  EXPECT_EQ(CountNear({0, 0, 40, 40}, 0x00FF00), 1600);   // the green quarter, stretched
  // dest is relative to the control at (50,0), so 5,5,25,25 covers (55,5) to (75,25); at 20 x 20
  // the picture is unscaled, so (57,7) falls in red and (72,22) in the white quarter.
  EXPECT_EQ(Pixel(57, 7), 0xFFFF0000u);                    // dest starts at (55, 5)
  EXPECT_EQ(Pixel(72, 22), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(52, 2), 0xFF000000u);                    // outside dest
  EXPECT_EQ(Pixel(20, 70), 0xFF000000u);                   // missing picture: nothing
}

// With corners of 10, the four 10 x 10 corner pieces are drawn unscaled at the container's
// corners, and hole='true' leaves the middle undrawn so the black background shows there.
TEST_F(Paint, NineGridCornersKeepTheirSize) {
  // corner 10: the red, green, blue and white quarters stay 10 x 10 in the corners.
  Render(LR"(<Window size="100,80"><Container bkimage="file='img/quad.png' corner='10,10,10,10' hole='true'" bkcolor="#FF000000"/></Window>)");
  EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
  EXPECT_EQ(Pixel(94, 5), 0xFF00FF00u);
  EXPECT_EQ(Pixel(5, 74), 0xFF0000FFu);
  EXPECT_EQ(Pixel(94, 74), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(50, 40), 0xFF000000u);  // the hole
}

TEST_F(Paint, ButtonStatesSwitchTheirPicture) {
  Render(LR"(<Window size="60,30"><Container>
      <Button name="b" float="true" pos="0,0,30,30"
              normalimage="file='img/quad.png' source='0,0,10,10'"
              hotimage="file='img/quad.png' source='10,0,20,10'"
              pushedimage="file='img/quad.png' source='0,10,10,20'"
              disabledimage="file='img/quad.png' source='10,10,20,20'"/>
    </Container></Window>)");
  // Each state's source rectangle picks one quarter: normal red, hot green, pushed blue and
  // disabled white.
  EXPECT_EQ(Pixel(15, 15), 0xFFFF0000u);
  manager_.OnMouseMove({15, 15});
  Repaint();
  EXPECT_EQ(Pixel(15, 15), 0xFF00FF00u);
  manager_.OnButtonDown({15, 15});
  Repaint();
  EXPECT_EQ(Pixel(15, 15), 0xFF0000FFu);
  manager_.OnButtonUp({15, 15});
  manager_.FindControl(L"b")->SetEnabled(false);
  Repaint();
  EXPECT_EQ(Pixel(15, 15), 0xFFFFFFFFu);
}

TEST_F(Paint, ChineseTextIsDrawnInItsColourAndHiddenControlsAreNot) {
  Render(LR"(<Window size="300,90"><Font id="1" size="20" default="true"/><Container bkcolor="#FFFFFFFF">
      <Label name="l" float="true" pos="0,0,300,30" text="当前客户端被迫下线" textcolor="0x00F04133"/>
      <Label name="h" float="true" pos="0,30,300,60" text="看不见" textcolor="#FF0000FF" visible="false"/>
      <Edit name="e" float="true" pos="0,60,300,90" tipvalue="输入密码" tipvaluecolor="#FF00AA00"/>
    </Container></Window>)");
  // The label colour has a zero alpha byte, yet its glyphs must still yield more than 100 opaque
  // pixels near that colour.
  EXPECT_GT(CountNear({0, 0, 300, 30}, 0xF04133), 100);
  // A wider tolerance of 60 over the whole window catches any blue-ish pixel the hidden label
  // might leave.
  EXPECT_EQ(CountNear({0, 0, 300, 90}, 0x0000FF, 60), 0);
  // An empty edit draws its tipvalue prompt in tipvaluecolor.
  EXPECT_GT(CountNear({0, 60, 300, 90}, 0x00AA00), 50);  // the prompt of an empty edit
  auto* edit = manager_.FindControlAs<Edit>(L"e");
  edit->SetText(L"abc");
  edit->SetPasswordMode(true);
  Repaint();
  // Once the edit holds text, shown here in password mode, the green prompt must be gone entirely.
  EXPECT_EQ(CountNear({0, 60, 300, 90}, 0x00AA00), 0);
}

TEST_F(Paint, ProgressCoversOnlyItsDonePart) {
  Render(LR"(<Window size="100,10"><Container bkcolor="#FFFFFFFF">
      <Progress name="p" float="true" pos="0,0,100,10" forecolor="#FF00FF00" value="30"/>
    </Container></Window>)");
  // Over a width of 100, value 30 fills columns 0 to 29 with the fore colour and leaves column 31
  // white; value 80 extends the fill through column 79.
  EXPECT_EQ(Pixel(29, 5), 0xFF00FF00u);
  EXPECT_EQ(Pixel(31, 5), 0xFFFFFFFFu);
  manager_.FindControlAs<Progress>(L"p")->SetValue(80);
  Repaint();
  EXPECT_EQ(Pixel(79, 5), 0xFF00FF00u);
}

}  // namespace
}  // namespace ui
