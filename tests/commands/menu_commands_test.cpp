/*
 * Tests the menu command set against FakeMenuHost, which records the bars shown in each window,
 * popups, predefined actions and about boxes, and can simulate clicks by item text. "new" returns
 * [rid, id], "items" lists children as [rid, id, kind], and most commands address an object by rid
 * plus kind. The tests cover the default menu, creation options and their errors, icon items,
 * adding and removing children, cycles, click reports sent to the page as runCallback scripts over
 * a channel, predefined items acting through the host, menu bars, popups, and a set built with no
 * host.
 */
#include "commands/menu_commands.hpp"

#include <gtest/gtest.h>

#include "commands/image_commands.hpp"
#include "resource_fixture.hpp"
#include "support/fake_menu_host.hpp"

namespace {

using orvel::Json;
using orvel::host::MenuAction;

class MenuCommands : public ::testing::Test {
 protected:
  orvel::Outcome run(const std::string& command, const Json& args = Json::object()) {
    return r.run(*set, command, args);
  }
  std::string error(const std::string& command, const Json& args = Json::object()) {
    return r.error_of(run(command, args));
  }
  // After recording a failure this returns a null Json, so the caller goes on with an empty value.
  Json ok(const std::string& command, const Json& args = Json::object()) {
    auto outcome = run(command, args);
    EXPECT_TRUE(outcome.ok()) << command << " " << args << ": " << outcome.json();
    return outcome.ok() ? outcome.json() : Json();
  }
  // [rid, id] of a new object.
  Json make(const std::string& kind, const Json& options = Json::object(), const Json& handler = nullptr) {
    // A null handler gives no channel; a "__CHANNEL__:n" string makes clicks report to callback n.
    return ok("new", {{"kind", kind}, {"options", options}, {"handler", handler}});
  }
  // Element 0 of the [rid, id] pair that "new" returns.
  std::uint32_t rid(const Json& made) { return made[0].get<std::uint32_t>(); }
  // Everything the page has been sent so far.
  std::string page_scripts() {
    // Pumping first delivers queued scripts to the fake page before they are read.
    r.t.pump();
    std::string all;
    // Scripts from every earlier step are included, so a later search can also match earlier
    // output.
    for (const auto& s : r.t.scripts("main")) all += s + "\n";
    return all;
  }

  orvel::testing::CommandRunner r;
  orvel::testing::FakeMenuHost host;
  // Declared after host, so it is built after the host it points to and destroyed before it.
  std::unique_ptr<orvel::commands::CommandSet> set = orvel::commands::make_menu_commands(&host);
};

TEST_F(MenuCommands, DefaultMenuStructure) {
  auto menu = make("Menu");  // a page menu first, so ids are not assumed
  auto made = ok("create_default");
  // The default menu has four top-level submenus.
  auto top = ok("items", {{"rid", rid(made)}, {"kind", "Menu"}});
  ASSERT_EQ(top.size(), 4u);
  std::vector<std::string> texts;
  for (const auto& t : top) {
    EXPECT_EQ(t[2], "Submenu");
    texts.push_back(ok("text", {{"rid", t[0]}, {"kind", "Submenu"}}).get<std::string>());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"File", "Edit", "Window", "Help"}));
  // The window and help submenus carry fixed ids that `get` can look up.
  EXPECT_EQ(top[2][1], "__kivra_window_menu__");
  EXPECT_EQ(top[3][1], "__kivra_help_menu__");

  // Every entry inside a default submenu must be a predefined item.
  auto item_texts = [&](const Json& submenu) {
    std::vector<std::string> out;
    for (const auto& item : ok("items", {{"rid", submenu[0]}, {"kind", "Submenu"}})) {
      EXPECT_EQ(item[2], "Predefined");
      out.push_back(ok("text", {{"rid", item[0]}, {"kind", "Predefined"}}).get<std::string>());
    }
    return out;
  };
  EXPECT_EQ(item_texts(top[0]), (std::vector<std::string>{"C&lose Window", "&Exit"}));
  // The Edit submenu's third entry is a predefined item with empty text.
  EXPECT_EQ(item_texts(top[1]),
            (std::vector<std::string>{"Undo", "Redo", "", "Cu&t", "&Copy", "&Paste", "Select &All"}));
  EXPECT_EQ(item_texts(top[2]), (std::vector<std::string>{"&Minimize", "Ma&ximize", "C&lose Window"}));
  EXPECT_EQ(item_texts(top[3]), (std::vector<std::string>{"&About"}));

  // `get` finds nested items by id; the same object keeps its resource id.
  auto window_menu = ok("get", {{"rid", rid(made)}, {"kind", "Menu"}, {"id", "__kivra_window_menu__"}});
  EXPECT_EQ(window_menu, top[2]);
  // An unknown id gives null, not an error, and so does a menu with no children.
  EXPECT_TRUE(ok("get", {{"rid", rid(made)}, {"kind", "Menu"}, {"id", "no such id"}}).is_null());
  EXPECT_TRUE(ok("get", {{"rid", rid(menu)}, {"kind", "Menu"}, {"id", "x"}}).is_null());
}

