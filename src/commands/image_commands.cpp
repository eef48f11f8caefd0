/*
 * Defines the `image` command set over images kept in the shell's resource tables. `new` stores
 * pixels and returns an id, `rgba` and `size` look images up by that id, and the two file forms
 * are refused.
 */
#include "commands/image_commands.hpp"

#include "app/shell.hpp"
#include "commands/image_value.hpp"

namespace orvel::commands {
namespace {

// Lookups are scoped to the calling webview and window, and must find an entry of the Image kind.
Expected<std::shared_ptr<Image>> find_image(Call& call, std::uint32_t rid) {
  const auto& caller = call.caller();
  return resources::typed<Image>(
      call.shell().resources->find(caller.webview_label, caller.window_label, rid, Image::kKind));
}

}  // namespace

std::unique_ptr<CommandSet> make_image_commands() {
  auto set = std::make_unique<CommandSet>("image");

  // Converting a large pixel array is real work: off the main thread.
  set->async("new", {"rgba", "width", "height"},
             [](Call& call, RgbaBytes rgba, std::uint32_t width, std::uint32_t height) -> Outcome {
               auto image = std::make_shared<Image>();
               image->rgba = std::move(rgba.bytes);
               image->width = width;
               image->height = height;
               // The id comes from the caller's webview table, and the pixels are stored without
               // checking them against the size.
               return Json(call.shell().resources->webview(call.caller().webview_label)->add(std::move(image)));
             });

  // With no keys these commands read no arguments, so any body gets the same refusal.
  set->sync("from_bytes", {}, [](Call&) -> Outcome { return from_bytes_unsupported(); });
  set->sync("from_path", {}, [](Call&) -> Outcome { return from_path_unsupported(); });

  set->async("rgba", {"rid"}, [](Call& call, std::uint32_t rid) -> Outcome {
    auto image = find_image(call, rid);
    if (!image) return fail(image.error());
    Json pixels = Json::array();
    auto& array = pixels.get_ref<Json::array_t&>();
    array.reserve((*image)->rgba.size());
    // Each byte becomes one JSON number, for example 16 numbers for a 2x2 image.
    for (std::uint8_t byte : (*image)->rgba) array.emplace_back(byte);
    return pixels;
  });

  set->sync("size", {"rid"}, [](Call& call, std::uint32_t rid) -> Outcome {
    auto image = find_image(call, rid);
    if (!image) return fail(image.error());
    return Json{{"width", (*image)->width}, {"height", (*image)->height}};
  });

  return set;
}

}  // namespace orvel::commands
