/*
 * Tests decoding of a window record from JSON and the built-in application configuration. It
 * covers the defaults for an empty object, alias spellings of field names, errors that reject the
 * whole record with exact messages, and the accepted colour forms. It then checks the configured
 * main window, the package identity and the decoded default icon.
 */
#include <gtest/gtest.h>

#include "app/config.hpp"
#include "app/context.hpp"
#include "app/window_record.hpp"

namespace orvel::app {
namespace {

TEST(WindowRecord, EmptyRecordTakesTheDefaults) {
  auto r = decode_window_record("{}");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->label, "main");
  EXPECT_EQ(r->url, "index.html");
  EXPECT_EQ(r->title, "Kivra App");
  EXPECT_EQ(r->width, 800);
  EXPECT_EQ(r->height, 600);
  EXPECT_TRUE(r->visible);
  EXPECT_TRUE(r->decorations);
  EXPECT_TRUE(r->resizable);
  EXPECT_TRUE(r->focus);
  // Position fields are optional and stay unset when not given.
  EXPECT_FALSE(r->x);
}

TEST(WindowRecord, KebabAliasEqualsCamelCase) {
  auto camel = decode_window_record(R"({"minWidth": 500})");
  auto kebab = decode_window_record(R"({"min-width": 500})");
  ASSERT_TRUE(camel && kebab);
  EXPECT_EQ(camel->min_width, 500);
  EXPECT_EQ(kebab->min_width, 500);
  // A snake_case spelling is accepted for this field as well.
  auto third = decode_window_record(R"({"disable_input_accessory_view": true})");
  ASSERT_TRUE(third) << third.error();
  EXPECT_TRUE(third->disable_input_accessory_view);
}

TEST(WindowRecord, PartialGeometryKeepsTheOtherDefaults) {
  auto r = decode_window_record(R"({"x": 10, "width": 1000})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x, 10);
  EXPECT_FALSE(r->y);  // the position is then left to the system
  EXPECT_EQ(r->width, 1000);
  // Height keeps its default of 600 when only width is given.
  EXPECT_EQ(r->height, 600);
}

TEST(WindowRecord, RejectsTheWholeRecord) {
  // Two spellings of one field count as a duplicate, reported under the camelCase name, as the
  // first and third rows show; every message is compared as exact text.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"minWidth": 1, "min-width": 2})", "duplicate field `minWidth`"},
      {R"({"title": "a", "title": "b"})", "duplicate field `title`"},
      {R"({"disableInputAccessoryView": true, "disable_input_accessory_view": true})",
       "duplicate field `disableInputAccessoryView`"},
      {R"({"width": "wide"})", "invalid type: string \"wide\", expected f64"},
      {R"({"visible": null})", "invalid type: null, expected a boolean"},
      {R"({"theme": "blue"})", "unknown variant `blue`, expected `light` or `dark`"},
      {R"([1])", "invalid type: sequence, expected struct WindowConfig"},
  };
  for (const auto& c : cases) {
    auto r = decode_window_record(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.message) << c.json;
  }
}

TEST(WindowRecord, UnknownKeyNamesTheKeyAndTheExpectedOnes) {
  for (const char* json : {R"({"colour": 1})", R"({"window-classname": "x"})"}) {
    auto r = decode_window_record(json);
    ASSERT_FALSE(r);
    // rfind starting at position 0 succeeds only when the message begins with that prefix.
    EXPECT_EQ(r.error().rfind("unknown field `", 0), 0u);
    EXPECT_NE(r.error().find(", expected one of `label`, `create`"), std::string::npos) << r.error();
  }
  // The camelCase spelling of a key refused above in kebab form is accepted, so not every field
  // has a kebab alias.
  EXPECT_TRUE(decode_window_record(R"({"windowClassname": "x"})"));
}

TEST(WindowRecord, ColoursInTheirAcceptedForms) {
  for (const char* json : {R"({"backgroundColor": "#0E0B14"})", R"({"backgroundColor": [14, 11, 20]})",
                           R"({"backgroundColor": {"red": 14, "green": 11, "blue": 20, "alpha": 255}})"}) {
    auto r = decode_window_record(json);
    ASSERT_TRUE(r) << json << ": " << r.error();
    // Alpha comes out as 255 in the hex and array forms, where it is not given.
    EXPECT_EQ(r->background_color, (Color{14, 11, 20, 255})) << json;
  }
}

TEST(Config, MainWindowAndIdentity) {
  auto config = build_config();
  ASSERT_TRUE(config);
  ASSERT_EQ(config->windows.size(), 1u);
  const auto& w = config->windows[0];
  EXPECT_EQ(w.title, "Orvel \xF0\x9F\x8D\x87");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 940);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.decorations);
  EXPECT_EQ(w.background_color, (Color{14, 11, 20, 255}));
  EXPECT_EQ(config->identifier, "app.orvel.desktop");
  // Package info is derived from the built configuration.
  auto package = build_package_info(*config);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->version.text(), "0.1.0");
  EXPECT_EQ(package->short_name, "orvel");
}

TEST(Context, CarriesTheDecodedDefaultIcon) {
  auto context = build_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->default_window_icon.width, 32u);
  EXPECT_EQ(context->default_window_icon.height, 32u);
  // 32 by 32 pixels at 4 RGBA bytes each gives 4096 bytes.
  EXPECT_EQ(context->default_window_icon.rgba.size(), 4096u);
}

}  // namespace
}  // namespace orvel::app