TEST_F(MenuCommands, CreationOptions) {
  auto copy = make("Predefined", {{"item", "Copy"}});
  // A predefined item's text comes from its kind, not from any option.
  EXPECT_EQ(ok("text", {{"rid", rid(copy)}, {"kind", "Predefined"}}), "&Copy");

  auto item = make("MenuItem", {{"id", "save"}, {"text", "&Save"}, {"enabled", false}, {"accelerator", "Ctrl+S"}});
  // An id given in the options comes back as element 1 of the pair.
  EXPECT_EQ(item[1], "save");
  EXPECT_EQ(ok("is_enabled", {{"rid", rid(item)}, {"kind", "MenuItem"}}), false);

  auto check = make("Check", {{"text", "Wrap"}, {"checked", true}});
  // is_checked takes only the rid, with no kind argument.
  EXPECT_EQ(ok("is_checked", {{"rid", rid(check)}}), true);
  ok("set_checked", {{"rid", rid(check)}, {"checked", false}});
  EXPECT_EQ(ok("is_checked", {{"rid", rid(check)}}), false);

  // Items given inline: new ones by their options, existing ones as [rid, kind].
  auto menu = make("Menu", {{"items", Json::array({Json::array({rid(item), "MenuItem"}),
                                                   {{"text", "Sub"}, {"items", Json::array({{{"item", "Quit"}}})}},
                                                   {{"text", "Flag"}, {"checked", true}},
                                                   {{"item", {{"About", {{"name", "Orvel"}}}}}}})}});
  // The inline shape decides each kind: [rid, kind] for an existing object, "items" for a Submenu,
  // "checked" for a Check and "item" for a Predefined.
  auto items = ok("items", {{"rid", rid(menu)}, {"kind", "Menu"}});
  ASSERT_EQ(items.size(), 4u);
  // The existing item keeps its rid and id inside the menu.
  EXPECT_EQ(items[0], Json::array({rid(item), "save", "MenuItem"}));
  EXPECT_EQ(items[1][2], "Submenu");
  EXPECT_EQ(items[2][2], "Check");
  EXPECT_EQ(items[3][2], "Predefined");

  const std::string options = "invalid args `options` for command `new`: ";
  struct Case {
    Json args;
    std::string error;
  } cases[] = {
      {{{"kind", "Menu"}, {"options", {{"items", Json::array({{{"enabled", true}}})}}}},
       options + "data did not match any variant of untagged enum MenuItemPayloadKind"},
      {{{"kind", "Menu"}, {"options", {{"items", Json::array({"text"})}}}},
       options + "data did not match any variant of untagged enum MenuItemPayloadKind"},
      {{{"kind", "Menu"}, {"options", {{"items", Json::array({Json::array({12345, "MenuItem"})})}}}},
       "The resource id 12345 is invalid."},
      {{{"kind", "Icon"}, {"options", {{"icon", true}}}}, options + "data did not match any variant of untagged enum Icon"},
      {{{"kind", "Icon"}, {"options", {{"icon", "icon.png"}}}}, "from_path is only supported if the "},
      {{{"kind", "Icon"}, {"options", {{"icon", {{"rgba", Json::array({1, 2, 3})}, {"width", 1}, {"height", 1}}}}}},
       "The length of the `rgba` argument (3) isn't divisible by 4"},
      {{{"kind", "MenuItem"}, {"options", {{"text", "x"}, {"accelerator", "K+Shift"}}}},
       "Invalid accelerator format: \"K+Shift\""},
      {{{"kind", "MenuItem"}, {"options", {{"text", 5}}}}, options + "invalid type: integer `5`, expected a string"},
      {{{"kind", "Predefined"}, {"options", {{"item", "Teleport"}}}}, options + "unknown variant `Teleport`"},
      {{{"kind", "Predefined"}, {"options", Json::object()}}, options + "missing field `item`"},
      {{{"kind", "Gadget"}}, "invalid args `kind` for command `new`: unknown variant `Gadget`, expected one of `Menu`"},
  };
  // Only a prefix is compared; the bad rid, icon and accelerator errors pass through without the
  // `options` prefix.
  for (const auto& c : cases) {
    auto text = error("new", c.args);
    EXPECT_EQ(text.substr(0, c.error.size()), c.error) << c.args;
  }
}

