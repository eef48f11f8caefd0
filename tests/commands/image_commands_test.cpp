/*
 * Tests the image command set through a CommandRunner, which runs commands for the "main" webview
 * and keeps created images in its resource table under numeric ids. Images are made with "new"
 * from RGBA bytes plus a width and height and read back with "size" and "rgba". Further tests
 * cover ids of the wrong kind, argument error texts, the refusal to decode bytes or files,
 * read_image_value with resolve_image over each accepted form, and the size rules of
 * check_icon_pixels.
 */
#include "commands/image_commands.hpp"

#include <gtest/gtest.h>

#include "commands/image_value.hpp"
#include "commands/menu_model.hpp"
#include "resource_fixture.hpp"

namespace {

using orvel::Json;
using orvel::commands::check_icon_pixels;

class ImageCommands : public ::testing::Test {
 protected:
  orvel::Outcome run(const std::string& command, const Json& args = Json::object()) {
    return r.run(*set, command, args);
  }
  // error_of turns an outcome into its message text.
  std::string error(const std::string& command, const Json& args = Json::object()) {
    return r.error_of(run(command, args));
  }
  // Returns the resource id that "new" gives back.
  std::uint32_t new_image(const Json& rgba, std::uint32_t width, std::uint32_t height) {
    auto outcome = run("new", {{"rgba", rgba}, {"width", width}, {"height", height}});
    EXPECT_TRUE(outcome.ok()) << outcome.json();
    return outcome.json().get<std::uint32_t>();
  }

  orvel::testing::CommandRunner r;
  std::unique_ptr<orvel::commands::CommandSet> set = orvel::commands::make_image_commands();
};

TEST_F(ImageCommands, TwoByTwoRoundTrip) {
  // Worked values: bytes 15, 31, ... up to 15*16+15 = 255 all fit a u8 and all differ, so the
  // round trip also checks byte order; 16 bytes are 2x2 pixels of 4.
  Json pixels = Json::array();
  for (int i = 0; i < 16; ++i) pixels.push_back(i * 16 + 15);
  auto rid = new_image(pixels, 2, 2);

  auto size = run("size", {{"rid", rid}});
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size.json(), Json::parse(R"({"width":2,"height":2})"));
  auto rgba = run("rgba", {{"rid", rid}});
  ASSERT_TRUE(rgba.ok());
  EXPECT_EQ(rgba.json(), pixels);
}

TEST_F(ImageCommands, ImagesCreatedInARowGetUnrelatedIds) {
  auto a = new_image(Json::array({1, 2, 3, 4}), 1, 1);
  auto b = new_image(Json::array({1, 2, 3, 4}), 1, 1);
  EXPECT_NE(a, b);
  // Ids are not handed out in sequence, so code must not compute one id from another.
  EXPECT_NE(b, a + 1);  // drawn, not counted
}

TEST_F(ImageCommands, IdOfAnotherKindIsInvalid) {
  auto menu = std::make_shared<orvel::menu::Node>(orvel::menu::Kind::Menu, "m");
  // A menu node stored in the same table is rejected as an image with the same message an unused
  // id like 7 gets.
  auto rid = r.tables().webview("main")->add(menu);
  EXPECT_EQ(error("size", {{"rid", rid}}), "The resource id " + std::to_string(rid) + " is invalid.");
  EXPECT_EQ(error("rgba", {{"rid", 7}}), "The resource id 7 is invalid.");
}

TEST_F(ImageCommands, PixelArgumentErrors) {
  const std::string prefix = "invalid args `rgba` for command `new`: ";
  struct Case {
    Json rgba;
    std::string inner;
  } cases[] = {
      {Json::array({0, 256}), "invalid value: integer `256`, expected u8"},
      {Json::array({-1}), "invalid value: integer `-1`, expected u8"},
      {Json::array({"a"}), "invalid type: string \"a\", expected u8"},
      {Json::array({1.5}), "invalid type: floating point `1.5`, expected u8"},
      {Json("abc"), "invalid type: string \"abc\", expected a sequence"},
  };
  for (const auto& c : cases) {
    // Each bad pixel array yields the `rgba` prefix followed by the element or type error.
    EXPECT_EQ(error("new", {{"rgba", c.rgba}, {"width", 1}, {"height", 1}}), prefix + c.inner) << c.rgba;
  }
  // With height absent the error names height rather than anything about the empty pixel array.
  EXPECT_EQ(error("new", {{"rgba", Json::array()}, {"width", 1}}),
            "invalid args `height` for command `new`: command new missing required key height");
}

