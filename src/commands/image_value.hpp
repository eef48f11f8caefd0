#pragma once
// Images held for pages, the picture value commands accept, and the checks an
// image passes before it becomes a native icon.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/args.hpp"
#include "commands/resource_table.hpp"

namespace orvel::commands {

// Straight RGBA pixels. Nothing checks here that they fit the size: an image
// is only checked where it becomes a native icon.
struct Image final : resources::Resource {
  static constexpr std::string_view kKind = "Image";
  std::string_view kind() const override { return kKind; }

  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};

// An array of numbers 0 to 255, read straight into bytes: a 4096x4096 image
// arrives as 64 Mi numbers and must not cost more than its pixels.
struct RgbaBytes {
  std::vector<std::uint8_t> bytes;
};

template <>
struct ArgReader<RgbaBytes> {
  static constexpr bool optional = false;
  static Expected<RgbaBytes> read(const Json& v, Call&);
};

// The value of an integer >= 0, whether the JSON reader kept it signed or not.
std::optional<std::uint64_t> non_negative_integer(const Json& v);

// The four forms a picture may take, in the order they are tried.
struct ImagePath {
  std::string path;
};
struct EncodedImage {};  // the bytes of an image file; never decoded here
struct ImageRgba {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};
using ImageValue = std::variant<ImagePath, EncodedImage, resources::ResourceId, ImageRgba>;

inline constexpr const char* kNoImageVariant = "data did not match any variant of untagged enum JsImage";

// Reads the JSON shape only; kNoImageVariant when it fits none.
Expected<ImageValue> read_image_value(const Json& v);

template <>
struct ArgReader<ImageValue> {
  static constexpr bool optional = false;
  static Expected<ImageValue> read(const Json& v, Call&) { return read_image_value(v); }
};

// The refusals of the two forms this build cannot decode.
Error from_bytes_unsupported();
Error from_path_unsupported();

// Turns a picture value into an image: an id is looked up in the caller's
// tables, pixels are taken as they are, files and bytes are refused.
Expected<std::shared_ptr<const Image>> resolve_image(const ImageValue& value, Call& call);

// The checks an image passes before it becomes a native icon.
Expected<void> check_icon_pixels(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);

}  // namespace orvel::commands