TEST_F(MenuCommands, IconItems) {
  auto image = orvel::commands::make_image_commands();
  // The image set runs on the same runner, so its id resolves in the menu set's tables.
  auto image_rid = r.run(*image, "new", {{"rgba", Json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}}).json();
  auto icon = make("Icon", {{"text", "Pic"}, {"icon", image_rid}});
  auto menu = make("Menu", {{"items", Json::array({Json::array({rid(icon), "Icon"})})}});
  // With no window argument the menu goes to "main".
  ok("set_as_window_menu", {{"rid", rid(menu)}});
  ASSERT_TRUE(host.bars["main"][0].icon.has_value());
  EXPECT_EQ(host.bars["main"][0].icon->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));

  // A null icon clears the image, and a string is taken as a named icon.
  ok("set_icon", {{"rid", rid(icon)}, {"kind", "Icon"}, {"icon", nullptr}});
  EXPECT_FALSE(host.bars["main"][0].icon.has_value());
  ok("set_icon", {{"rid", rid(icon)}, {"kind", "Icon"}, {"icon", "Folder"}});  // a named system icon
  EXPECT_EQ(error("set_icon", {{"rid", rid(icon)}, {"kind", "Icon"}, {"icon", {{"rgba", Json::array()}, {"width", 0}, {"height", 0}}}}),
            "The specified dimensions (0x0) must be greater than zero.");
}