TEST_F(ImageCommands, DecodingIsAlwaysRefused) {
  // rfind at position 0 checks the message prefix; from_path is refused even with no arguments.
  EXPECT_EQ(error("from_bytes", {{"bytes", Json::array({137, 80, 78, 71})}}).rfind("from_bytes is only supported if the ", 0), 0u);
  EXPECT_EQ(error("from_path", {{"path", "icon.png"}}).rfind("from_path is only supported if the ", 0), 0u);
  EXPECT_EQ(error("from_path").rfind("from_path is only supported if the ", 0), 0u);
}

TEST_F(ImageCommands, ImageValueForms) {
  // The Call gives resolve_image access to the shell's resource tables.
  orvel::commands::Call call(r.t.shell, {"main", "main"}, "set_icon", Json::object(), {});
  auto resolve = [&](const Json& v) -> std::string {
    auto value = orvel::commands::read_image_value(v);
    if (!value) return value.error();
    auto image = orvel::commands::resolve_image(*value, call);
    if (!image) return image.error();
    return std::to_string((*image)->width) + "x" + std::to_string((*image)->height);
  };
  // Eight bytes make two pixels, so width 2 and height 1.
  auto rid = new_image(Json::array({1, 2, 3, 4, 5, 6, 7, 8}), 2, 1);

  EXPECT_EQ(resolve("icon.png").rfind("from_path is only supported", 0), 0u);
  EXPECT_EQ(resolve(Json::array({137, 80})).rfind("from_bytes is only supported", 0), 0u);
  EXPECT_EQ(resolve(rid), "2x1");
  // rid ^ 1 differs from rid in the lowest bit, and the test expects that id to be unused.
  EXPECT_EQ(resolve(rid ^ 1), "The resource id " + std::to_string(rid ^ 1) + " is invalid.");
  // Unknown extra keys in an inline image are ignored.
  EXPECT_EQ(resolve(Json::parse(R"({"rgba":[1,2,3,4],"width":1,"height":1,"extra":true})")), "1x1");
  // Every other shape, including inline objects with bad pixels or a missing height, gives the
  // single kNoImageVariant message, not the detailed field errors that "new" reports.
  const char* none = orvel::commands::kNoImageVariant;
  for (const char* text : {"true", "null", "-1", "1.5", "[1, 300]", R"({"rgba":[1,2,3,4],"width":1})",
                           R"({"rgba":[256],"width":1,"height":1})", R"({"rgba":"x","width":1,"height":1})"}) {
    EXPECT_EQ(resolve(Json::parse(text)), none) << text;
  }
}

// Worked cases: 15 bytes fail the divide-by-4 rule; 16 bytes are 4 pixels while 3x2 needs 6;
// 65536*65536 is 2^32 and overflows a 32-bit count.
TEST(IconPixels, Checks) {
  struct Case {
    std::size_t bytes;
    std::uint32_t width, height;
    std::string error;
  } cases[] = {
      {16, 2, 2, ""},
      {15, 2, 2,
       "The length of the `rgba` argument (15) isn't divisible by 4, making it impossible to interpret as 32bpp RGBA "
       "pixels."},
      {16, 3, 2,
       "The specified dimensions (3x2) don't match the number of pixels supplied by the `rgba` argument (4). For "
       "those dimensions, the expected pixel count is 6."},
      {0, 0, 5, "The specified dimensions (0x5) must be greater than zero."},
      {4, 65536, 65536, "The specified dimensions multiplication has overflowed (65536x65536)."},
  };
  for (const auto& c : cases) {
    // Only the byte count matters, so zero-filled buffers of the given length are used.
    auto checked = check_icon_pixels(std::vector<std::uint8_t>(c.bytes), c.width, c.height);
    EXPECT_EQ(checked.ok() ? "" : checked.error(), c.error);
  }
}

}  // namespace
