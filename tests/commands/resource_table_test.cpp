/*
 * Tests the resource tables that give shared objects numeric ids. One Table is checked for unique
 * ids, kind checks, one id per object and release on close. Tables is checked for resolving an id
 * across a caller's web view and window tables. The resources close command is run end to end
 * through CommandRunner. Thing is the only resource used; each instance carries its own kind
 * string, so a lookup under another kind can be shown to fail.
 */
#include "commands/resource_table.hpp"

#include <gtest/gtest.h>

#include <set>

#include "commands/resources_commands.hpp"
#include "resource_fixture.hpp"

namespace {

using orvel::Json;
using orvel::resources::Resource;
using orvel::resources::Table;
using orvel::resources::Tables;

// A minimal resource whose kind is the view it was built with; tag is a string_view, so the text
// it views must outlive the object, as the literal default does.
struct Thing : Resource {
  explicit Thing(std::string_view k = "Thing") : tag(k) {}
  std::string_view kind() const override { return tag; }
  std::string_view tag;
};

TEST(ResourceTable, IdsAreUniqueAndKindIsChecked) {
  Table table;
  std::set<std::uint32_t> ids;
  // A thousand adds of distinct objects must give a thousand distinct ids, since the set collapses
  // any repeat.
  for (int i = 0; i < 1000; ++i) ids.insert(table.add(std::make_shared<Thing>()));
  EXPECT_EQ(ids.size(), 1000u);

  auto rid = *ids.begin();
  EXPECT_TRUE(table.get(rid, "Thing").ok());
  // A live id asked for under the wrong kind fails with the same message as an unknown id.
  auto wrong = table.get(rid, "Image");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "The resource id " + std::to_string(rid) + " is invalid.");
}

TEST(ResourceTable, AddOrFindKeepsOneIdPerObject) {
  Table table;
  auto thing = std::make_shared<Thing>();
  auto rid = table.add_or_find(thing);
  // The same object added again yields its existing id, while a new object gets a new one, so the
  // table ends with two entries.
  EXPECT_EQ(table.add_or_find(thing), rid);
  EXPECT_NE(table.add_or_find(std::make_shared<Thing>()), rid);
  EXPECT_EQ(table.size(), 2u);
}

TEST(ResourceTable, ClosingReleasesOnlyTheTablesHold) {
  Table table;
  auto thing = std::make_shared<Thing>();
  std::weak_ptr<Thing> watch = thing;
  auto rid = table.add(thing);
  // Once the local pointer is dropped the table holds the only reference, so expiry right after
  // close shows close released it.
  thing.reset();
  ASSERT_FALSE(watch.expired());
  EXPECT_TRUE(table.close(rid).ok());
  EXPECT_TRUE(watch.expired());
  // A second close of the same id fails because the id is no longer in the table.
  EXPECT_FALSE(table.close(rid).ok());
}

TEST(ResourceTables, CloseLooksInTheWebViewThenTheWindow) {
  Tables tables;
  auto in_window = tables.window("main")->add(std::make_shared<Thing>());
  auto in_webview = tables.webview("main")->add(std::make_shared<Thing>());
  // An id held in the caller's window table is found and closed for a caller in that window, even
  // though its web view table lacks it.
  EXPECT_TRUE(tables.find("main", "main", in_window, "Thing").ok());
  EXPECT_TRUE(tables.close("main", "main", in_window).ok());
  EXPECT_TRUE(tables.close("main", "main", in_webview).ok());
  // Another web view's objects are not the caller's.
  auto elsewhere = tables.webview("other")->add(std::make_shared<Thing>());
  // An id in web view other's table is invisible to a caller in web view main, both to find and to
  // close.
  EXPECT_FALSE(tables.find("main", "main", elsewhere).get());
  EXPECT_FALSE(tables.close("main", "main", elsewhere).ok());
}

TEST(ResourceTables, ClearAllReleasesEverything) {
  Tables tables;
  auto a = std::make_shared<Thing>();
  auto b = std::make_shared<Thing>();
  std::weak_ptr<Thing> wa = a, wb = b;
  tables.webview("main")->add(std::move(a));
  tables.window("main")->add(std::move(b));
  tables.clear_all();
  EXPECT_TRUE(wa.expired());
  EXPECT_TRUE(wb.expired());
}

TEST(ResourcesClose, SecondCloseAnswersTheInvalidIdMessage) {
  orvel::testing::CommandRunner r;
  auto set = orvel::commands::make_resources_commands();
  auto rid = r.tables().webview("main")->add(std::make_shared<Thing>());

  // The command takes rid from its args, and a successful close answers JSON null.
  auto first = r.run(*set, "close", {{"rid", rid}});
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first.json().is_null());
  auto second = r.run(*set, "close", {{"rid", rid}});
  EXPECT_EQ(r.error_of(second), "The resource id " + std::to_string(rid) + " is invalid.");

  // Without rid the args fail to deserialize, and the message names both the key and the command.
  EXPECT_EQ(r.error_of(r.run(*set, "close", Json::object())),
            "invalid args `rid` for command `close`: command close missing required key rid");
}

}  // namespace