TEST_F(MenuCommands, AddingAndRemovingItems) {
  auto menu = make("Menu");
  auto a = make("MenuItem", {{"text", "A"}});
  auto b = make("MenuItem", {{"text", "B"}});
  auto c = make("MenuItem", {{"text", "C"}});
  auto m = [&](const Json& extra) {
    Json args = {{"rid", rid(menu)}, {"kind", "Menu"}};
    if (extra.is_object()) args.update(extra);
    return args;
  };
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& t : ok("items", m({}))) out.push_back(t[1]);
    return out;
  };
  // Append b, prepend a, then insert c at position 1, giving the order a, c, b.
  ok("append", m({{"items", Json::array({Json::array({rid(b), "MenuItem"})})}}));
  ok("prepend", m({{"items", Json::array({Json::array({rid(a), "MenuItem"})})}}));
  ok("insert", m({{"items", Json::array({Json::array({rid(c), "MenuItem"})})}, {"position", 1}}));
  EXPECT_EQ(ids(), (std::vector<std::string>{a[1], c[1], b[1]}));

  ok("remove", m({{"item", Json::array({rid(c), "MenuItem"})}}));
  // A second removal fails because c is no longer a child, and naming c with the wrong kind fails
  // as an invalid id.
  EXPECT_EQ(error("remove", m({{"item", Json::array({rid(c), "MenuItem"})}})),
            "This menu item is not a child of this `Menu` or `Submenu`");
  EXPECT_EQ(error("remove", m({{"item", Json::array({rid(c), "Check"})}})),
            "The resource id " + std::to_string(rid(c)) + " is invalid.");

  // remove_at returns [rid, id, kind] of the removed child, and a position past the end returns
  // null.
  auto removed = ok("remove_at", m({{"position", 1}}));
  EXPECT_EQ(removed, Json::array({rid(b), b[1], "MenuItem"}));
  EXPECT_TRUE(ok("remove_at", m({{"position", 5}})).is_null());
  EXPECT_EQ(ids(), (std::vector<std::string>{a[1]}));

  // Wrong kind for the id: the same answer as an unknown id.
  EXPECT_EQ(error("items", {{"rid", rid(menu)}, {"kind", "Submenu"}}),
            "The resource id " + std::to_string(rid(menu)) + " is invalid.");
}

TEST_F(MenuCommands, MenusCannotContainThemselves) {
  auto outer = make("Submenu", {{"text", "Outer"}});
  auto inner = make("Submenu", {{"text", "Inner"}});
  // error_of gives an empty string on success, which the first call relies on.
  auto append = [&](const Json& into, const Json& item) {
    return error("append", {{"rid", rid(into)}, {"kind", "Submenu"}, {"items", Json::array({Json::array({rid(item), "Submenu"})})}});
  };
  EXPECT_EQ(append(outer, inner), "");
  // Putting outer into inner would close a loop, so it gets the same refusal as placing outer into
  // itself.
  EXPECT_EQ(append(outer, outer), "A `Submenu` cannot be placed inside itself");
  EXPECT_EQ(append(inner, outer), "A `Submenu` cannot be placed inside itself");
  // The refused append leaves inner empty.
  EXPECT_EQ(ok("items", {{"rid", rid(inner)}, {"kind", "Submenu"}}).size(), 0u);
}

TEST_F(MenuCommands, CheckItemFlipsThenReportsItsId) {
  // The Check's clicks report to callback 77 with its id "wrap" as the message.
  auto check = make("Check", {{"id", "wrap"}, {"text", "Wrap"}}, "__CHANNEL__:77");
  auto menu = make("Menu", {{"items", Json::array({Json::array({rid(check), "Check"})})}});
  EXPECT_TRUE(ok("set_as_window_menu", {{"rid", rid(menu)}, {"window", "main"}}).is_null());

  ASSERT_TRUE(host.click("main", {"Wrap"}));
  EXPECT_EQ(ok("is_checked", {{"rid", rid(check)}}), true);
  // Each report carries a running index: 0 for the first click, 1 for the second.
  EXPECT_NE(page_scripts().find("runCallback(77, { message: \"wrap\", index: 0 })"), std::string::npos);
  ASSERT_TRUE(host.click("main", {"Wrap"}));
  EXPECT_EQ(ok("is_checked", {{"rid", rid(check)}}), false);
  EXPECT_NE(page_scripts().find("index: 1 }"), std::string::npos);

  // Once nothing holds the item, its channel ends.
  ok("remove_at", {{"rid", rid(menu)}, {"kind", "Menu"}, {"position", 0}});
  // Closing the last holder ends the channel with a final index of 2.
  ASSERT_TRUE(r.tables().close("main", "main", rid(check)).ok());
  EXPECT_NE(page_scripts().find("runCallback(77, { end: true, index: 2 })"), std::string::npos);
}

TEST_F(MenuCommands, InlineItemsReportOnTheChannelOfTheirMenu) {
  // The inline item has no handler of its own, so its click reports on the menu's channel 5.
  auto menu = make("Menu", {{"items", Json::array({{{"id", "open"}, {"text", "Open"}}})}}, "__CHANNEL__:5");
  ok("set_as_app_menu", {{"rid", rid(menu)}});
  ASSERT_TRUE(host.click("main", {"Open"}));
  EXPECT_NE(page_scripts().find("runCallback(5, { message: \"open\", index: 0 })"), std::string::npos);
}

TEST_F(MenuCommands, PredefinedItemsActThemselves) {
  auto menu = make("Menu", {{"items", Json::array({{{"item", "Quit"}},
                                                   {{"item", "Minimize"}},
                                                   {{"item", "Copy"}},
                                                   {{"item", "Fullscreen"}},
                                                   {{"item", {{"About", {{"name", "Orvel"}, {"version", "0.1.0"}, {"authors", Json::array({"A", "B"})}, {"website", "https://orvel.app"}}}}}}})}},
                   "__CHANNEL__:9");
  ok("set_as_window_menu", {{"rid", rid(menu)}});
  for (const char* text : {"&Exit", "&Minimize", "&Copy", "Toggle Full Screen", "&About"}) {
    EXPECT_TRUE(host.click("main", {text})) << text;
  }
  using Action = std::pair<MenuAction, std::string>;
  // Quit, Minimize and Copy reach the host as actions for window "main"; the full-screen click is
  // not among them.
  EXPECT_EQ(host.actions, (std::vector<Action>{{MenuAction::Quit, "main"}, {MenuAction::Minimize, "main"},
                                                {MenuAction::Copy, "main"}}));
  ASSERT_EQ(host.abouts.size(), 1u);
  EXPECT_EQ(host.abouts[0].title, "About Orvel");
  // The about box takes its title from "About " plus the name and joins the fields line by line,
  // with authors separated by ", ".
  EXPECT_EQ(host.abouts[0].text, "Name: Orvel\nVersion: 0.1.0\nAuthors: A, B\nWebsite: https://orvel.app");
  // Predefined items are not reported to the page.
  EXPECT_EQ(page_scripts().find("runCallback(9, { message"), std::string::npos);
}

TEST_F(MenuCommands, MenuBars) {
  // A second window shows that the application menu reaches windows without a menu of their own.
  host.windows.insert("second");
  auto first = make("Menu", {{"items", Json::array({{{"text", "One"}}})}});
  auto second = make("Menu", {{"items", Json::array({{{"text", "Two"}}})}});
  EXPECT_TRUE(ok("set_as_app_menu", {{"rid", rid(first)}}).is_null());
  EXPECT_EQ(host.bars["second"][0].text, "One");
  // Setting a new application menu returns the previous one as [rid, id]; the first call returns
  // null.
  EXPECT_EQ(ok("set_as_app_menu", {{"rid", rid(second)}}), Json::array({rid(first), first[1]}));
  EXPECT_EQ(host.bars["main"][0].text, "Two");

  // A window menu takes the place of the application menu in its window only.
  EXPECT_TRUE(ok("set_as_window_menu", {{"rid", rid(first)}, {"window", "second"}}).is_null());
  EXPECT_EQ(host.bars["second"][0].text, "One");
  // The same menu cannot be set twice on one window, and an unknown window label is an error.
  EXPECT_EQ(error("set_as_window_menu", {{"rid", rid(first)}, {"window", "second"}}),
            "This menu has already been initialized for this hwnd");
  EXPECT_EQ(error("set_as_window_menu", {{"rid", rid(first)}, {"window", "nowhere"}}), "window not found");

  // Changes show at once.
  auto items = ok("items", {{"rid", rid(second)}, {"kind", "Menu"}});
  // Edits to an item shown in a bar reach the host's copy of that bar.
  ok("set_text", {{"rid", items[0][0]}, {"kind", "MenuItem"}, {"text", "Deux"}});
  ok("set_enabled", {{"rid", items[0][0]}, {"kind", "MenuItem"}, {"enabled", false}});
  ok("set_accelerator", {{"rid", items[0][0]}, {"kind", "MenuItem"}, {"accelerator", "Ctrl+D"}});
  EXPECT_EQ(host.bars["main"][0].text, "Deux");
  EXPECT_FALSE(host.bars["main"][0].enabled);
  EXPECT_EQ(host.bars["main"][0].accelerator->key, "KeyD");
  EXPECT_EQ(error("set_accelerator", {{"rid", items[0][0]}, {"kind", "MenuItem"}, {"accelerator", "Ctrl+D+E"}})
                .rfind("Invalid accelerator format", 0),
            0u);

  // The macOS roles succeed and change nothing.
  int updates = host.bar_updates;
  EXPECT_TRUE(ok("set_as_windows_menu_for_nsapp", {{"rid", rid(first)}}).is_null());
  EXPECT_TRUE(ok("set_as_help_menu_for_nsapp", {{"rid", rid(first)}}).is_null());
  EXPECT_EQ(host.bar_updates, updates);
}

TEST_F(MenuCommands, Popup) {
  auto menu = make("Menu", {{"items", Json::array({{{"text", "Cut it"}}})}});
  ok("popup", {{"rid", rid(menu)}, {"kind", "Menu"}});
  // A position tagged "Logical" is logical and keeps fractional values, while an untagged x/y is
  // taken as not logical.
  ok("popup", {{"rid", rid(menu)}, {"kind", "Menu"}, {"window", "main"}, {"at", {{"Logical", {{"x", 10}, {"y", 20.5}}}}}});
  ok("popup", {{"rid", rid(menu)}, {"kind", "Menu"}, {"at", {{"x", 3}, {"y", 4}}}});
  ASSERT_EQ(host.popups.size(), 3u);
  EXPECT_FALSE(host.popups[0].at.has_value());
  EXPECT_EQ(host.popups[0].menu[0].text, "Cut it");
  EXPECT_TRUE(host.popups[1].at->logical);
  EXPECT_EQ(host.popups[1].at->y, 20.5);
  EXPECT_FALSE(host.popups[2].at->logical);

  EXPECT_EQ(error("popup", {{"rid", rid(menu)}, {"kind", "Menu"}, {"window", "nowhere"}}), "window not found");
  // A string is not a position shape and fails with the `at` argument prefix.
  EXPECT_EQ(error("popup", {{"rid", rid(menu)}, {"kind", "Menu"}, {"at", "here"}}),
            "invalid args `at` for command `popup`: data did not match any variant of untagged enum Position");
}

}  // namespace

namespace {

// With no host, menus can still be built and set as the application menu, but popup and window
// menus fail with "window not found".
TEST(MenuCommandsWithoutWindows, MenusCanBeBuiltButNotShown) {
  orvel::testing::CommandRunner r;
  auto set = orvel::commands::make_menu_commands(nullptr);
  auto made = r.run(*set, "new", {{"kind", "Menu"}, {"options", {{"items", Json::array({{{"text", "A"}}})}}}});
  ASSERT_TRUE(made.ok());
  auto rid = made.json()[0];
  EXPECT_EQ(r.error_of(r.run(*set, "popup", {{"rid", rid}, {"kind", "Menu"}})), "window not found");
  EXPECT_EQ(r.error_of(r.run(*set, "set_as_window_menu", {{"rid", rid}})), "window not found");
  EXPECT_TRUE(r.run(*set, "set_as_app_menu", {{"rid", rid}}).ok());
}

}  // namespace
